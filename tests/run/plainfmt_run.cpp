// End-to-end cases of the format plain as an author meets it: documents run by xvirryl
// with nothing but the format, read back with our page-file decoder and drawn by the
// renderer. Skipped when the build had no font generator (the format then has no faces).
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
#include "pagefile.h"
#include "plaindoc.h"
#include "../../tools/glyformat.h"
#include "runcase.h"

using namespace runcase;

namespace {

using plaindoc::env_for;
using plaindoc::typeset;

constexpr double sp_per_pt = 65536.0;
double mm(double x) { return x / 25.4 * 72.27; }  // in points

// Each page of a page file: its counters, specials and characters with their font and
// the position they were set at.
struct Page {
  int64_t count0 = 0;
  std::vector<std::string> specials;
  struct Char {
    int code;
    std::string font;
    int32_t size;
    int64_t h;  // -1 when not known (after a character of unknown width)
    int64_t v;
  };
  std::vector<Char> chars;
  std::string text() const {
    std::string s;
    for (auto& c : chars) s += char(c.code);
    return s;
  }
};

struct PageFile : dviformat::Visitor {
  std::map<int64_t, dviformat::FontDef> fonts;
  std::vector<Page> pages;
  int64_t current = -1;
  dviformat::Pos before;

  void font_defined(int64_t k, const dviformat::FontDef& d) override { fonts[k] = d; }
  void command(const dviformat::Command& c) override {
    using dviformat::Kind;
    if (c.kind == Kind::begin_page) {
      pages.emplace_back();
      pages.back().count0 = c.count[0];
      before = {};
    }
    if (c.kind == Kind::select_font) current = c.a;
    if (c.kind == Kind::special && c.in_page) pages.back().specials.push_back(c.text);
    if (c.kind == Kind::set_char)
      pages.back().chars.push_back({int(c.a), fonts[current].name, fonts[current].at,
                                    before.h_known ? before.h : -1, c.pos.v});
    if (c.in_page) before = c.pos;
  }
};

uint32_t checksum_of(const std::string& path) {
  std::string s = read_file(path);
  glyformat::Gly g;
  glyformat::Fault f;
  EXPECT_TRUE(glyformat::read_gly(std::vector<uint8_t>(s.begin(), s.end()), g, f)) << path;
  return g.header.empty() ? 0 : g.header[0];
}

// The characters of a page set lowest on it (the foot line).
std::vector<Page::Char> lowest_line(const Page& p) {
  int64_t v = INT64_MIN;
  for (auto& c : p.chars) v = std::max(v, c.v);
  std::vector<Page::Char> out;
  for (auto& c : p.chars)
    if (c.v == v) out.push_back(c);
  return out;
}

const char* doc =
    "\\section{Start}\n"
    "Hello, world. Some {\\bf bold}, {\\it italic} and {\\tt typewriter} text\\markedfootnote{*}"
    "{A note at the foot.} and more.\n"
    "\\labelitem{1.} An item.\n"
    "\\newpage\n"
    "The second page.\n"
    "\\bye\n";

// Two pages numbered 1 and 2 in the page file and at their foot, in the roman face,
// centred on the A4 text width 1in from the bottom edge; the note at the foot of the
// first page in eight-point type above the number; each page carrying the paper size.
TEST(PlainFormatRun, PagesHaveNumbersNotesAndPaper) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(has(r.out, "Overfull") || has(r.out, "Underfull") || has(r.out, "!")) << r.out;
  PageFile pf = read_pages<PageFile>(dir + "/doc.dvi");
  ASSERT_EQ(pf.pages.size(), 2u);
  const double text_width = mm(210) - 2 * 72.27, foot = mm(297) - 2 * 72.27;
  for (int i = 0; i < 2; i++) {
    const Page& p = pf.pages[i];
    EXPECT_EQ(p.count0, i + 1);
    // The paper first; the first page also holds its section's link target and outline
    // entry (sections are numbered).
    ASSERT_EQ(p.specials.size(), i == 0 ? 3u : 1u);
    if (i == 0) {
      EXPECT_EQ(p.specials[1], "dest h.1");
      EXPECT_EQ(p.specials[2], "outline 1 1 Start");
    }
    EXPECT_TRUE(has(p.specials[0], "papersize=597.5")) << p.specials[0];
    EXPECT_TRUE(has(p.specials[0], ",845.0")) << p.specials[0];
    auto line = lowest_line(p);
    ASSERT_EQ(line.size(), 1u) << p.text();
    EXPECT_EQ(line[0].code, '1' + i);
    EXPECT_EQ(line[0].font, "plain-serif");
    EXPECT_EQ(line[0].size, 10 * 65536);
    EXPECT_NEAR(line[0].v / sp_per_pt, foot, 0.01);
    ASSERT_GE(line[0].h, 0);
    EXPECT_NEAR(line[0].h / sp_per_pt, text_width / 2 - 3.2, 1.0);  // a digit is 6.4pt wide
  }
  EXPECT_TRUE(has(pf.pages[0].text(), "Hello,world.")) << pf.pages[0].text();
  EXPECT_TRUE(has(pf.pages[1].text(), "Thesecondpage.")) << pf.pages[1].text();
  // The note: its text in the roman face at 8pt, below the body and above the number.
  int64_t note_v = -1, body_v = -1;
  for (auto& c : pf.pages[0].chars) {
    if (c.code == 'A' && c.size == 8 * 65536) note_v = c.v;
    if (c.code == 'H' && c.size == 10 * 65536) body_v = c.v;
  }
  ASSERT_GT(note_v, 0) << "no note in eight-point type";
  EXPECT_GT(note_v, body_v + 400 * 65536);
  EXPECT_LT(note_v, lowest_line(pf.pages[0])[0].v);
  EXPECT_FALSE(has(pf.pages[1].text(), "Anoteatthefoot."));
}

