// End-to-end cases of installed fonts through the engine: a document names a font by its
// PostScript name, Seekwell has mkrylgly make the metric file into the case's own cache
// folder, and the engine loads it at the sizes asked for. The page file is read back with
// our decoder. Skipped when mkrylgly was not built or the fonts are not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
#include "pagefile.h"
#include "../../tools/glyformat.h"
#include "runcase.h"

using namespace runcase;

namespace {

// The environment of a case: our programs first on PATH, the metric-file cache inside
// dir, nothing from the caller's configuration or cache.
std::map<std::string, std::string> env_for(const std::string& dir) {
  return isolated_env(
      dir, {{"RYLFONTS", ""}, {"RYLFONTMAPS", ""}, {"MISSFONT_LOG", ""}, {"MKRYLGLY", ""}});
}

// The PostScript names of the installed fonts whose names start with one of prefixes
// (fc-list lists them), sorted; empty when fc-list is missing.
std::vector<std::string> installed(const std::vector<std::string>& prefixes) {
  std::set<std::string> names;
  for (const char* p : {"/usr/bin/fc-list", "/bin/fc-list"}) {
    if (!file_exists(p)) continue;
    std::istringstream in(run(p, {"-f", "%{postscriptname}\n"}, fresh_dir()).out);
    for (std::string line; std::getline(in, line);)
      for (auto& pre : prefixes)
        if (line.rfind(pre, 0) == 0) names.insert(line);
    break;
  }
  return {names.begin(), names.end()};
}

#define NEED_FONT(ps)                                                           \
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built"; \
  if (installed({ps}).empty()) GTEST_SKIP() << ps << " is not installed"

Result typeset(const std::string& dir, const std::string& doc,
               const std::string& mode = "-interaction=nonstopmode") {
  write_file(dir + "/doc.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2\n" + doc + "\\stop\n");
  return run(bin("xiniryl"), {mode, "doc"}, dir, env_for(dir));
}

glyformat::Gly read_metrics(const std::string& path) {
  std::string s = read_file(path);
  glyformat::Gly g;
  glyformat::Fault f;
  EXPECT_TRUE(glyformat::read_gly(std::vector<uint8_t>(s.begin(), s.end()), g, f)) << path << ": " << f.reason;
  return g;
}

// The kern word between a and b in g, or 0 when the pair has none.
uint32_t kern_word(const glyformat::Gly& g, int a, int b) {
  using namespace glyformat;
  if (!exists(g, a) || ci_tag(g.info[a - g.bc]) != tag_lig) return 0;
  int k = ci_rem(g.info[a - g.bc]);
  if (lk_skip(g.lig[k]) > 128) k = lk_target(g.lig[k]);
  for (;; k += lk_skip(g.lig[k]) + 1) {
    uint32_t w = g.lig[k];
    if (lk_next(w) == b && lk_skip(w) <= 128)
      return lk_op(w) >= 128 ? g.kern[256 * (lk_op(w) - 128) + lk_rem(w)] : 0;
    if (lk_skip(w) >= 128) return 0;
  }
}

// What a page file holds: its font definitions, and each character set with the font's
// size and the horizontal move that follows it (0 when none does).
struct PageFile : dviformat::Visitor {
  std::vector<dviformat::FontDef> fonts;
  std::map<int64_t, int32_t> size_of;
  struct Set {
    int code;
    int32_t size;
    int64_t move_after = 0;
  };
  std::vector<Set> chars;
  int pages = 0;
  int64_t current = -1;
  bool last_was_char = false;

