// End-to-end cases of mkrylgly: metric files made from installed fonts through the seekwell
// command (the built programs first on PATH, a fresh cache folder per case), checked
// against the font files' own tables, and decoded by xryl-metrics. Skipped when mkrylgly
// was not built or the fonts are not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include "../../tools/glyformat.h"
#include "runcase.h"

using namespace runcase;

namespace {

bool have_mkrylgly() { return file_exists(bin("mkrylgly")); }

// The environment of a case: our programs first on the caller's PATH, the cache inside
// dir, nothing else from the caller's configuration.
std::map<std::string, std::string> env_for(const std::string& dir,
                                           std::map<std::string, std::string> extra = {}) {
  std::map<std::string, std::string> env =
      isolated_env(dir, {{"PATH", std::string(XRYL_BIN_DIR) + ":" + std::getenv("PATH")},
                         {"MISSFONT_LOG", ""},
                         {"MKRYLGLY", ""},
                         {"RYLFONTMAPS", ""}});
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

// The installed font file of a PostScript name, or "" (fc-list missing or no such font).
std::string installed(const std::string& ps) {
  for (const char* p : {"/usr/bin/fc-list", "/bin/fc-list"}) {
    if (!file_exists(p)) continue;
    Result r = run(p, {"-f", "%{file}\n", ":postscriptname=" + ps}, fresh_dir());
    std::string first = r.out.substr(0, r.out.find('\n'));
    return r.status == 0 ? first : "";
  }
  return "";
}

#define NEED_FONT(var, ps)                                              \
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";       \
  std::string var = installed(ps);                                      \
  if (var.empty()) GTEST_SKIP() << ps << " is not installed"

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::string s = read_file(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Generates name through seekwell in a fresh case folder and reads the metric file.
struct Made {
  std::string dir, path;
  glyformat::Gly g;
};
Made generate(const std::string& name) {
  Made m;
  m.dir = fresh_dir();
  Result r = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", name}, m.dir, env_for(m.dir));
  EXPECT_EQ(r.status, 0) << r.err;
  m.path = m.dir + "/cache/xryl/" + name + ".gly";
  EXPECT_EQ(r.out, m.path + "\n");
  glyformat::Fault fault;
  EXPECT_TRUE(glyformat::read_gly(bytes_of(m.path), m.g, fault)) << fault.reason;
  return m;
}

// The instruction of a's program for the next character b, or -1.
int instruction(const glyformat::Gly& g, int a, int b) {
  using namespace glyformat;
  if (!exists(g, a) || ci_tag(g.info[a - g.bc]) != tag_lig) return -1;
  int k = ci_rem(g.info[a - g.bc]);
  if (lk_skip(g.lig[k]) > 128) k = lk_target(g.lig[k]);
  for (;;) {
    uint32_t w = g.lig[k];
    if (lk_next(w) == b) return k;
    if (lk_skip(w) >= 128) return -1;
    k += lk_skip(w) + 1;
  }
}

// The kern between a and b in design units (0 when none).
double kern(const glyformat::Gly& g, int a, int b) {
  int k = instruction(g, a, b);
  if (k < 0 || glyformat::lk_op(g.lig[k]) < 128) return 0;
  int i = 256 * (glyformat::lk_op(g.lig[k]) - 128) + glyformat::lk_rem(g.lig[k]);
  return int32_t(g.kern[i]) / 1048576.0;
}

// The ligature code a and b make, or -1.
int ligature(const glyformat::Gly& g, int a, int b) {
  int k = instruction(g, a, b);
  if (k < 0 || glyformat::lk_op(g.lig[k]) >= 128) return -1;
  return glyformat::lk_rem(g.lig[k]);
}

double param(const glyformat::Gly& g, int n) { return int32_t(g.param[n - 1]) / 1048576.0; }

double italic_of(const glyformat::Gly& g, int c) {
  return int32_t(g.italic[glyformat::ci_italic(g.info[c - g.bc])]) / 1048576.0;
}

// A table of an OpenType or TrueType file (no collection): its offset, or -1.
long sfnt_table(const std::string& font, const char* tag) {
  auto u16 = [&](size_t at) { return (uint8_t(font[at]) << 8) | uint8_t(font[at + 1]); };
  if (font.size() < 12) return -1;
  int n = u16(4);
  for (int i = 0; i < n && 12 + 16 * size_t(i) + 16 <= font.size(); i++) {
    size_t rec = 12 + 16 * size_t(i);
    if (font.compare(rec, 4, tag) == 0)
      return (long(uint8_t(font[rec + 8])) << 24) | (uint8_t(font[rec + 9]) << 16) |
             (uint8_t(font[rec + 10]) << 8) | uint8_t(font[rec + 11]);
  }
  return -1;
}
int sfnt_i16(const std::string& font, long at) {
  return int16_t((uint8_t(font[at]) << 8) | uint8_t(font[at + 1]));
}

// The glyph id a glyph map gives for code c, or -1.
int glyph_of(const std::string& map, int c) {
  std::istringstream in(map);
  std::string line;
  while (std::getline(in, line)) {
    int code = -1, glyph = -1;
    if (std::sscanf(line.c_str(), "%d %d", &code, &glyph) == 2 && code == c) return glyph;
  }
  return -1;
}

}  // namespace

TEST(Mkrylgly, GeneratedOnceThenFoundWithoutRunningAnything) {
  NEED_FONT(file, "DejaVuSerif");
  Made m = generate("DejaVuSerif");
  EXPECT_TRUE(file_exists(m.dir + "/cache/xryl/DejaVuSerif.glm"));
  Result again = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "DejaVuSerif"},
                     m.dir, env_for(m.dir));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, m.path + "\n");
  EXPECT_EQ(again.err.find("Running"), std::string::npos) << again.err;
}

