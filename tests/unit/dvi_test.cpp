// The page writer on small shipped boxes, checked through the page-file decoder's listing:
// movement lengths, register reuse, removed push levels, font definitions, counts on the
// terminal, the huge-page error, no output, leader spacing, nesting, determinism, the
// preamble's comment and substituted characters. Font 1 is the xrtext fixture font.
#include <gtest/gtest.h>
#include "testdirs.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "frame/run.h"
#include "input/inputstack.h"
#include "memory/arith.h"
#include "memory_fixture.h"
#include "output/dvi.h"
#include "files/transcript.h"
#include "textfont_fixture.h"

namespace {

using namespace xryl;

std::string slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::getc(f)) != EOF;) s += char(c);
    std::fclose(f);
  }
  return s;
}

struct Dvi : memtest::MemFixture {
  std::string dir, old;
  std::FILE* term = nullptr;
  static char comment[];
  void SetUp() override {
    start(60000);
    dir = testdirs::make("dvitest");
    char cwd[4096];
    old = getcwd(cwd, sizeof cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    term = std::tmpfile();
    termout = term;
    selector = sel_terminal;
    termoffset = fileoffset = 0;
    maxprintline = 79;
    history = run_clean;
    interaction = scrollmode;
    errorline = 79;
    halferrorline = 50;
    freshstate::small_input_stack();
    first = last = 0;
    for (auto c : {'p', 'g'}) append_char(c);
    jobname = makestring();
    std::free(outputcomment);  // one an earlier test parsed from its options
    outputcomment = comment;
    int_par(magnification) = 1000;
    dvibufsize = 800;
    initdvi();
    textfont::resetfonts();
    ASSERT_EQ(textfont::loadtextfont(), 1);
  }
  void TearDown() override {
    outputcomment = nullptr;
    if (chdir(old.c_str()) != 0) ADD_FAILURE();
    std::fclose(term);
    termout = stdout;
    MemFixture::TearDown();
  }
  std::string terminal() {
    std::fflush(term);
    std::rewind(term);
    std::string s;
    for (int c; (c = std::getc(term)) != EOF;) s += char(c);
    return s;
  }
  // The decoder's listing of the page file; its structural checks must pass.
  std::string dump() {
    std::string cmd = std::string(XRYL_BIN_DIR) + "/xryl-pagedump " + dir + "/pg.dvi 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string s;
    for (int c; (c = std::getc(p)) != EOF;) s += char(c);
    EXPECT_EQ(pclose(p), 0) << s;
    return s;
  }
  pointer chr(int f, int c) {
    pointer p = getavail();
    font(p) = quarterword(f);
    character(p) = quarterword(c);
    return p;
  }
  pointer rule(scaled h, scaled d, scaled w) {
    pointer r = newrule();
    height(r) = h;
    depth(r) = d;
    width(r) = w;
    return r;
  }
  pointer box(quarterword kind, std::initializer_list<pointer> nodes, scaled w = 0,
              scaled h = 0, scaled d = 0) {
    pointer b = newnullbox();
    type(b) = kind;
    width(b) = w;
    height(b) = h;
    depth(b) = d;
    pointer last = b + list_offset;
    for (pointer p : nodes) {
      link(last) = p;
      last = p;
    }
    return b;
  }
  // Leaders of the given kind over w scaled points of glue, repeating box b.
  pointer leaders(quarterword kind, scaled w, pointer b) {
    pointer g = newglue(zero_glue_spec);
    pointer spec = newspec(zero_glue_spec);
    width(spec) = w;
    deleteglueref(glue_ptr(g));
    glue_ptr(g) = spec;
    subtype(g) = kind;
    leader_ptr(g) = b;
    return g;
  }
  bool has(const std::string& listing, const std::string& line) {
    return listing.find(line) != std::string::npos;
  }
};
char Dvi::comment[] = "test";

TEST_F(Dvi, MovementLengths) {
  struct Case {
    scaled w;
    const char* line;
  } cases[] = {
      {127, "right/1 127"},        {128, "right/2 128"},         {-128, "right/2 -128"},
      {-127, "right/1 -127"},      {32767, "right/2 32767"},     {32768, "right/3 32768"},
      {-32768, "right/3 -32768"},  {8388607, "right/3 8388607"}, {8388608, "right/4 8388608"},
      {-8388608, "right/4 -8388608"},
  };
  for (const Case& c : cases) shipout(box(hlist_node, {newkern(c.w), rule(1, 0, 1)}, 0, 1));
  finishpagefile();
  std::string l = dump();
  for (const Case& c : cases) EXPECT_TRUE(has(l, c.line)) << c.line << "\n" << l;
}

TEST_F(Dvi, EqualDownMovesReuseRegisterY) {
  shipout(box(vlist_node, {rule(1, 0, 1), newkern(10 * unity), rule(1, 0, 1),
                           newkern(10 * unity), rule(1, 0, 1)}));
  finishpagefile();
  std::string l = dump();
  EXPECT_TRUE(has(l, "set-y/3 655361")) << l;
  EXPECT_TRUE(has(l, "down-y")) << l;
}

TEST_F(Dvi, EmptyBoxesAndIdlePushLevelsLeaveNothing) {
  pointer idle = box(hlist_node, {newkern(3)}, 3);
  pointer empty = box(hlist_node, {}, 2);
  shipout(box(hlist_node, {idle, empty, rule(1, 0, 1)}, 6, 1));
  finishpagefile();
  std::string l = dump();
  EXPECT_FALSE(has(l, "push")) << l;
  EXPECT_TRUE(has(l, "right/1 5")) << l;  // both boxes passed by their widths
}

TEST_F(Dvi, FontsAreDefinedAtFirstUseAndInThePostamble) {
  // Fonts 65 and 257 are the first that need the one- and two-byte font numbers.
  while (fontptr < 257) ASSERT_NE(textfont::loadtextfont(), null_font);
  shipout(box(hlist_node, {chr(1, 'A'), chr(1, 'B'), chr(65, 'A'), chr(257, 'A')}, 0, 7 * unity));
  shipout(box(hlist_node, {chr(1, 'A')}, 0, 7 * unity));
  finishpagefile();
  std::string l = dump();
  auto occurrences = [&l](const std::string& s) {
    int n = 0;
    for (size_t at = l.find(s); at != std::string::npos; at = l.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(occurrences("define-font/1 0 check=0x58525458 at=655360 design=655360 "), 2) << l;
  EXPECT_EQ(occurrences("define-font/1 64 "), 2) << l;
  EXPECT_EQ(occurrences("define-font/2 256 "), 2) << l;
  EXPECT_TRUE(has(l, "postamble last-page=")) << l;
  EXPECT_TRUE(has(l, "pages=2")) << l;
}

TEST_F(Dvi, AFontNameTooLongIsRefusedAndItsCharactersTakeTheirRoom) {
  ASSERT_EQ(textfont::loadtextfont(), 2);
  for (int k = 0; k < 256; ++k) append_char('n');
  fontname[2] = makestring();  // one byte more than a definition can hold
  shipout(box(hlist_node, {chr(1, 'A'), chr(2, 'A'), chr(2, 'B'), chr(1, 'B')}, 0, 7 * unity));
  finishpagefile();
  EXPECT_EQ(history, run_errors);
  EXPECT_TRUE(has(terminal(), "! Font name too long for the page file: ")) << terminal();
  std::string l = dump();
  EXPECT_FALSE(has(l, "define-font/1 1 ")) << l;
  using textfont::wd;
  const scaled after_b = 2 * wd(1, 'A') + 2 * wd(1, 'B');
  EXPECT_TRUE(has(l, "set-char 66 'B'  h=" + std::to_string(after_b) + " ")) << l;
}

TEST_F(Dvi, CountsOnTheTerminal) {
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));
  count(0) = 1;
  count(2) = 2;
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));
  finishpagefile();
  std::string t = terminal();
  EXPECT_EQ(t.substr(0, 14), "[0] [1.0.2]\nOu") << t;
  EXPECT_TRUE(has(t, "Output written on pg.dvi (2 pages, ")) << t;
}