// Every face in the page file has the check sum of the metric file beside its glyph map
// in the runtime tree, and the renderer draws the pages without a warning.
TEST(PlainFormatRun, FacesMatchTheirMetricFilesAndRender) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, doc).status, 0);
  PageFile pf = read_pages<PageFile>(dir + "/doc.dvi");
  std::map<std::string, int> seen;
  for (auto& [k, d] : pf.fonts) {
    const std::string gly = std::string(XRYL_SHARE_DIR) + "/fonts/plain/" + d.name + ".gly";
    ASSERT_TRUE(file_exists(gly)) << gly;
    EXPECT_TRUE(file_exists(std::string(XRYL_SHARE_DIR) + "/fonts/plain/" + d.name + ".glm"));
    EXPECT_EQ(d.check, checksum_of(gly)) << d.name;
    EXPECT_NE(d.check, 0u) << d.name;
    seen[d.name]++;
  }
  for (const char* face : {"plain-serif", "plain-serif-bold", "plain-serif-italic", "plain-mono"})
    EXPECT_TRUE(seen.count(face)) << face;
  EXPECT_FALSE(file_exists(dir + "/cache")) << "a face was made at run time";
  if (!file_exists(bin("xryl-render"))) GTEST_SKIP() << "xryl-render was not built";
  Result r = run(bin("xryl-render"), {"doc.dvi", "--png", "png", "--dpi", "30"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(file_exists(dir + "/png/doc-2.png"));
}

// A note too long for the room its class allows is split; \bye ships as many more pages
// as the rest needs, so no note is lost. A negative page number is printed in roman.
TEST(PlainFormatRun, ByeFlushesHeldOverNotesAndRomanNumbers) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  std::string note;
  for (int i = 0; i < 40; i++) note += "Words of a long note that runs on and on. ";
  Result r = typeset(dir, "\\pagenumber=-1 \\dimension\\footins=40pt\n"
                          "Text.\\markedfootnote{1}{Start " + note + "Finis.}\n\\bye\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  PageFile pf = read_pages<PageFile>(dir + "/doc.dvi");
  ASSERT_GE(pf.pages.size(), 2u);
  EXPECT_TRUE(has(pf.pages[0].text(), "Start"));
  EXPECT_TRUE(has(pf.pages.back().text(), "Finis.")) << pf.pages.back().text();
  std::string all;
  for (auto& p : pf.pages) all += p.text();
  EXPECT_EQ(all.find("Finis."), all.rfind("Finis."));  // set once
  const char* roman[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii"};
  for (size_t i = 0; i < pf.pages.size() && i < 8; i++) {
    EXPECT_EQ(pf.pages[i].count0, -int64_t(i) - 1);
    std::string folio;
    for (auto& c : lowest_line(pf.pages[i])) folio += char(c.code);
    EXPECT_EQ(folio, roman[i]);
  }
}

// A heading that would fall at the foot of a page goes to the next one with the text after
// it; the page it leaves ends with the text before it.
TEST(PlainFormatRun, SectionIsKeptWithTheTextAfterIt) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  std::string filler;  // 54 one-line paragraphs: the page has room for two lines more
  for (int i = 0; i < 54; i++) filler += "Filler.\\endpar\n";
  Result r = typeset(dir, filler + "\\section{Heading}\nAfter.\n\\bye\n");
  ASSERT_EQ(r.status, 0) << r.out;
  PageFile pf = read_pages<PageFile>(dir + "/doc.dvi");
  ASSERT_EQ(pf.pages.size(), 2u);
  EXPECT_EQ(pf.pages[1].text(), "1HeadingAfter.2");  // the heading numbered 1
  EXPECT_EQ(pf.pages[0].chars[0].font, "plain-serif");
  EXPECT_EQ(pf.pages[1].chars[0].font, "plain-serif-bold");
}

// Without the font generator, or with one that cannot make the faces, the dump step still
// writes a plain format (and says why it has no real fonts); its faces all stand for
// \tenrm, so a document that loads one font gets its text, notes and page numbers in it.
TEST(PlainFormatRun, WithoutTheGeneratorTheFormatHasNoFacesButWorks) {
  struct Case {
    const char* generator;
    const char* says;  // on standard output of the dump step
  } cases[] = {{"", ""}, {"/bin/false", "could not be made"}};
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result d = run("/usr/bin/env",
                   {"cmake", "-DBIN=" + std::string(XRYL_BIN_DIR), "-DWORK=" + dir + "/work",
                    "-DOUT=" + dir + "/plain.xfmt", "-DFONTDIR=" + dir + "/fonts",
                    "-DGENERATOR=" + std::string(c.generator), "-P",
                    std::string(XRYL_SOURCE_DIR) + "/tools/dump-plain.cmake"},
                   dir, env_for(dir));
    ASSERT_EQ(d.status, 0) << c.generator << d.out << d.err;
    EXPECT_TRUE(has(d.out, c.says)) << d.out;
    ASSERT_TRUE(file_exists(dir + "/plain.xfmt")) << c.generator;
    write_file(dir + "/doc.ryl", "\\font\\tenrm=xrtext \\rm Hello.\\markedfootnote{1}{A note.}\\bye\n");
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&plain", "doc"}, dir, env_for(dir));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(transcript(dir), "Missing character")) << transcript(dir);
    PageFile pf = read_pages<PageFile>(dir + "/doc.dvi");
    ASSERT_EQ(pf.pages.size(), 1u);
    EXPECT_EQ(pf.pages[0].text(), "Hello.11Anote.1");  // text, mark, the note, the number
    for (auto& [k, f] : pf.fonts) EXPECT_EQ(f.name, "xrtext");
  }
}

}  // namespace
