// Metric files: loading and scaling, every rejection rule, the boundary cases, the font-
// definition command's sizes and reuse, font parameters, and character substitution.
#include <array>
#include <cstdio>
#include <functional>
#include "files_fixture.h"
#include "files/ligkern.h"
#include "memory/arith.h"

using namespace std::string_literals;

namespace {

using namespace xryl;
using quad = std::array<int, 4>;
constexpr int32_t unit = 1 << 20;  // one design unit as a fix-word

// A metric file described by its tables; bytes() lays it out with the twelve counts.
struct Gly {
  std::vector<int32_t> header{0x01020304, 10 * unit};  // check sum, design size 10pt
  int bc = 'A', ec = 'C';
  std::vector<quad> chars{{1, 0x11, 0, 0}, {2, 0x11, 0, 0}, {0, 0, 0, 0}};  // A, B, no C
  std::vector<int32_t> widths{0, unit / 2, unit / 4}, heights{0, unit * 3 / 4},
      depths{0, unit / 4}, italics{0};
  std::vector<quad> ligkern;
  std::vector<int32_t> kerns;
  std::vector<quad> exten;
  std::vector<int32_t> params{unit / 4, unit / 3, unit / 6, unit / 9, unit / 2, unit, unit / 9};

  std::string bytes() const {
    std::string out;
    auto b = [&](int v) { out.push_back(char(v & 255)); };
    auto h = [&](int v) { b(v >> 8); b(v); };
    auto w = [&](int32_t v) { b(v >> 24); b(v >> 16); b(v >> 8); b(v); };
    auto q = [&](const quad& v) { for (int x : v) b(x); };
    const int nc = int(chars.size());
    const int lf = 6 + int(header.size()) + nc + int(widths.size() + heights.size() +
                   depths.size() + italics.size() + ligkern.size() + kerns.size() +
                   exten.size() + params.size());
    for (int v : {lf, int(header.size()), bc, ec, int(widths.size()), int(heights.size()),
                  int(depths.size()), int(italics.size()), int(ligkern.size()),
                  int(kerns.size()), int(exten.size()), int(params.size())})
      h(v);
    for (int32_t v : header) w(v);
    for (const quad& v : chars) q(v);
    for (auto* t : {&widths, &heights, &depths, &italics}) for (int32_t v : *t) w(v);
    for (const quad& v : ligkern) q(v);
    for (int32_t v : kerns) w(v);
    for (const quad& v : exten) q(v);
    for (int32_t v : params) w(v);
    return out;
  }
};

struct Fonts : filestest::FilesState {
  // Writes name.gly in the test directory.
  void write(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen((dir + name + ".gly").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Loads name at request s for the control sequence \f.
  int load(const std::string& name, scaled s = -1000) {
    return readfontinfo(single_base + 'f', makestr(name), s_empty, s);
  }
  int loadbytes(const std::string& bytes, scaled s = -1000) {
    write("t", bytes);
    return load("t", s);
  }
  std::string badmessage(const std::string& size = "") {
    return "! Font \\f=t" + size + " cannot be loaded: its metric file is bad."s;
  }
};

// The text font compiled by the build from its description: header, metrics, the first
// ligature program, the boundary character and program, parameters, all scaled to 10pt.
TEST_F(Fonts, TheCompiledTextFontLoadsAsDescribed) {
  const std::string path = XRYL_SHARE_DIR "/fonts/";
  const int f = readfontinfo(single_base + 'f', makestr("xrtext"), makestr(path), -1000);
  ASSERT_NE(f, null_font) << transcript();
  EXPECT_EQ(history, run_clean);
  EXPECT_EQ(fontdsize[f], 10 * 65536);
  EXPECT_EQ((fontcheck[f].qqqq.b0 << 24) | (fontcheck[f].qqqq.b1 << 16) |
                (fontcheck[f].qqqq.b2 << 8) | fontcheck[f].qqqq.b3,
            0x58525458);
  EXPECT_EQ(fontbc[f], 11);
  EXPECT_EQ(fontec[f], 'z');
  const double pt = 65536.0;
  EXPECT_NEAR(charwidth(f, raw_glyph_info(f, 'A')), 6.2 * pt, 2);
  const font_word y = raw_glyph_info(f, 'y');
  EXPECT_NEAR(chardepth(f, height_depth(y)), 1.9 * pt, 2);
  EXPECT_NEAR(charitalic(f, raw_glyph_info(f, 'f')), 0.7 * pt, 2);
  EXPECT_FALSE(char_exists(raw_glyph_info(f, 'B' + 100)));  // '\246' is beyond ec
  // 'f' f gives the ff ligature (character 11) first.
  const font_word ff = raw_glyph_info(f, 'f');
  ASSERT_EQ(char_tag(ff), lig_tag);
  const font_word first = fontinfo[ligkernstart(f, ff)];
  EXPECT_EQ(next_char(first), 'f');
  EXPECT_LT(op_byte(first), kern_flag);
  EXPECT_EQ(rem_byte(first), 11);
  // The right boundary is the space, which is no character of the font; a left boundary
  // program exists.
  EXPECT_EQ(fontbchar[f], 32);
  EXPECT_EQ(fontfalsebchar[f], 32);
  EXPECT_NE(bcharlabel[f], non_address);
  EXPECT_EQ(fontparams[f], 7);
  EXPECT_EQ(font_param(f, slant_code), 0);
  EXPECT_NEAR(font_param(f, space_code), 3.33333 * pt, 2);
  EXPECT_EQ(font_param(f, quad_code), 10 * 65536);
  // At twice the size every dimension doubles (within the rounding of the scaling).
  const int g = readfontinfo(single_base + 'f', makestr("xrtext"), makestr(path), 20 * 65536);
  ASSERT_NE(g, null_font);
  EXPECT_NEAR(charwidth(g, raw_glyph_info(g, 'A')), 2 * charwidth(f, raw_glyph_info(f, 'A')), 2);
  EXPECT_EQ(font_param(g, quad_code), 20 * 65536);
}

TEST_F(Fonts, LoadsAndScalesToTheRequestedSize) {
  Gly g;
  write("t", g.bytes());
  const int before = fmemptr;
  const int f = load("t");
  ASSERT_EQ(f, 1);
  EXPECT_EQ(fontptr, 1);
  EXPECT_EQ(fmemptr - before, 3 + 3 + 2 + 2 + 1 + 7);  // lf - 6 - lh
  EXPECT_EQ(fontdsize[f], 10 * 65536);
  EXPECT_EQ(fontsize[f], 10 * 65536);
  EXPECT_EQ(fontcheck[f].qqqq.b0, 1);
  EXPECT_EQ(fontcheck[f].qqqq.b3, 4);
  EXPECT_EQ(fontbc[f], 'A');
  EXPECT_EQ(fontec[f], 'C');
  const font_word a = raw_glyph_info(f, 'A');
  EXPECT_EQ(charwidth(f, a), 5 * 65536);
  EXPECT_EQ(charheight(f, height_depth(a)), 15 * 65536 / 2);
  EXPECT_EQ(chardepth(f, height_depth(a)), 5 * 65536 / 2);
  EXPECT_EQ(charwidth(f, raw_glyph_info(f, 'B')), 5 * 65536 / 2);
  EXPECT_FALSE(char_exists(raw_glyph_info(f, 'C')));
  EXPECT_EQ(font_param(f, slant_code), 65536 / 4);  // a pure number, never scaled
  EXPECT_EQ(font_param(f, quad_code), 10 * 65536);
  EXPECT_EQ(fontparams[f], 7);
  EXPECT_EQ(bcharlabel[f], 0);
  EXPECT_EQ(fontbchar[f], non_char);
  EXPECT_EQ(hyphenchar[f], '-');
  EXPECT_EQ(fontglue[f], null);
  EXPECT_EQ(str(fontname[f]), "t");

  // At 12pt and at scale 2000 (20pt).
  const int g12 = load("t", 12 * 65536);
  EXPECT_EQ(fontsize[g12], 12 * 65536);
  EXPECT_EQ(charwidth(g12, raw_glyph_info(g12, 'A')), 6 * 65536);
  const int g20 = load("t", -2000);
  EXPECT_EQ(fontsize[g20], 20 * 65536);
  EXPECT_EQ(charwidth(g20, raw_glyph_info(g20, 'A')), 10 * 65536);
  EXPECT_EQ(history, run_clean);
}

TEST_F(Fonts, NegativeDimensionsAndLargeSizesScaleExactly) {
  Gly g;
  g.widths = {0, -unit / 2, 15 * unit};
  g.header[1] = 1000 * unit;  // 1000pt design size: the scaling halves z twice
  const int f = loadbytes(g.bytes());
  ASSERT_EQ(f, 1);
  EXPECT_EQ(charwidth(f, raw_glyph_info(f, 'A')), -500 * 65536);
  EXPECT_EQ(charwidth(f, raw_glyph_info(f, 'B')), 15000 * 65536);
}

// Every consistency rule, broken once each by a change to a good file.
TEST_F(Fonts, EveryRejectionRuleGivesTheBadFileError) {
  struct Case {
    const char* name;
    std::function<void(Gly&)> change;  // on the description
    std::function<void(std::string&)> patch;  // on the bytes
  };
  const Case cases[] = {
      {"count with its top bit set", nullptr, [](std::string& b) { b[2] = char(0x80); }},
      {"bc beyond ec + 1", nullptr, [](std::string& b) { b[5] = 'F'; }},
      {"ec beyond 255", nullptr, [](std::string& b) { b[6] = 1; b[7] = 0; }},
      {"lf not the sum of the tables", nullptr, [](std::string& b) { b[1] = char(b[1] + 1); }},
      {"one header word", [](Gly& g) { g.header = {7}; }, nullptr},
      {"design size negative", [](Gly& g) { g.header[1] = -unit; }, nullptr},
      {"design size below 1pt", [](Gly& g) { g.header[1] = unit / 2; }, nullptr},
      {"width index too large", [](Gly& g) { g.chars[0][0] = 3; }, nullptr},
      {"height index too large", [](Gly& g) { g.chars[0][1] = 0x21; }, nullptr},
      {"depth index too large", [](Gly& g) { g.chars[0][1] = 0x12; }, nullptr},
      {"italic index too large", [](Gly& g) { g.chars[0][2] = 4; }, nullptr},
      {"ligature tag beyond the program", [](Gly& g) { g.chars[0][2] = lig_tag; }, nullptr},
      {"extensible tag beyond the recipes", [](Gly& g) { g.chars[0][2] = ext_tag; }, nullptr},
      {"larger character outside the font",
       [](Gly& g) { g.chars[0][2] = list_tag; g.chars[0][3] = 'Z'; }, nullptr},
      {"cycle of larger characters",
       [](Gly& g) {
         g.chars[0][2] = list_tag; g.chars[0][3] = 'B';
         g.chars[1][2] = list_tag; g.chars[1][3] = 'A';
       }, nullptr},
      {"dimension of 16 design units", [](Gly& g) { g.widths[2] = 16 * unit; }, nullptr},
      {"first width not zero", [](Gly& g) { g.widths[0] = unit / 16; }, nullptr},
      {"first italic not zero", [](Gly& g) { g.italics[0] = -1; }, nullptr},
      {"redirection beyond the program",
       [](Gly& g) { g.chars[0][2] = lig_tag; g.ligkern = {{129, 0, 0, 5}}; }, nullptr},
      {"next character missing",
       [](Gly& g) { g.chars[0][2] = lig_tag; g.ligkern = {{128, 'C', 0, 'A'}}; }, nullptr},
      {"ligature character missing",
       [](Gly& g) { g.chars[0][2] = lig_tag; g.ligkern = {{128, 'B', 0, 'C'}}; }, nullptr},
      {"kern beyond the kerns",
       [](Gly& g) { g.chars[0][2] = lig_tag; g.ligkern = {{128, 'B', 128, 1}}; g.kerns = {unit}; },
       nullptr},
      {"skip past the end of the program",
       [](Gly& g) { g.chars[0][2] = lig_tag; g.ligkern = {{1, 'B', 0, 'A'}, {128, 'A', 0, 'A'}}; },
       nullptr},
      {"extensible piece missing",
       [](Gly& g) { g.chars[0][2] = ext_tag; g.exten = {{'C', 0, 0, 'A'}}; }, nullptr},
      {"extensible repeatable piece absent",
       [](Gly& g) { g.chars[0][2] = ext_tag; g.exten = {{0, 0, 0, 0}}; }, nullptr},
      {"parameter beyond 16 design units", [](Gly& g) { g.params[3] = 0x7f000000; }, nullptr},
      {"file ends inside the last parameter", nullptr, [](std::string& b) { b.pop_back(); }},
      {"ligatures that never move on",  // A B makes B B, B B makes A B, ...
       [](Gly& g) {
         g.chars[0][2] = lig_tag; g.chars[0][3] = 0;
         g.chars[1][2] = lig_tag; g.chars[1][3] = 1;
         g.ligkern = {{128, 'B', 1, 'B'}, {128, 'B', 1, 'A'}};
       }, nullptr},
      {"ligature loop through the right character",  // A B makes A A, A A makes A B
       [](Gly& g) {
         g.chars[0][2] = lig_tag;
         g.ligkern = {{0, 'B', 2, 'A'}, {128, 'A', 3, 'B'}};
       }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    initnullfont();
    Gly g;
    if (c.change) c.change(g);
    std::string b = g.bytes();
    if (c.patch) c.patch(b);
    termout = std::freopen(nullptr, "w+", termout);
    logfile = std::freopen(nullptr, "w+", logfile);
    errorcount = 0;
    EXPECT_EQ(loadbytes(b), null_font);
    EXPECT_EQ(fontptr, 0);
    EXPECT_EQ(fmemptr, 7);
    const std::string log = transcript();
    EXPECT_EQ(log.substr(0, badmessage().size()), badmessage());
    EXPECT_NE(log.find("Remake the file with the metric compiler, or choose another font"s),
              std::string::npos);
  }
}

TEST_F(Fonts, ALigatureProgramThatMovesOnIsAccepted) {
  Gly g;  // A B becomes the ligature B, then the scan passes on (operation 5 and 11)
  g.chars[0][2] = lig_tag;
  g.chars[1][2] = lig_tag;
  g.chars[1][3] = 1;
  g.ligkern = {{128, 'B', 5, 'B'}, {128, 'B', 11, 'A'}};
  EXPECT_EQ(loadbytes(g.bytes()), 1);
}

// The cycle check's answer is remembered per program: the same file loaded again gets the
// same answer, and a file with the same check sum but one instruction changed is judged on
// its own program.
TEST_F(Fonts, TheCycleCheckIsRememberedPerProgram) {
  Gly loops;  // A B makes B B, B B makes A B, ...
  loops.chars[0][2] = lig_tag;
  loops.chars[1][2] = lig_tag;
  loops.chars[1][3] = 1;
  loops.ligkern = {{128, 'B', 1, 'B'}, {128, 'B', 1, 'A'}};
  Gly moves = loops;  // B B makes A and the scan passes it (operation 5)
  moves.ligkern[1] = {128, 'B', 5, 'A'};  // A B makes B B, then the scan moves on
  ASSERT_EQ(loops.header, moves.header);
  EXPECT_EQ(loadbytes(loops.bytes()), null_font);
  EXPECT_EQ(loadbytes(loops.bytes()), null_font);
  const int f = loadbytes(moves.bytes());
  EXPECT_NE(f, null_font);
  EXPECT_EQ(loadbytes(loops.bytes()), null_font);
  EXPECT_NE(loadbytes(moves.bytes()), null_font);
}

// The lookup finds the instruction a scan of the program from the given start would stop
// at: the first for the right character, skips followed, a restart resolved by the caller,
// and none past a stop. Starts no character uses are scanned as they stand.
TEST_F(Fonts, TheLigatureKernLookupAnswersAsTheProgramReads) {
  Gly g;
  g.chars[0][2] = lig_tag;  // A: the program at 0
  g.chars[1][2] = lig_tag;  // B: at 4, which restarts at 1
  g.chars[1][3] = 4;
  g.ligkern = {{0, 'A', 128, 0},     // 0: A A kerns
               {1, 'B', 0, 'A'},     // 1: . B makes A; skips instruction 2
               {128, 'A', 0, 'B'},   // 2: reached only from its own start
               {128, 'A', 128, 1},   // 3: . A kerns, after the skip; stop
               {254, 0, 0, 1}};      // 4: restart at 1
  g.kerns = {unit / 10, unit / 5};
  const int f = loadbytes(g.bytes());
  ASSERT_EQ(f, 1);
  const int b = ligkernbase[f];
  struct Case {
    int start, right, found;  // found: instruction number, -1 for none
  };
  const Case cases[] = {
      {0, 'A', 0}, {0, 'B', 1}, {0, 'C', -1}, {0, 256, -1},  // A's program
      {1, 'A', 3}, {1, 'B', 1}, {1, 0, -1},                  // B's, after the restart
      {2, 'A', 2}, {2, 'B', -1},                             // a start no character uses
      {3, 'A', 3}, {3, 'B', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.right));
    EXPECT_EQ(ligkernfind(f, b + c.start, c.right), c.found < 0 ? -1 : b + c.found);
  }
  // The same font number with another program answers from that program.
  initnullfont();
  Gly h;
  h.chars[0][2] = lig_tag;
  h.ligkern = {{128, 'B', 128, 0}};
  h.kerns = {unit / 10};
  ASSERT_EQ(loadbytes(h.bytes()), f);
  EXPECT_EQ(ligkernfind(f, ligkernbase[f], 'A'), -1);
  EXPECT_EQ(ligkernfind(f, ligkernbase[f], 'B'), ligkernbase[f]);
}

// For every place a scan can start from and every right character, the lookup gives what
// the stepping routine's scan gives: on the fixture fonts (every ligature kind, boundary
// programs, restarts) and on a program whose shared tails reach too many pairs for the
// table, which is then scanned as it stands.
TEST_F(Fonts, TheLookupAgreesWithTheScanOnEveryPair) {
  // Codes 1 .. 60 each start one instruction further into one chain of 60 kerns: 1830
  // pairs, more than four times the program's size and 256.
  Gly tails;
  tails.bc = 1;
  tails.ec = 60;
  tails.chars.clear();
  for (int c = 1; c <= 60; ++c) tails.chars.push_back({1, 0x11, lig_tag, c - 1});
  for (int c = 1; c <= 60; ++c) tails.ligkern.push_back({c == 60 ? 128 : 0, c, 128, 0});
  tails.kerns = {unit / 10};
  const int shared = loadbytes(tails.bytes());
  ASSERT_NE(shared, null_font);
  EXPECT_EQ(ligkernfind(shared, ligkernbase[shared] + 59, 60), ligkernbase[shared] + 59);
  EXPECT_TRUE(ligkerntables[static_cast<std::size_t>(shared)].scan);
  std::vector<int> fonts{shared};
  for (const char* name : {"xrtext", "xrligs", "xrsymbols"}) {
    fonts.push_back(readfontinfo(single_base + 'f', makestr(name),
                                 makestr(XRYL_SHARE_DIR "/fonts/"), -1000));
    ASSERT_NE(fonts.back(), null_font) << name;
  }
  for (int f : fonts) {
    SCOPED_TRACE(str(fontname[f]));
    const int end = kernbase[f] + 256 * kern_flag;
    std::vector<int> starts;
    for (int c = fontbc[f]; c <= fontec[f]; ++c) {
      const font_word ci = raw_glyph_info(f, c);
      if (!char_exists(ci) || char_tag(ci) != lig_tag) continue;
      int k = ligkernstart(f, ci);
      if (metricfile::lk_redirects(lkword_at(k))) k = ligkernrestart(f, fontinfo[k]);
      starts.push_back(k);
      for (int r = -1; r <= 257; ++r)  // the chief loop's way in, by the glyph word
        ASSERT_EQ(ligkernofchar(f, rem_byte(ci), r), metricfile::lk_find(lkword_at, k, r, end))
            << "character " << c << ", right " << r;
    }
    if (bcharlabel[f] != non_address) starts.push_back(bcharlabel[f]);
    for (int k = ligkernbase[f]; k < end; ++k) starts.push_back(k);  // and every other
    ASSERT_GT(starts.size(), 1u);
    for (int s : starts)
      for (int r = -1; r <= 257; ++r)
        ASSERT_EQ(ligkernfind(f, s, r), metricfile::lk_find(lkword_at, s, r, end))
            << "start " << s - ligkernbase[f] << ", right " << r;
  }
}

TEST_F(Fonts, NotFoundAndNoRoomHaveTheirOwnMessages) {
  EXPECT_EQ(load("absent", 12 * 65536), null_font);
  EXPECT_EQ(transcript().find("! Font \\f=absent at 12.0pt" +
                              " cannot be loaded: no metric file was found.\n"s),
            0u);
  logfile = std::freopen(nullptr, "w+", logfile);
  Gly g;
  write("t", g.bytes());
  fmemptr = fontmemsize - 10;  // the font needs 18 words
  EXPECT_EQ(load("t", -1200), null_font);
  EXPECT_EQ(
      transcript().find("! Font \\f=t scaled 1200" + " cannot be loaded: no room is left for it"s),
      0u);
  fmemptr = 7;
  fontptr = fontmax;
  EXPECT_EQ(load("t"), null_font);
  fontptr = 0;
}

TEST_F(Fonts, BoundaryCases) {
  {  // no characters at all
    Gly g;
    g.bc = 256;
    g.ec = 255;
    g.chars.clear();
    const int f = loadbytes(g.bytes());
    ASSERT_NE(f, null_font);
    EXPECT_EQ(fontbc[f], 1);
    EXPECT_EQ(fontec[f], 0);
  }
  {  // three parameters: the rest read as zero
    Gly g;
    g.params = {0, unit, unit};
    fontinfo[fmemptr + 17].sc = 99;  // a leftover where parameter 7 will go
    const int f = loadbytes(g.bytes());
    ASSERT_NE(f, null_font);
    EXPECT_EQ(fontparams[f], 7);
    EXPECT_EQ(font_param(f, 3), 10 * 65536);
    for (int n = 4; n <= 7; ++n) EXPECT_EQ(font_param(f, n), 0);
  }
  {  // a boundary character that is no character, and a boundary program
    Gly g;
    g.chars[0][2] = lig_tag;
    g.chars[0][3] = 0;
    // word 0 announces boundary 'Z', word 1 is A's program (a kern before 'Z'),
    // the last word's skip 255 starts the left-boundary program at word 1.
    g.ligkern = {{255, 'Z', 0, 1}, {128, 'Z', 128, 0}, {255, 0, 0, 1}};
    g.chars[0][3] = 1;
    g.kerns = {-unit / 10};
    const int f = loadbytes(g.bytes());
    ASSERT_NE(f, null_font);
    EXPECT_EQ(fontbchar[f], 'Z');
    EXPECT_EQ(fontfalsebchar[f], 'Z');
    EXPECT_EQ(bcharlabel[f], ligkernbase[f] + 1);
    EXPECT_EQ(charkern(f, fontinfo[bcharlabel[f]]), -65536);
  }
  {  // a boundary character that is a real character
    Gly g;
    g.ligkern = {{255, 'B', 0, 0}, {128, 'A', 0, 'A'}};
    const int f = loadbytes(g.bytes());
    ASSERT_NE(f, null_font);
    EXPECT_EQ(fontbchar[f], 'B');
    EXPECT_EQ(fontfalsebchar[f], non_char);
    EXPECT_EQ(bcharlabel[f], 0);
  }
  {  // no width table: the zero check reads the following words
    Gly g;
    g.bc = 256;
    g.ec = 255;
    g.chars.clear();
    g.widths.clear();
    EXPECT_NE(loadbytes(g.bytes()), null_font);
  }
}

TEST_F(Fonts, AScaleReachingTwoThousandFortyEightPointsIsRefused) {
  Gly g;
  g.header[1] = 1024 * unit;
  write("t", g.bytes());
  EXPECT_EQ(load("t", -2000), null_font);  // exactly 2048pt
  EXPECT_EQ(transcript().find(badmessage(" scaled 2000")), 0u);
  EXPECT_EQ(load("t", -32768), null_font);  // far beyond: the product overflows
  const int f = load("t", -1999);
  ASSERT_NE(f, null_font);
  EXPECT_EQ(fontsize[f], xnoverd(1024 * 65536, 1999, 1000));
}

// ---- The font-definition command ----

struct NewFont : Fonts {
  // \font\f=<path> followed by the size request and another command.
  void define(const std::string& name, const std::string& request = "") {
    feed("\\f=" + name + " " + request + " \\z");  // \z: the next command
    newfont(0);
  }
  int current() { return equiv(single_base + 'f'); }
};

TEST_F(NewFont, SizesOutOfRangeBecomeTenPoints) {
  Gly g;
  g.header[1] = 5 * unit;
  write("t", g.bytes());
  struct Case {
    const char* size;
    scaled used;
    bool error;
  };
  const Case cases[] = {{"0pt", 10 * 65536, true},
                        {"2048pt", 10 * 65536, true},
                        {"-1pt", 10 * 65536, true},
                        {"2047.99998pt", 134217727, false},
                        {"134217727sp", 134217727, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    logfile = std::freopen(nullptr, "w+", logfile);
    history = run_clean;
    define("t", std::string("at ") + c.size);
    ASSERT_NE(current(), null_font);
    EXPECT_EQ(fontsize[current()], c.used);
    EXPECT_EQ(history == run_errors, c.error);
    if (c.error) {
      const std::string log = transcript();
      EXPECT_EQ(log.find("! " + "Font size must be above 0pt and below 2048pt, not "s), 0u);
      EXPECT_NE(log.find("The font will be loaded at 10pt instead"s), std::string::npos);
    }
  }
}

TEST_F(NewFont, ScaleFactorsAreLimitedTo32768) {
  Gly g;
  g.header[1] = 1 * unit;
  write("t", g.bytes());
  define("t", "scaled 32768");
  EXPECT_EQ(fontsize[current()], scaled(int64_t(32768) * 65536 / 1000));
  EXPECT_EQ(history, run_clean);
  define("t", "scaled 32769");
  EXPECT_EQ(fontsize[current()], 65536);  // the design size
  EXPECT_NE(transcript().find("! " + "Font scale factor must be from 1 to 32768 (32769)."s),
            std::string::npos);
}

TEST_F(NewFont, TheSameNameAndSizeIsLoadedOnce) {
  Gly g;
  write("t", g.bytes());
  if (mkdir((dir + "sub").c_str(), 0777) != 0) FAIL();
  std::FILE* o = std::fopen((dir + "sub/t.gly").c_str(), "wb");
  const std::string b = g.bytes();
  std::fwrite(b.data(), 1, b.size(), o);
  std::fclose(o);

  define("t");
  const int first = current();
  EXPECT_EQ(first, 1);
  define("t", "at " + std::to_string(10 * 65536) + "sp");
  EXPECT_EQ(current(), first);  // the design size asked for by size
  define("t", "scaled 1000");
  EXPECT_EQ(current(), first);
  define("t", "at " + std::to_string(12 * 65536) + "sp");
  const int twelve = current();
  EXPECT_EQ(twelve, 2);
  define("t", "scaled 1200");
  EXPECT_EQ(current(), twelve);  // exactly the size of the earlier load
  define("sub/t");
  EXPECT_EQ(current(), 3);  // another area is another font
  EXPECT_EQ(fontptr, 3);
  // The frozen identifier shows the control sequence's name.
  EXPECT_EQ(text(font_id_base + 3), 'f');
  EXPECT_EQ(eq_type(font_id_base + 3), cmd_set_font);
  EXPECT_EQ(equiv(font_id_base + 3), 3);
}

TEST_F(NewFont, AMissingFontLeavesTheNullFont) {
  define("absent");
  EXPECT_EQ(current(), null_font);
  EXPECT_EQ(eq_type(single_base + 'f'), cmd_set_font);
  EXPECT_EQ(history, run_errors);
}

// ---- Parameters ----

struct FontDimen : Fonts {
  // findfontdimen for parameter n of font f.
  int find(int n, int f, bool writing) {
    feed(std::to_string(n) + " \\g ");
    eq_type(single_base + 'g') = cmd_set_font;
    equiv(single_base + 'g') = f;
    findfontdimen(writing);
    return curval;
  }
};

TEST_F(FontDimen, OnlyTheLastFontGrows) {
  Gly g;
  write("t", g.bytes());
  const int a = load("t"), b = load("t", 20 * 65536);
  text(font_id_base + a) = makestr("fa");
  EXPECT_EQ(find(6, a, false), parambase[a] + 6);
  EXPECT_EQ(history, run_clean);
  // Beyond the count of an older font: the scratch word, with the error.
  const int top = fmemptr;
  EXPECT_EQ(find(8, a, true), top);
  EXPECT_EQ(fmemptr, top);
  EXPECT_EQ(history, run_errors);
  EXPECT_EQ(transcript().find("! Font \\fa" + " has only 7"s + " parameters."s), 0u);
  EXPECT_EQ(find(0, a, false), fmemptr);
  // The last font grows to the number asked for, the new words zero.
  history = run_clean;
  fontinfo[top + 2].sc = 5;
  EXPECT_EQ(find(10, b, true), top + 2);
  EXPECT_EQ(fontparams[b], 10);
  EXPECT_EQ(fmemptr, top + 3);
  EXPECT_EQ(fontinfo[top + 2].sc, 0);
  EXPECT_EQ(history, run_clean);
}

TEST_F(FontDimen, TheNullFontGrowsWhileItIsTheLast) {
  EXPECT_EQ(find(9, null_font, true), 8);
  EXPECT_EQ(fontparams[null_font], 9);
  EXPECT_EQ(fmemptr, 9);
}

TEST_F(FontDimen, WritingTheSpaceParametersDropsTheCachedGlue) {
  Gly g;
  const int f = loadbytes(g.bytes());
  const pointer spec = getnode(4);
  glue_ref_count(spec) = null + 1;  // two owners: the cache and another user
  for (int n : {7, 2}) {
    fontglue[f] = spec;
    find(n, f, true);
    EXPECT_EQ(fontglue[f] == null, n == 2) << n;
  }
  EXPECT_EQ(glue_ref_count(spec), null);
  fontglue[f] = spec;
  find(3, f, false);  // reading keeps it
  EXPECT_EQ(fontglue[f], spec);
}

// ---- Characters and substitution ----

TEST_F(Fonts, MissingCharactersAreLoggedWhenTraced) {
  Gly g;
  const int f = loadbytes(g.bytes());
  EXPECT_EQ(newcharacter(f, 'C'), null);
  EXPECT_EQ(transcript(), "");
  int_par(trace_missing_chars) = 1;
  EXPECT_EQ(newcharacter(f, 'Z'), null);
  EXPECT_EQ(transcript(), "Missing character: no Z"s + " in font t!\n"s);
  EXPECT_EQ(terminal(), "");
}

TEST_F(Fonts, SubstitutionStandsInTheBaseOrTheFirstCharacter) {
  Gly g;
  const int f = loadbytes(g.bytes());
  subrylenabledp = true;
  int_par(substitution_min_code) = 128;
  int_par(substitution_max_code) = 255;
  eqtb[char_sub_code_base + 200].hh.rh = 256 * 'C' + 'B';  // accent C over base B
  EXPECT_EQ(effectivechar(true, f, 'A'), 'A');
  EXPECT_EQ(effectivechar(true, f, 200), 'B');
  EXPECT_EQ(charwidth(f, effectivecharinfo(f, 200)), 5 * 65536 / 2);
  EXPECT_EQ(transcript(), "");
  // 'Z' has no substitution: the first character stands in, with a line each time.
  EXPECT_EQ(effectivechar(true, f, 'Z'), 'A');
  EXPECT_EQ(charwidth(f, glyph_info(f, 'Z')), 5 * 65536);
  const std::string line = "Missing character: no "s + "substitute for Z"s + " in font t!\n"s;
  EXPECT_EQ(transcript(), line + line);
  EXPECT_FALSE(char_exists(effectivecharinfo(f, 'Z')));
  EXPECT_EQ(effectivechar(false, f, 'Z'), 'Z');
  // Outside the substitution range the table is not consulted.
  int_par(substitution_max_code) = 199;
  EXPECT_EQ(effectivechar(false, f, 200), 200);
  // A node keeps the code asked for.
  const pointer p = newcharacter(f, 'A');
  ASSERT_NE(p, null);
  EXPECT_EQ(character(p), 'A');
  EXPECT_EQ(font(p), f);
}

}  // namespace