TEST_F(Dvi, HugePageIsLeftOut) {
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, max_dimen, 1));
  EXPECT_EQ(totalpages, 0);
  EXPECT_EQ(history, run_errors);
  EXPECT_TRUE(has(terminal(), "! Page too large for the page file")) << terminal();
  finishpagefile();
  EXPECT_TRUE(has(terminal(), "No pages of output.")) << terminal();
  EXPECT_EQ(access((dir + "/pg.dvi").c_str(), F_OK), -1);
}

TEST_F(Dvi, TrailerAndPointersOverSeveralBufferHalves) {
  for (int k = 0; k < 40; ++k) {
    count(0) = k;
    shipout(box(hlist_node, {chr(1, 'A'), newkern(k), chr(1, 'B'), rule(1, 0, 1)}, 0, 7 * unity));
  }
  finishpagefile();
  std::string bytes = slurp(dir + "/pg.dvi");
  ASSERT_GT(bytes.size(), 1600u);
  EXPECT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(uint8_t(bytes[0]), 247);
  EXPECT_EQ(uint8_t(bytes[1]), 2);
  size_t n = 0;
  while (uint8_t(bytes[bytes.size() - 1 - n]) == 223) ++n;
  EXPECT_GE(n, 4u);
  EXPECT_LE(n, 7u);
  std::string l = dump();  // checks the back pointers, last page and postamble pointer
  EXPECT_TRUE(has(l, "pages=40")) << l;
}

