// End-to-end cases of font families by name: \fontfamily and \monofamily in plain, and the
// family requests of mkrylgly behind them. The faces each request should find are worked
// out through fc-list from the PostScript names the families' files carry. Skipped when
// mkrylgly was not built or the fonts are not installed.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <sstream>
#include "pagefile.h"
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

bool have_mkrylgly() { return file_exists(bin("mkrylgly")); }

// The OpenType or TrueType file of a PostScript name (the lowest file name when several
// folders hold one), or "".
std::string font_file(const std::string& ps) {
  if (!file_exists("/usr/bin/fc-list")) return "";
  Result r = run("/usr/bin/fc-list", {"-f", "%{fontformat}|%{file}\n", ":postscriptname=" + ps}, fresh_dir());
  std::istringstream in(r.out);
  std::string line, best;
  while (std::getline(in, line)) {
    size_t bar = line.find('|');
    std::string format = line.substr(0, bar), file = line.substr(bar + 1);
    if ((format == "CFF" || format == "TrueType") && (best.empty() || file < best)) best = file;
  }
  return best;
}

// The font file a glyph map says it draws from.
std::string map_face_file(const std::string& glm) {
  std::istringstream in(read_file(glm));
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 5, "face ") == 0) return line.substr(line.find(' ', 5) + 1);
  return "";
}

struct FontNames : dviformat::Visitor {
  std::vector<std::string> names;
  void font_defined(int64_t, const dviformat::FontDef& d) override { names.push_back(d.name); }
};

size_t count_of(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

}  // namespace

// Each family gives its four faces, each from the font file of the matching PostScript
// name, and the document sets text in all of them.
TEST(Families, FourFacesOfEachFamilyByName) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  struct Case {
    std::string family, key;
    std::vector<std::string> ps;  // regular, italic, bold, bold italic
  };
  const Case cases[] = {
      {"Nimbus Sans", "NimbusSans", {"NimbusSans-Regular", "NimbusSans-Italic", "NimbusSans-Bold", "NimbusSans-BoldItalic"}},
      {"P052", "P052", {"P052-Roman", "P052-Italic", "P052-Bold", "P052-BoldItalic"}},
      {"DejaVu Serif", "DejaVuSerif", {"DejaVuSerif", "DejaVuSerif-Italic", "DejaVuSerif-Bold", "DejaVuSerif-BoldItalic"}},
  };
  const char* styles[] = {"regular", "italic", "bold", "bolditalic"};
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::vector<std::string> files;
    for (const std::string& ps : c.ps) files.push_back(font_file(ps));
    if (std::find(files.begin(), files.end(), "") != files.end()) continue;  // not installed
    done++;
    std::string dir = fresh_dir();
    Result r = plaindoc::typeset(dir, "\\fontfamily{" + c.family + "}\n"
                                      "Upright {\\it italic} {\\bf bold} {\\bi bold italic}\\endpar\n"
                                      "\\bye\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir + "/doc.log").find("\n!"), std::string::npos) << read_file(dir + "/doc.log");
    FontNames pages = read_pages<FontNames>(dir + "/doc.dvi");
    for (int i = 0; i < 4; i++) {
      std::string name = "family:" + c.key + ":" + styles[i];
      SCOPED_TRACE(name);
      EXPECT_NE(std::find(pages.names.begin(), pages.names.end(), name), pages.names.end())
          << "the page file uses the face";
      EXPECT_EQ(map_face_file(dir + "/cache/xryl/" + name + ".glm"), files[i]);
    }
  }
  if (done == 0) GTEST_SKIP() << "none of the families is installed (fonts-urw-base35, fonts-dejavu)";
}

TEST(Families, MonospaceFamilyForProgramText) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  std::string file = font_file("DejaVuSansMono");
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  std::string dir = fresh_dir();
  Result r = plaindoc::typeset(dir, "\\monofamily{DejaVu Sans Mono}\nText {\\tt a--b}\\endpar\n\\bye\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  FontNames pages = read_pages<FontNames>(dir + "/doc.dvi");
  EXPECT_NE(std::find(pages.names.begin(), pages.names.end(), "family:DejaVuSansMono:regular"),
            pages.names.end());
  EXPECT_EQ(map_face_file(dir + "/cache/xryl/family:DejaVuSansMono:regular.glm"), file);
}