TEST(Mkrylgly, DejaVuSerifKernsLigaturesAndParameters) {
  NEED_FONT(file, "DejaVuSerif");
  Made m = generate("DejaVuSerif");
  const glyformat::Gly& g = m.g;
  EXPECT_LT(kern(g, 'A', 'V'), 0);
  EXPECT_EQ(ligature(g, 'f', 'i'), 12);
  EXPECT_TRUE(glyformat::exists(g, 12));
  // Printable ASCII at its own codes, the Latin-1 letters at theirs.
  for (int c : {int('!'), int('A'), int('z'), int('~'), 0xE9, 0xFF}) EXPECT_TRUE(glyformat::exists(g, c)) << c;
  EXPECT_FALSE(glyformat::exists(g, 127));
  // No italic corrections in the upright face, no slant; the em is the quad.
  for (uint32_t w : g.italic) EXPECT_EQ(w, 0u);
  EXPECT_EQ(param(g, 1), 0);
  EXPECT_EQ(param(g, 6), 1.0);
  EXPECT_EQ(g.header[1], 10u << 20);
  // x-height from the font's own table.
  std::string font = read_file(file);
  long os2 = sfnt_table(font, "OS/2"), head = sfnt_table(font, "head");
  ASSERT_GE(os2, 0);
  ASSERT_GE(head, 0);
  double upem = (uint8_t(font[head + 18]) << 8) | uint8_t(font[head + 19]);
  double xheight;
  if (sfnt_i16(font, os2) >= 2) {
    xheight = sfnt_i16(font, os2 + 86);  // the table's own x-height
  } else {
    // An older table has none: the top of the glyph of "x" (its id from the glyph map).
    long loca = sfnt_table(font, "loca"), glyf = sfnt_table(font, "glyf");
    ASSERT_GE(loca, 0);
    ASSERT_GE(glyf, 0);
    int gid = glyph_of(read_file(m.dir + "/cache/xryl/DejaVuSerif.glm"), 'x');
    ASSERT_GT(gid, 0);
    auto u16 = [&](long at) { return long((uint8_t(font[at]) << 8) | uint8_t(font[at + 1])); };
    long off = sfnt_i16(font, head + 50) == 0 ? 2 * u16(loca + 2 * gid)
                                              : (u16(loca + 4 * gid) << 16) | u16(loca + 4 * gid + 2);
    xheight = sfnt_i16(font, glyf + off + 8);  // yMax of the glyph's header
  }
  EXPECT_GT(xheight, 0);
  EXPECT_NEAR(param(g, 5), xheight / upem, 1.0 / 1048576);
  EXPECT_GT(param(g, 2), 0);  // the space
  EXPECT_GT(param(g, 3), 0);
  EXPECT_GT(param(g, 4), 0);
}

TEST(Mkrylgly, OnlyTheSlantedFaceHasItalicCorrections) {
  NEED_FONT(file, "DejaVuSerif-Italic");
  Made it = generate("DejaVuSerif-Italic");
  EXPECT_GT(italic_of(it.g, 'f'), 0);
  EXPECT_GT(param(it.g, 1), 0);  // leaning right
  Made up = generate("DejaVuSerif");
  EXPECT_EQ(italic_of(up.g, 'f'), 0);
}

TEST(Mkrylgly, KernsFromPositioningTablesWithoutAnOldKernTable) {
  NEED_FONT(file, "STIXGeneral-Regular");
  std::string font = read_file(file);
  ASSERT_LT(sfnt_table(font, "kern"), 0) << "the fixture font should hold no old kern table";
  ASSERT_GE(sfnt_table(font, "GPOS"), 0);
  Made m = generate("STIXGeneral-Regular");
  EXPECT_LT(kern(m.g, 'A', 'V'), 0);
}