TEST_F(Dvi, ExpandedLeadersSpreadTheRemainder) {
  // 100sp of leaders (110 with the slack) with boxes of 30sp: 3 boxes, remainder 20,
  // gap 20/4 = 5, the first box at 5.
  pointer g = leaders(x_leaders, 100, box(hlist_node, {rule(1, 0, 30)}, 30, 1));
  shipout(box(hlist_node, {g}, 100, 1));
  finishpagefile();
  std::string l = dump();
  for (const char* at : {"width=30  h=35 ", "width=30  h=70 ", "width=30  h=105 "})
    EXPECT_TRUE(has(l, at)) << at << "\n" << l;
}

// The page's characters and kerns are freed while it is drawn, so a leader box's own
// characters must still be there for each of its copies; the page is freed whole, the
// memory checks out, and the usage shown before the page is freed is the page's own.
TEST_F(Dvi, ShippingFreesThePageButLeadersDrawEveryCopy) {
  const int var0 = varused, dyn0 = dynused;
  pointer g = leaders(a_leaders, 100, box(hlist_node, {chr(1, 'B')}, 30, 1));
  pointer line = box(hlist_node, {chr(1, 'A'), newkern(300), chr(1, 'A'), g, chr(1, 'A')}, 200, 1);
  pointer page = box(vlist_node, {line}, 200, 1);
  const int var1 = varused, dyn1 = dynused;
  int_par(trace_statistics) = 2;
  std::FILE* log = std::tmpfile();
  logfile = log;
  logopened = true;
  selector = sel_log;
  shipout(page);
  int_par(trace_statistics) = 0;
  selector = sel_terminal;
  logopened = false;
  logfile = nullptr;
  std::fflush(log);
  std::rewind(log);
  std::string shown;
  for (int c; (c = std::getc(log)) != EOF;) shown += char(c);
  std::fclose(log);
  EXPECT_TRUE(has(shown, "Memory usage before: " + std::to_string(var1) + "&" + std::to_string(dyn1) + ";"))
      << shown;
  EXPECT_TRUE(has(shown, "after: " + std::to_string(var0) + "&" + std::to_string(dyn0) + ";")) << shown;
  EXPECT_EQ(varused, var0);
  EXPECT_EQ(dynused, dyn0);
  EXPECT_EQ(checkmem(), nullptr);
  finishpagefile();
  const std::string l = dump();
  // Aligned leaders of 30sp boxes over the glue's 100sp (and the rule's 10sp of slack):
  // a box at each multiple of 30 from the line's left edge that starts at or after the
  // glue and ends within it; each copy draws its B.
  const int64_t start = 2 * int64_t{charwidth(1, raw_glyph_info(1, 'A'))} + 300;
  int expected = 0;
  for (int64_t x = 0; x + 30 <= start + 110; x += 30) expected += x >= start;
  ASSERT_GT(expected, 1);
  int copies = 0, as = 0;
  for (std::size_t at = 0; (at = l.find("set-char 66 'B'", at)) != std::string::npos; ++at) ++copies;
  for (std::size_t at = 0; (at = l.find("set-char 65 'A'", at)) != std::string::npos; ++at) ++as;
  EXPECT_EQ(copies, expected) << l;
  EXPECT_EQ(as, 3) << l;
}

TEST_F(Dvi, SameInputGivesTheSameFile) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    initdvi();
    allocfontused();
    shipout(box(hlist_node, {chr(1, 'A'), newkern(300), chr(1, 'B')}, 0, 7 * unity));
    finishpagefile();
    std::string bytes = slurp(dir + "/pg.dvi");
    if (run == 0) first = bytes;
    else EXPECT_EQ(bytes, first);
  }
}

TEST_F(Dvi, DeepNestingIsACapacityOverflow) {
  pointer b = box(hlist_node, {rule(1, 0, 1)}, 1, 1);
  for (int k = 0; k < ship_nesting_limit + 10; ++k) b = box(hlist_node, {b}, 1, 1);
  EXPECT_EXIT(
      {
        termout = stderr;
        shipout(b);
      },
      ::testing::ExitedWithCode(1), "capacity exceeded \\[box nesting in a page=5000\\]");
}

// Pointers into the file are four signed bytes: a page that would begin near 2 GiB ends the
// run as a capacity overflow instead of being written with pointers cut to 32 bits.
TEST_F(Dvi, APageBeyondTheFilesReachIsACapacityOverflow) {
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));
  dvioffset += page_file_limit;  // as if the file had grown to the limit
  EXPECT_EXIT(
      {
        termout = stderr;
        shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));
      },
      ::testing::ExitedWithCode(1), "capacity exceeded \\[page file size in MiB=1920\\]");
  dvioffset -= page_file_limit;
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));  // below the limit pages go on
  EXPECT_EQ(totalpages, 2);
}