  void font_defined(int64_t k, const dviformat::FontDef& d) override {
    fonts.push_back(d);
    size_of[k] = d.at;
  }
  void command(const dviformat::Command& c) override {
    using dviformat::Kind;
    if (c.kind == Kind::begin_page) pages++;
    if (c.kind == Kind::select_font) current = c.a;
    if (c.kind == Kind::move_right && last_was_char) chars.back().move_after = c.a;
    last_was_char = c.kind == Kind::set_char;
    if (last_was_char) chars.push_back({int(c.a), size_of[current]});
  }
};

int64_t modified(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

const std::string running = "seekwell: Running mkrylgly  'DejaVuSerif'\n";

}  // namespace

TEST(RealFonts, TwoSizesShareOneGeneratedFileAndTheNextRunMakesNothing) {
  NEED_FONT("DejaVuSerif");
  std::string dir = fresh_dir();
  // \same asks for the design size and \alsobig for 1.4 times it: both reuse a font
  // already loaded, so the page file defines two fonts.
  const std::string doc =
      "\\font\\body=DejaVuSerif \\font\\big=DejaVuSerif at 14pt\n"
      "\\font\\same=DejaVuSerif at 10pt \\font\\alsobig=DejaVuSerif scaled 1400\n"
      "\\shipout\\hbox{\\body AV\\big AV\\same AV\\alsobig AV}\n";
  Result r = typeset(dir, doc);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(has(r.out, "\n! ")) << r.out;
  EXPECT_EQ(occurrences(r.err, "Running"), 1) << r.err;
  EXPECT_TRUE(has(r.err, running)) << r.err;

  const std::string cache = dir + "/cache/xryl/";
  glyformat::Gly g = read_metrics(cache + "DejaVuSerif.gly");
  ASSERT_GE(g.header.size(), 2u);
  EXPECT_TRUE(file_exists(cache + "DejaVuSerif.glm"));
  PageFile p = read_pages<PageFile>(dir + "/doc.dvi");
  ASSERT_EQ(p.fonts.size(), 2u);
  std::set<int32_t> sizes;
  for (auto& f : p.fonts) {
    EXPECT_EQ(f.name, "DejaVuSerif");
    EXPECT_EQ(f.area, "");
    EXPECT_EQ(f.check, g.header[0]);
    EXPECT_EQ(f.design, 10 * 65536);
    sizes.insert(f.at);
  }
  EXPECT_EQ(sizes, (std::set<int32_t>{10 * 65536, 14 * 65536}));

  // The A-V kern of the metric file, scaled to each size the way the loader scales.
  uint32_t kern = kern_word(g, 'A', 'V');
  int32_t at10 = 0, at14 = 0;
  ASSERT_TRUE(glyformat::scale_fix(kern, 10 * 65536, at10));
  ASSERT_TRUE(glyformat::scale_fix(kern, 14 * 65536, at14));
  EXPECT_LT(at10, 0);
  std::vector<std::pair<int32_t, int64_t>> kerns;
  for (auto& c : p.chars)
    if (c.code == 'A') kerns.push_back({c.size, c.move_after});
  using K = std::vector<std::pair<int32_t, int64_t>>;
  EXPECT_EQ(kerns, (K{{10 * 65536, at10}, {14 * 65536, at14}, {10 * 65536, at10}, {14 * 65536, at14}}));

  // The second run finds the file: nothing is run and nothing is written again.
  int64_t made = modified(cache + "DejaVuSerif.gly");
  Result again = typeset(dir, doc);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_FALSE(has(again.err, "Running")) << again.err;
  EXPECT_EQ(modified(cache + "DejaVuSerif.gly"), made);
  EXPECT_EQ(read_pages<PageFile>(dir + "/doc.dvi").fonts, p.fonts);
}

TEST(RealFonts, ANameNoInstalledFontHasIsAMissingFontWithItsHelp) {
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  // The error quotes the generator's reason, so the transcript says why; the help says
  // the generator could not make the file.
  const std::string error = "! Font \\x=NoSuchFontXyzzy at 12.0pt cannot be loaded (";
  const std::string help =
      "The font generator was asked to make it and could not, for the reason given"
      "The run goes on with this control sequence meaning the null font,"
      "so characters set in it are left out of the output"
      "Correct the name as the reason says, or install the font it needs";
  auto unwrapped = [](const std::string& s) {
    std::string t;
    for (char c : s)
      if (c != '\n') t += c;
    return t;
  };
  std::string reason_told;
  struct Case {
    const char* mode;
    bool told;  // the attempt is announced, mkrylgly's reason shown and the request logged
  } cases[] = {{"-interaction=nonstopmode", true}, {"-interaction=batchmode", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string dir = fresh_dir();
    Result r = typeset(dir, "\\font\\x=NoSuchFontXyzzy at 12pt \\shipout\\hbox{\\x A}\n", c.mode);
    EXPECT_EQ(r.status, 1);
    const std::string log = unwrapped(transcript(dir));
    const size_t at = log.find(error);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t close = log.find(").line 2 \\font\\x=NoSuchFontXyzzy at 12pt", at);
    ASSERT_NE(close, std::string::npos) << log;
    const std::string reason = log.substr(at + error.size(), close - at - error.size());
    EXPECT_TRUE(has(reason, "NoSuchFontXyzzy")) << reason;
    EXPECT_TRUE(has(log, help)) << log;
    PageFile p = read_pages<PageFile>(dir + "/doc.dvi");  // \x is the null font: A is left out
    EXPECT_EQ(p.pages, 1);
    EXPECT_TRUE(p.fonts.empty());
    EXPECT_TRUE(p.chars.empty());
    EXPECT_EQ(has(unwrapped(r.out), error + reason + ")."), c.told) << r.out;
    if (c.told) {
      EXPECT_TRUE(has(r.err, "seekwell: Running mkrylgly  'NoSuchFontXyzzy'\n")) << r.err;
      EXPECT_TRUE(has(r.err, "\nmkrylgly: " + reason + "\n")) << r.err;  // mkrylgly's own words
      EXPECT_EQ(read_file(dir + "/missfont.log"), "mkrylgly  'NoSuchFontXyzzy'\n");
      reason_told = reason;
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_FALSE(file_exists(dir + "/missfont.log"));
      EXPECT_EQ(reason, reason_told);  // the transcript says why in batch mode too
    }
    EXPECT_FALSE(file_exists(dir + "/cache/xryl/NoSuchFontXyzzy.gly"));
  }
}

TEST(RealFonts, EveryGeneratedFileLoadsWithoutAComplaint) {
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  // The fonts the set-up installs for the tests; every face of both families.
  std::vector<std::string> fonts = installed({"DejaVu", "STIX"});
  if (fonts.empty()) GTEST_SKIP() << "neither DejaVu nor STIX is installed";
  // Each font at two sizes sets every code in one line; missing codes are left out
  // without a word (missing characters are not traced by default).
  std::string doc, every;
  for (int c = 0; c < 256; c++) every += "\\char" + std::to_string(c) + " ";
  auto id = [](size_t k) { return std::string("\\f") + char('a' + k / 26) + char('a' + k % 26); };
  for (size_t k = 0; k < fonts.size(); k++)
    doc += "\\font" + id(k) + "=" + fonts[k] + " \\shipout\\hbox{" + id(k) + " " + every +
           "}\n\\font" + id(k) + "=" + fonts[k] + " at 7.5pt \\shipout\\hbox{" + id(k) + " " +
           every + "}\n";
  std::string dir = fresh_dir();
  Result r = typeset(dir, doc);
  EXPECT_EQ(r.status, 0) << r.out;
  std::string log = transcript(dir);
  EXPECT_FALSE(has("\n" + log, "\n! ")) << log;
  EXPECT_EQ(occurrences(r.err, "seekwell: Running mkrylgly"), int(fonts.size())) << r.err;

  PageFile p = read_pages<PageFile>(dir + "/doc.dvi");
  EXPECT_EQ(p.pages, int(2 * fonts.size()));
  ASSERT_EQ(p.fonts.size(), 2 * fonts.size());
  for (size_t k = 0; k < fonts.size(); k++) {
    SCOPED_TRACE(fonts[k]);
    glyformat::Gly g = read_metrics(dir + "/cache/xryl/" + fonts[k] + ".gly");
    ASSERT_FALSE(g.header.empty());
    for (size_t twice : {2 * k, 2 * k + 1}) {
      EXPECT_EQ(p.fonts[twice].name, fonts[k]);
      EXPECT_EQ(p.fonts[twice].check, g.header[0]);
    }
    EXPECT_EQ(p.fonts[2 * k + 1].at, 491520);  // 7.5pt
  }
}

TEST(RealFonts, AnAliasOfTheFontNameMapNamesAnInstalledFontFile) {
  NEED_FONT("DejaVuSerif");
  // A map in the document's folder (on the map path by default) gives the font file by
  // its bare name; the metric file is made under the alias, from the same font bytes.
  std::string dir = fresh_dir();
  write_file(dir + "/rylfonts.map", "% our names\nDejaVuSerif.ttf MySerif\n");
  Result r = typeset(dir, "\\font\\x=MySerif \\font\\y=DejaVuSerif \\shipout\\hbox{\\x AV\\y AV}\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "seekwell: Running mkrylgly  'MySerif'\n")) << r.err;
  PageFile p = read_pages<PageFile>(dir + "/doc.dvi");
  ASSERT_EQ(p.fonts.size(), 2u);
  EXPECT_EQ(p.fonts[0].name, "MySerif");
  EXPECT_EQ(p.fonts[1].name, "DejaVuSerif");
  EXPECT_EQ(p.fonts[0].check, p.fonts[1].check);
  EXPECT_EQ(read_file(dir + "/cache/xryl/MySerif.gly"), read_file(dir + "/cache/xryl/DejaVuSerif.gly"));
}