TEST(Mkrylgly, NamesThatFindNoFontFailCleanly) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  std::string dir = fresh_dir();
  struct Case { std::string name, says; };
  for (const Case& c : {Case{"NoSuchFontXyzzy", "NoSuchFontXyzzy"}, Case{"../evil", "../evil"},
                        Case{".hidden", ".hidden"}, Case{"a b", "a b"}}) {
    SCOPED_TRACE(c.name);
    Result r = run(bin("mkrylgly"), {c.name}, dir, env_for(dir));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(file_exists(dir + "/cache/xryl")) << "nothing is made for a failed name";
  Result usage = run(bin("mkrylgly"), {}, dir, env_for(dir));
  EXPECT_NE(usage.status, 0);
  EXPECT_EQ(usage.out, "");
  // Through seekwell: no answer, and the attempt is announced.
  Result s = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "NoSuchFontXyzzy"}, dir,
                 env_for(dir));
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("NoSuchFontXyzzy"), std::string::npos);
}

TEST(Mkrylgly, EveryGeneratedFileDecodesAndRoundTrips) {
  if (!have_mkrylgly()) GTEST_SKIP() << "mkrylgly was not built";
  int done = 0;
  for (const char* ps : {"DejaVuSerif", "DejaVuSerif-Bold", "DejaVuSerif-Italic", "DejaVuSans",
                         "DejaVuSansMono", "STIXGeneral-Regular", "STIXGeneral-Italic"}) {
    SCOPED_TRACE(ps);
    if (installed(ps).empty()) continue;
    Made m = generate(ps);
    Result d = run(bin("xryl-metrics"), {"decode", m.path}, m.dir);
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "");
    write_file(m.dir + "/again.txt", d.out);
    Result c = run(bin("xryl-metrics"), {"compile", "again.txt", "again.gly"}, m.dir);
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(read_file(m.dir + "/again.gly"), read_file(m.path));
    done++;
  }
  if (done == 0) GTEST_SKIP() << "none of the fonts is installed";
}

TEST(Mkrylgly, GlyphMapTiedToTheMetricFileAndTheFontContents) {
  NEED_FONT(file, "DejaVuSerif");
  Made m = generate("DejaVuSerif");
  std::istringstream map(read_file(m.dir + "/cache/xryl/DejaVuSerif.glm"));
  std::string line;
  unsigned long sum = 0;
  std::string face;
  int codes = 0;
  while (std::getline(map, line)) {
    if (line.rfind("checksum ", 0) == 0) sum = std::strtoul(line.c_str() + 9, nullptr, 16);
    else if (line.rfind("face ", 0) == 0) face = line;
    else if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      int c = std::atoi(line.c_str());
      EXPECT_TRUE(glyformat::exists(m.g, c)) << line;
      codes++;
    }
  }
  EXPECT_EQ(sum, m.g.header[0]);
  EXPECT_EQ(face, "face 0 " + file);
  int present = 0;
  for (int c = 0; c < 256; c++) present += glyformat::exists(m.g, c);
  EXPECT_EQ(codes, present);

  // The same font bytes under another name and path, through the font-name map (by a path
  // given to mkrylgly, and by a bare file name that seekwell's own search does not find),
  // give the same check sum.
  write_file(m.dir + "/copy.ttf", read_file(file));
  std::string bare = file.substr(file.rfind('/') + 1);
  write_file(m.dir + "/rylfonts.map", m.dir + "/copy.ttf MyCopy\n" + bare + " MySerif\n");
  auto env = env_for(m.dir, {{"RYLFONTMAPS", m.dir}});
  Result byfile = run(bin("mkrylgly"), {"MyCopy"}, m.dir, env);
  ASSERT_EQ(byfile.status, 0) << byfile.err;
  EXPECT_EQ(byfile.out, m.dir + "/cache/xryl/MyCopy.gly\n");
  Result alias = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "MySerif"}, m.dir, env);
  ASSERT_EQ(alias.status, 0) << alias.err;
  EXPECT_EQ(alias.out, m.dir + "/cache/xryl/MySerif.gly\n");
  for (const char* other : {"MyCopy", "MySerif"}) {
    std::string bytes = read_file(m.dir + "/cache/xryl/" + other + ".gly");
    EXPECT_EQ(bytes, read_file(m.path)) << other;
  }
}