TEST_F(Dvi, ALongCommentKeepsItsFirst255Bytes) {
  std::string text;
  for (int k = 0; k < 300; ++k) text += char('a' + k % 26);
  std::vector<char> c(text.begin(), text.end());
  c.push_back('\0');
  outputcomment = c.data();
  shipout(box(hlist_node, {rule(1, 0, 1)}, 1, 1));
  finishpagefile();
  std::string bytes = slurp(dir + "/pg.dvi");
  ASSERT_GT(bytes.size(), 15u + 255u);
  EXPECT_EQ(uint8_t(bytes[14]), 255);
  EXPECT_EQ(bytes.substr(15, 255), text.substr(0, 255));
  EXPECT_EQ(uint8_t(bytes[15 + 255]), 139);  // the first page follows at once
  EXPECT_TRUE(has(dump(), "comment=\"" + text.substr(0, 255) + "\"\n"));
}

// A character the font lacks, with substitution on: '@' is a hyphen accent over 'A'.
struct DviSubstitution : Dvi {
  void SetUp() override {
    Dvi::SetUp();
    subrylenabledp = true;
    int_par(substitution_min_code) = '@';
    int_par(substitution_max_code) = '@';
    equiv(char_sub_code_base + '@') = 256 * '-' + 'A';
  }
  // The position after the command on the listing's line that begins with what.
  static std::string after(const std::string& listing, const std::string& what) {
    size_t at = listing.find(what);
    if (at == std::string::npos) return "(no " + what + ")";
    size_t end = listing.find('\n', at);
    return listing.substr(at + what.size(), end - at - what.size());
  }
};

TEST_F(DviSubstitution, AccentIsDrawnCentredAndRaisedOverTheBase) {
  using textfont::ht;
  using textfont::wd;
  int_par(trace_missing_chars) = 100;
  const scaled v = 10 * unity;  // the baseline: the box's height
  shipout(box(hlist_node, {chr(1, '@'), chr(1, 'B')}, 0, v));
  finishpagefile();
  std::string l = dump();
  // No slant: the accent is centred on the base and raised by the base's height above
  // the x-height; the base keeps its place and its width.
  const scaled bw = wd(1, 'A'), aw = wd(1, '-');
  const scaled delta = zround(0.5 * (double(bw) - double(aw)));
  const scaled raise = ht(1, 'A') - font_param(1, x_height_code);
  ASSERT_GT(raise, 0);
  EXPECT_EQ(after(l, "set-char 45 '-'  "), "h=" + std::to_string(delta + aw) + " v=" +
                                               std::to_string(v - raise)) << l;
  EXPECT_EQ(after(l, "set-char 65 'A'  "), "h=" + std::to_string(bw) + " v=" + std::to_string(v))
      << l;
  EXPECT_EQ(after(l, "set-char 66 'B'  "),
            "h=" + std::to_string(bw + wd(1, 'B')) + " v=" + std::to_string(v)) << l;
  EXPECT_LT(l.find("set-char 45"), l.find("set-char 65")) << l;
  EXPECT_TRUE(has(terminal(), "Using substitution: @ = - A in font xrtext.")) << terminal();
}

TEST_F(DviSubstitution, WithoutAUsableSubstitutionNothingIsDrawn) {
  struct Case {
    int c, value;
    const char* line;
  } cases[] = {
      {'#', 0, "Missing character: no substitute for # in font xrtext!"},       // out of range
      {'@', 0, "Missing character: no substitute for @ in font xrtext!"},       // no value
      {'@', 256 * '-' + '*', "Incomplete substitution: @ = - * in font xrtext!"},  // no base
      {'@', 256 * '*' + 'A', "Incomplete substitution: @ = * A in font xrtext!"},  // no accent
      {'@', 256 * '-' + 200, "Incomplete substitution: @ = - ^^c8 in font xrtext!"},  // beyond ec
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    equiv(char_sub_code_base + '@') = c.value;
    shipout(box(hlist_node, {chr(1, c.c), chr(1, 'B')}, 0, 10 * unity));
  }
  finishpagefile();
  std::string l = dump();
  EXPECT_FALSE(has(l, "set-char 45")) << l;
  EXPECT_FALSE(has(l, "set-char 65")) << l;
  // The missing character takes no room: 'B' is drawn where it was.
  EXPECT_TRUE(has(l, "set-char 66 'B'  h=" + std::to_string(textfont::wd(1, 'B')) + " ")) << l;
  std::string t = terminal();
  for (const Case& c : cases) EXPECT_TRUE(has(t, c.line)) << c.line << "\n" << t;
}

}  // namespace