// Whichever of \typesize and \fontfamily comes first, every face the page uses is the
// family's: the text at its size, bold italic too, the headings (bold at 1.2 times the
// size), the notes and their marks, and program text.
TEST(Families, FacesOfEverySizeWithTheTypeSize) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  if (font_file("P052-Roman").empty() || font_file("NimbusMonoPS-Regular").empty())
    GTEST_SKIP() << "P052 or Nimbus Mono PS is not installed";
  struct Defs : dviformat::Visitor {
    std::vector<dviformat::FontDef> defs;
    void font_defined(int64_t, const dviformat::FontDef& d) override { defs.push_back(d); }
  };
  for (const char* setup : {"\\typesize{12pt}\\fontfamily{P052}", "\\fontfamily{P052}\\typesize{12pt}"}) {
    SCOPED_TRACE(setup);
    std::string dir = fresh_dir();
    Result r = plaindoc::typeset(dir, std::string(setup) + "\\monofamily{Nimbus Mono PS}\n"
                                      "\\section{Head}\nText {\\it it} {\\bi bi} {\\tt tt}\\footnote{Note}\\endpar\n\\bye\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Defs pages = read_pages<Defs>(dir + "/doc.dvi");
    int at12 = 0;
    bool heading = false;
    for (const auto& d : pages.defs) {
      if (d.name.compare(0, 8, "STIXMath") == 0) continue;  // the formulas' own fonts
      EXPECT_EQ(d.name.compare(0, 7, "family:"), 0) << d.name;
      for (const char* style : {"regular", "italic", "bolditalic"})
        if (d.name == std::string("family:P052:") + style && d.at == 12 * 65536) at12++;
      heading = heading || (d.name == "family:P052:bold" && std::abs(d.at - 14.4 * 65536) < 0.01 * 65536);
    }
    EXPECT_EQ(at12, 3) << "the text's faces at 12pt";
    EXPECT_TRUE(heading) << "the heading in the family's bold at 14.4pt";
  }
}

// Requests the generator refuses, each with its reason; spaces in a request typed by hand
// are left out of the file's name.
TEST(Families, GeneratorRequests) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  if (font_file("NimbusSans-Bold").empty() || font_file("DejaVuSerif").empty())
    GTEST_SKIP() << "Nimbus Sans or DejaVu Serif is not installed";
  std::string dir = fresh_dir();
  auto env = plaindoc::env_for(dir);
  struct Case {
    std::string request;
    int status;
    std::string out, err;  // out relative to the cache folder
  };
  const Case cases[] = {
      {"family:Nimbus Sans:bold", 0, "family:NimbusSans:bold.gly\n", ""},
      {"family:nimbussans:Bold.gly", 0, "family:nimbussans:Bold.gly\n", ""},
      {"family:NimbusSanz:regular", 1, "", "\"Nimbus Sans\""},
      {"family:Nimbus Sanz:regular", 1, "", "\"Nimbus Sans\""},
      {"family:DejaVuSerif:wobbly", 1, "", "\"Book\""},
      {"family:Qqqqqqqqqqqqqqqqqqqqq:regular", 1, "", "fc-list : family"},
      {"family::bold", 1, "", "names no family"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Result r = run(bin("mkrylgly"), {c.request}, dir, env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out.empty() ? "" : dir + "/cache/xryl/" + c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(map_face_file(dir + "/cache/xryl/family:NimbusSans:bold.glm"), font_file("NimbusSans-Bold"));
}

// A misspelt family: the generator is run once, names the family meant, the error names
// the family as written, and the faces stay as they were.
TEST(Families, MisspeltFamilySuggestsTheNearestAndKeepsTheFaces) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  if (font_file("NimbusSans-Regular").empty()) GTEST_SKIP() << "Nimbus Sans is not installed";
  std::string dir = fresh_dir();
  Result r = plaindoc::typeset(dir, "\\fontfamily{Nimbus Sanz}\nText\\endpar\n\\bye\n");
  EXPECT_NE(r.err.find("\"Nimbus Sans\""), std::string::npos) << r.err;
  EXPECT_EQ(count_of(r.err, "Running"), 1u) << r.err;
  std::string log = read_file(dir + "/doc.log");
  // The error names the command and the family as the author typed them, and says why
  // with the generator's words, also in the transcript.
  std::string unwrapped;
  for (char ch : log)
    if (ch != '\n') unwrapped += ch;
  EXPECT_NE(unwrapped.find("Font \\fontfamily{Nimbus Sanz}=family:NimbusSanz:regular cannot be loaded (no "
                           "installed font family is called \"NimbusSanz\"; did you mean \"Nimbus Sans\"?)."),
            std::string::npos) << log;
  if (plaindoc::build_made_faces()) {
    FontNames pages = read_pages<FontNames>(dir + "/doc.dvi");
    EXPECT_NE(std::find(pages.names.begin(), pages.names.end(), "plain-serif"), pages.names.end())
        << "the text is set in plain's own face";
  }
}