TEST(Mkrylgly, FallsBackToTheCurrentFolderWhenTheCacheTakesNoFiles) {
  NEED_FONT(file, "DejaVuSerif");
  std::string dir = fresh_dir();
  write_file(dir + "/cache", "a file, not a folder");
  Result r = run(bin("mkrylgly"), {"DejaVuSerif.gly"}, dir, env_for(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/DejaVuSerif.gly\n");
  EXPECT_TRUE(file_exists(dir + "/DejaVuSerif.glm"));
}

TEST(Mkrylgly, TheCacheIsAFolderOfTheUsersOwnByDefault) {
  NEED_FONT(file, "DejaVuSerif");
  // No XDG_CACHE_HOME: the cache is ~/.cache/xryl, made private, and it is the metric
  // path's first folder after the current one.
  std::string dir = fresh_dir();
  auto env = env_for(dir, {{"XDG_CACHE_HOME", ""}});
  Result path = run(bin("seekwell"), {"path", "gly"}, dir, env);
  EXPECT_EQ(path.out.rfind(".;" + dir + "/.cache/xryl;", 0), 0u) << path.out;
  Result r = run(bin("mkrylgly"), {"DejaVuSerif"}, dir, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/.cache/xryl/DejaVuSerif.gly\n");
  struct stat st;
  ASSERT_EQ(stat((dir + "/.cache/xryl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A slanted face's italic correction is how far a glyph reaches right of its advance;
// where it stays inside (its right edge before the advance), the correction is exactly 0,
// not the negative amount. The right edge and the advance come from the font's own glyph
// and metrics tables.
TEST(Mkrylgly, ItalicCorrectionsThatWouldBeNegativeAreZero) {
  NEED_FONT(file, "DejaVuSerif-Italic");
  Made it = generate("DejaVuSerif-Italic");
  const std::string font = read_file(file);
  const long head = sfnt_table(font, "head"), hhea = sfnt_table(font, "hhea");
  const long hmtx = sfnt_table(font, "hmtx"), loca = sfnt_table(font, "loca");
  const long glyf = sfnt_table(font, "glyf");
  ASSERT_TRUE(head >= 0 && hhea >= 0 && hmtx >= 0 && loca >= 0 && glyf >= 0);
  auto u16 = [&](long at) { return long((uint8_t(font[at]) << 8) | uint8_t(font[at + 1])); };
  const long metrics = u16(hhea + 34);
  const std::string map = read_file(it.dir + "/cache/xryl/DejaVuSerif-Italic.glm");
  int inside = 0;
  for (int c : {'a', 'e', 'o', 'u', 'x', 'f'}) {
    const int gid = glyph_of(map, c);
    ASSERT_GT(gid, 0) << char(c);
    const long advance = u16(hmtx + 4 * std::min<long>(gid, metrics - 1));
    const long off = sfnt_i16(font, head + 50) == 0
                         ? 2 * u16(loca + 2 * gid)
                         : (u16(loca + 4 * gid) << 16) | u16(loca + 4 * gid + 2);
    const long right = sfnt_i16(font, glyf + off + 6);  // xMax of the glyph's header
    if (right > advance) continue;
    ++inside;
    EXPECT_EQ(italic_of(it.g, c), 0.0) << char(c) << ": right edge " << right << ", advance " << advance;
  }
  EXPECT_GT(inside, 0) << "no letter of the sample stays inside its advance";
}

// NAME-greek and its kin: the font in another layout, with the layout's letters, the
// shared ASCII half with the same kerns and ligatures, each own code's character in the
// glyph map, and a check sum of its own; a layout tag on a font that does not exist fails
// as that font does.
TEST(Mkrylgly, FacesInTheOtherLayouts) {
  NEED_FONT(file, "DejaVuSerif");
  Made text = generate("DejaVuSerif");
  const struct { const char* tag; int code; uint32_t u; } cases[] = {
      {"cyrillic", 224, 0x430},         // а: the Russian rows at 192 and 224
      {"greek", 0xE1, 0x3B1},           // α at its code point less 0x2D0
      {"centraleuropean", 0xF3, 0xF3},  // ó at its Latin-1 code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Made m = generate(std::string("DejaVuSerif-") + c.tag);
    EXPECT_TRUE(glyformat::exists(m.g, c.code));
    EXPECT_EQ(ligature(m.g, 'f', 'i'), 12);
    EXPECT_EQ(kern(m.g, 'A', 'V'), kern(text.g, 'A', 'V'));
    EXPECT_NE(m.g.header[0], text.g.header[0]);
    char want[32];
    std::snprintf(want, sizeof want, "\n%d ", c.code);
    const std::string map = read_file(m.dir + "/cache/xryl/DejaVuSerif-" + c.tag + ".glm");
    const size_t at = map.find(want);
    ASSERT_NE(at, std::string::npos);
    const std::string line = map.substr(at + 1, map.find('\n', at + 1) - at - 1);
    char u[16];
    std::snprintf(u, sizeof u, " U+%04X", unsigned(c.u));
    EXPECT_EQ(line.substr(line.size() - std::strlen(u)), u) << line;
  }
  const std::string dir = fresh_dir();
  Result r = run(bin("mkrylgly"), {"NoSuchFontAnywhere-greek"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(has(r.err, "NoSuchFontAnywhere")) << r.err;
}
