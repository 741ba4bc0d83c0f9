// Line breaking: paragraphs of digits (5pt each, as in the xrtext fixture font) with
// interword glue, broken by linebreak; the expected breaks, glue settings, penalties and
// traces are worked out by hand from the total-fit rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "memory/arith.h"
#include "memory/nodes.h"
#include "typeset/linebreak.h"
#include "typeset/pack.h"
#include "typeset/bidi.h"
#include "control/nest.h"

using namespace std::string_literals;

namespace {

using namespace xryl;

constexpr scaled pt(double x) { return static_cast<scaled>(x * 65536); }

struct Line {
  std::string text;  // digits, ' ' interword glue, '-' a discretionary, "[s]" a math node
  scaled width, shift;
  int sign, order;
  double set;
  bool rightglue;  // the line ends with the line-end glue
};

struct LineBreakTest : filestest::FilesState {
  std::vector<memory_word> words;
  pointer space = null;  // the interword glue specification
  int textfont = null_font;

  void SetUp() override {
    FilesState::SetUp();
    words.assign(40001, memory_word{});
    mem = words.data();
    memmin = 0;
    memtop = memmax = 40000;
    init_memory_ini();
    for (int n = 0; n < int_pars; ++n) int_par(n) = 0;
    for (int n = 0; n < dimen_pars; ++n) dimen_par(n) = 0;
    int_par(escape_character) = '\\';
    int_par(newline_character) = -1;
    int_par(end_of_line_character) = '\r';
    int_par(default_hyphen_character) = '-';
    int_par(default_skew_character) = -1;
    for (int n = 0; n < glue_pars; ++n) glue_par(n) = zero_glue_spec;
    glue_par(last_line_fill_glue) = fil_glue_spec;
    for (int loc = par_shape_loc; loc <= display_widow_penalties_loc; ++loc) equiv(loc) = null;
    int_par(first_pass_tolerance) = 100;
    int_par(second_pass_tolerance) = 200;
    int_par(per_line_penalty) = 10;
    int_par(hanging_after_lines) = 1;
    int_par(hbox_badness_limit) = 10000;  // the boxes' own reports are not under test
    dimen_par(hbox_overfull_tolerance) = max_dimen;
    dimen_par(line_width) = pt(55);
    interaction = scrollmode;
    // The digits of the text font are 5pt wide.
    textfont = readfontinfo(single_base + 'f', makestr("xrtext"),
                            makestr(XRYL_SHARE_DIR "/fonts/"), -1000);
    ASSERT_NE(textfont, null_font) << transcript();
    for (int c = '0'; c <= '9'; ++c) {
      const font_word ci = glyph_info(textfont, c);
      ASSERT_EQ(charwidth(textfont, ci), pt(5));
    }
    space = spec(pt(5), pt(3), pt(1));
    nestsize = 40;
    allocnest();
    nestptr = 0;
    curlist = {vertical_mode, contribution_head(), contribution_head(), null, 0, 0, {}};
    tail() = contribution_head();
    prev_depth() = depth_ignored;
    LRptr = null;
    link(contribution_head()) = null;
  }
  void TearDown() override {
    EXPECT_EQ(checkmem(), nullptr);
    FilesState::TearDown();
  }
  // A fresh state for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }

  static pointer spec(scaled w, scaled st, scaled sh) {
    const pointer p = newspec(zero_glue_spec);
    width(p) = w;
    stretch(p) = st;
    shrink(p) = sh;
    return p;
  }
  static void append(pointer p) {
    link(tail()) = p;
    tail() = p;
  }
  pointer chr(char c) const {
    const pointer p = getavail();
    font(p) = static_cast<quarterword>(textfont);
    character(p) = static_cast<quarterword>(c);
    return p;
  }
  // Starts a paragraph and appends text: digits, ' ' interword glue, '|' an empty
  // discretionary (an explicit hyphen break).
  void begin(const std::string& text) {
    pushnest();
    curlist.mode = horizontal_mode;
    add(text);
  }
  void add(const std::string& text) {
    for (char c : text) {
      if (c == ' ') append(newglue(space));
      else if (c == '|') append(newdisc());
      else append(chr(c));
    }
  }
  void breakpar(const std::string& text, bool d = false) {
    begin(text);
    linebreak(d);
  }

  // The line boxes appended to the vertical list (between them: interline glue and
  // penalties).
  static std::vector<pointer> boxes() {
    std::vector<pointer> out;
    for (pointer b = link(contribution_head()); b != null; b = link(b))
      if (!is_char_node(b) && type(b) == hlist_node) out.push_back(b);
    return out;
  }
  static std::vector<Line> lines() {
    std::vector<Line> out;
    for (pointer b : boxes()) {
      Line l{"", width(b), shift_amount(b), glue_sign(b), glue_order(b), glue_set(b), false};
      for (pointer q = list_ptr(b); q != null; q = link(q)) {
        if (is_char_node(q)) l.text.push_back(static_cast<char>(character(q)));
        else if (type(q) == glue_node && subtype(q) == normal) l.text.push_back(' ');
        else if (type(q) == disc_node) l.text.push_back('-');
        else if (type(q) == math_node) l.text += "[" + std::to_string(subtype(q)) + "]";
        l.rightglue = !is_char_node(q) && type(q) == glue_node && subtype(q) == line_end_glue + 1;
      }
      out.push_back(l);
    }
    return out;
  }
  static std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (const Line& l : lines()) t.push_back(l.text);
    return t;
  }
  // The penalties between the lines.
  static std::vector<int> penalties() {
    std::vector<int> out;
    for (pointer b = link(contribution_head()); b != null; b = link(b))
      if (!is_char_node(b) && type(b) == penalty_node) out.push_back(penalty(b));
    return out;
  }
  // A penalty array of the extended mode holding the given entries.
  static pointer penaltyarray(const std::vector<int>& v) {
    const int n = static_cast<int>(v.size());
    const pointer p = getnode(2 * (n / 2 + 1) + 1);
    info(p) = n / 2 + 1;
    intval(p + 1) = n;
    for (int k = 0; k < n; ++k) intval(p + 2 + k) = v[k];
    if (n % 2 == 0) intval(p + n + 2) = 0;
    return p;
  }
  // The trace lines that the breaker itself writes (those starting with "@").
  std::vector<std::string> tracelines() {
    std::vector<std::string> out;
    std::string log = transcript(), cur;
    for (char c : log + "\n") {
      if (c != '\n') { cur.push_back(c); continue; }
      if (!cur.empty() && cur[0] == '@') out.push_back(cur);
      cur.clear();
    }
    return out;
  }
};

using Texts = std::vector<std::string>;

// ---- The three passes and the overfull line ----

TEST_F(LineBreakTest, FitsInTheFirstPass) {
  breakpar("111 222 333 444");
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "111 222 333");
  EXPECT_EQ(l[0].width, pt(55));
  EXPECT_EQ(l[0].sign, normal);  // exactly 55pt: no glue set
  EXPECT_TRUE(l[0].rightglue);
  EXPECT_EQ(l[1].text, "444");
  EXPECT_EQ(l[1].sign, stretching);
  EXPECT_EQ(l[1].order, fil);
  EXPECT_DOUBLE_EQ(l[1].set, 40.0);  // 40pt over one fil
  EXPECT_EQ(curlist.prev_graf, 2);
  EXPECT_EQ(tail(), boxes().back());
  EXPECT_TRUE(penalties().empty());  // no penalty is due
}

TEST_F(LineBreakTest, PassesAndTheirMarkers) {
  struct Case {
    const char* name;
    scaled linewidth, finalstretch;
    const char* marker;  // the last pass marker traced
    double set;          // the first line's glue ratio
  } cases[] = {
      // 6.5pt over 6pt of stretch is badness 126: beyond 100, within 200.
      {"second pass", pt(61.5), pt(1), "@second pass", 6.5 / 6},
      // 10pt over 6pt is 463; with 6pt more stretch it is 57.
      {"final pass", pt(65), pt(6), "@emergency pass", 10.0 / 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    int_par(trace_line_breaking) = 1;
    dimen_par(line_width) = c.linewidth;
    dimen_par(final_pass_stretch) = c.finalstretch;
    breakpar("111 222 333 444");
    EXPECT_EQ(texts(), (Texts{"111 222 333", "444"}));
    EXPECT_NEAR(lines()[0].set, c.set, 1e-9);
    const auto t = tracelines();
    EXPECT_EQ(t.front(), "@first pass");
    EXPECT_NE(std::find(t.begin(), t.end(), std::string(c.marker)), t.end());
  }
}

TEST_F(LineBreakTest, NegativeFirstToleranceSkipsTheFirstPass) {
  int_par(first_pass_tolerance) = -1;
  int_par(trace_line_breaking) = 1;
  breakpar("111 222 333 444");
  EXPECT_EQ(texts(), (Texts{"111 222 333", "444"}));
  EXPECT_TRUE(secondpass);
  for (const std::string& s : tracelines()) EXPECT_EQ(s.find("pass"), std::string::npos) << s;
}

TEST_F(LineBreakTest, OverfullWhenNothingFits) {
  dimen_par(line_width) = pt(20);
  int_par(trace_line_breaking) = 1;
  breakpar("111111");
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].text, "111111");
  EXPECT_EQ(l[0].width, pt(20));
  // Only the final pass's artificial break is left: no badness, no demerits.
  EXPECT_EQ(tracelines(), (Texts{"@first pass", "@second pass",
                                 "@\\endpar from @@0 badness=* penalty=-10000 demerits=*",
                                 "@@1: line 1.3- total=0 -> @@0"}));
}

// ---- Tracing ----

TEST_F(LineBreakTest, TraceShowsFeasibleBreaksAndThePath) {
  dimen_par(line_width) = pt(61.5);
  dimen_par(final_pass_stretch) = pt(1);
  int_par(trace_line_breaking) = 1;
  breakpar("111 222 333 444");
  // Badness 126 is very loose (class 0): (10 + 126)^2 = 18496; the last line is decent.
  EXPECT_EQ(tracelines(), (Texts{"@first pass", "@second pass",
                                 "@ from @@0 badness=126 penalty=0 demerits=18496",
                                 "@@1: line 1.0 total=18496 -> @@0",
                                 "@\\endpar from @@1 badness=0 penalty=-10000 demerits=100",
                                 "@@2: line 2.2- total=18596 -> @@1"}));
  // Each position is preceded by the list up to it, once.
  const std::string log = transcript();
  EXPECT_NE(log.find("111 222 333 \n@ from"), std::string::npos) << log;
  EXPECT_NE(log.find("444 \n@\\endpar"), std::string::npos) << log;
  EXPECT_EQ(history, run_warned);  // the trace went to the transcript only
}

TEST_F(LineBreakTest, TotalsStartAfreshAfterEachBreak) {
  // On 54pt each three-word line shrinks 1pt of its 2pt (badness 12): the glue at the
  // first break belongs to neither line.
  dimen_par(line_width) = pt(54);
  int_par(trace_line_breaking) = 1;
  breakpar("111 222 333 444 555 666 777");
  EXPECT_EQ(texts(), (Texts{"111 222 333", "444 555 666", "777"}));
  const auto t = tracelines();
  EXPECT_NE(std::find(t.begin(), t.end(), "@ from @@0 badness=12 penalty=0 demerits=484"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "@ from @@1 badness=12 penalty=0 demerits=484"), t.end());
}

// ---- Looseness ----

TEST_F(LineBreakTest, LoosenessChangesTheLineCountWhenPossible) {
  struct Case {
    int words, looseness;
    size_t lines;
  } cases[] = {
      {6, 0, 2}, {6, 1, 3}, {6, -1, 2},  // one line cannot hold six words
      {8, 0, 3}, {8, -1, 2}, {8, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.words << " words, looseness " << c.looseness);
    restart();
    space = spec(pt(5), pt(10), pt(7));  // two words a line: badness 800; four: 86
    int_par(first_pass_tolerance) = int_par(second_pass_tolerance) = 1000;
    int_par(paragraph_looseness) = c.looseness;
    std::string text = "111";
    for (int k = 1; k < c.words; ++k) text += " 111";
    breakpar(text);
    EXPECT_EQ(lines().size(), c.lines);
    EXPECT_EQ(curlist.prev_graf, static_cast<int>(c.lines));
  }
}

TEST_F(LineBreakTest, LoosenessMinusOneTakesTheTightLines) {
  space = spec(pt(5), pt(10), pt(7));
  int_par(first_pass_tolerance) = int_par(second_pass_tolerance) = 1000;
  int_par(paragraph_looseness) = -1;
  breakpar("111 222 333 444 555 666 777 888");
  EXPECT_EQ(texts(), (Texts{"111 222 333 444", "555 666 777 888"}));
  EXPECT_EQ(lines()[0].sign, shrinking);
}

// ---- Paragraph shape and hanging indentation ----

TEST_F(LineBreakTest, ParagraphShapeUsesItsLastLineBeyondItsEnd) {
  const pointer shape = getnode(7);
  info(shape) = 3;
  intval(shape + 1) = 0;        intval(shape + 2) = pt(55);
  intval(shape + 3) = pt(5);    intval(shape + 4) = pt(35);
  intval(shape + 5) = pt(10);   intval(shape + 6) = pt(35);
  equiv(par_shape_loc) = shape;
  breakpar("111 222 333 444 555 666 777 888 999 000 111");
  EXPECT_EQ(texts(), (Texts{"111 222 333", "444 555", "666 777", "888 999", "000 111"}));
  const scaled widths[] = {pt(55), pt(35), pt(35), pt(35), pt(35)};
  const scaled shifts[] = {0, pt(5), pt(10), pt(10), pt(10)};
  const auto l = lines();
  for (size_t k = 0; k < l.size(); ++k) {
    EXPECT_EQ(l[k].width, widths[k]) << k;
    EXPECT_EQ(l[k].shift, shifts[k]) << k;
  }
}

TEST_F(LineBreakTest, HangingIndentation) {
  struct Case {
    scaled indent;
    int after;
    Texts texts;
    scaled widths[4], shifts[4];
  } cases[] = {
      // After two lines, 20pt narrower: on the left for a positive indentation ...
      {pt(20), 2, {"111 222 333", "111 222 333", "111 222", "111 222"},
       {pt(55), pt(55), pt(35), pt(35)}, {0, 0, pt(20), pt(20)}},
      // ... on the right for a negative one.
      {pt(-20), 2, {"111 222 333", "111 222 333", "111 222", "111 222"},
       {pt(55), pt(55), pt(35), pt(35)}, {0, 0, 0, 0}},
      // A negative line count narrows the first lines instead.
      {pt(20), -2, {"111 222", "111 222", "111 222 333", "111 222 333"},
       {pt(35), pt(35), pt(55), pt(55)}, {pt(20), pt(20), 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.indent / 65536 << "pt after " << c.after);
    restart();
    dimen_par(hanging_indentation) = c.indent;
    int_par(hanging_after_lines) = c.after;
    std::string text;
    for (const std::string& t : c.texts) text += (text.empty() ? "" : " ") + t;
    breakpar(text);
    EXPECT_EQ(texts(), c.texts);
    const auto l = lines();
    for (size_t k = 0; k < l.size() && k < 4; ++k) {
      EXPECT_EQ(l[k].width, c.widths[k]) << k;
      EXPECT_EQ(l[k].shift, c.shifts[k]) << k;
    }
  }
}

// ---- Demerits that change the choice ----

// 25 25|5 5 15 10|10 5 on 55pt with 5pt plus 3pt minus 2pt glue: breaking at both
// discretionaries costs 100 + 729 + 100, two hyphenated lines running; the other way
// (a tight second line, badness 57) costs 100 + 4489 + 100.
TEST_F(LineBreakTest, ConsecutiveHyphensAndIncompatibleFitness) {
  struct Case {
    const char* name;
    int param;
    int32_t value;
    const char* text;
    Texts expected;
  } cases[] = {
      {"hyphens free", consecutive_hyphen_demerits, 0, "11111 11111|1 1 111 11|11 1",
       {"11111 11111-", "1 1 111 11-", "11 1"}},
      {"hyphens costly", consecutive_hyphen_demerits, 10000, "11111 11111|1 1 111 11|11 1",
       {"11111 11111-", "1 1 111 11-11", "1"}},
      {"hyphens near 2^31", consecutive_hyphen_demerits, max_integer, "11111 11111|1 1 111 11|11 1",
       {"11111 11111-", "1 1 111 11-11", "1"}},
      // 20 10 5 | 15 15 5 5 on 50pt: a loose line then a tight one costs 8978 plus the
      // incompatibility; three lines, two of them loose, cost 9078.
      {"fitness free", incompatible_fitness_demerits, 0, "1111 11 1 111 111 1 1",
       {"1111 11 1", "111 111 1 1"}},
      {"fitness costly", incompatible_fitness_demerits, 10000, "1111 11 1 111 111 1 1",
       {"1111 11 1", "111 111 1", "1"}},
      {"fitness near 2^31", incompatible_fitness_demerits, max_integer, "1111 11 1 111 111 1 1",
       {"1111 11 1", "111 111 1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    space = spec(pt(5), pt(3), pt(2));
    int_par(first_pass_tolerance) = int_par(second_pass_tolerance) = 1000;
    int_par(hyphen_break_penalty) = 10000;  // for non-empty pre-break texts only
    if (c.param == incompatible_fitness_demerits) dimen_par(line_width) = pt(50);
    int_par(c.param) = c.value;
    breakpar(c.text);
    EXPECT_EQ(texts(), c.expected);
  }
}

// The last line's own hyphen demerits: on 51pt, breaking at the discretionary gives a line
// of badness 0 (stretch 1pt of 6pt) and a last line, 100 + 100 = 200 plus the last-line
// hyphen demerits; breaking after the next digits shrinks 4pt of 6pt (badness 30), 40^2 +
// 100 = 1700. So 1499 keeps the hyphen and 1501 does not; the consecutive-hyphen demerits
// never apply, since no two hyphenated lines follow each other.
TEST_F(LineBreakTest, LastLineHyphenDemeritsAreTheirOwn) {
  struct Case {
    int32_t last, consecutive;
    Texts expected;
  } cases[] = {
      {0, 0, {"11 111 111-", "1 11"}},
      {1499, 0, {"11 111 111-", "1 11"}},
      {1501, 0, {"11 111 111-1", "11"}},
      {0, 100000, {"11 111 111-", "1 11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + "/" + std::to_string(c.consecutive));
    restart();
    space = spec(pt(5), pt(3), pt(3));
    dimen_par(line_width) = pt(51);
    int_par(last_line_hyphen_demerits) = c.last;
    int_par(consecutive_hyphen_demerits) = c.consecutive;
    breakpar("11 111 111|1 11");
    EXPECT_EQ(texts(), c.expected);
  }
}

TEST_F(LineBreakTest, HugeLinePenaltyPrefersFewerLines) {
  // Every line costs 10^8 when per_line_penalty + badness reaches 10000.
  space = spec(pt(5), pt(10), pt(7));
  int_par(first_pass_tolerance) = int_par(second_pass_tolerance) = 1000;
  int_par(per_line_penalty) = max_integer;
  breakpar("111 222 333 444 555 666 777 888");
  EXPECT_EQ(texts(), (Texts{"111 222 333 444", "555 666 777 888"}));
}

// ---- Last-line fit ----

// The first line, 55pt on 58pt, stretches 3pt of its 6pt; the last, 35pt, has 3pt of
// finite stretch and 23pt to fill.
TEST_F(LineBreakTest, LastLineFit) {
  struct Case {
    int fit;
    int order;
    double set;
  } cases[] = {
      {0, fil, 23.0},        // the fill glue does the work
      {500, normal, 0.25},   // half the first line's ratio
      {1000, normal, 0.5},   // the same ratio as the first line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fit);
    restart();
    dimen_par(line_width) = pt(58);
    int_par(final_line_fit) = c.fit;
    int_par(trace_line_breaking) = 1;
    breakpar("111 222 333 444 555");
    if (c.fit == 1000) {
      // Each active node carries the line's shortfall and the glue that made it up;
      // the last line is set as tightly as the first: badness 12 each, 484 demerits.
      const auto t = tracelines();
      EXPECT_NE(std::find(t.begin(), t.end(), "@@1: line 1.2 total=484 short=3.0 glue=6.0 -> @@0"),
                t.end());
      EXPECT_NE(std::find(t.begin(), t.end(),
                          "@@2: line 2.2- total=968 short=23.0 last-glue=1.5 -> @@1"),
                t.end());
    }
    const auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_DOUBLE_EQ(l[0].set, 0.5);
    EXPECT_EQ(l[1].text, "444 555");
    EXPECT_EQ(l[1].sign, stretching);
    EXPECT_EQ(l[1].order, c.order);
    EXPECT_DOUBLE_EQ(l[1].set, c.set);
  }
}

// ---- Between the lines ----

TEST_F(LineBreakTest, ClubWidowAndInterLinePenalties) {
  const std::string text = "111 222 333 111 222 333 111 222 333 111 222 333";
  struct Case {
    const char* name;
    bool display;
    bool arrays;
    std::vector<int> expected;
  } cases[] = {
      {"parameters", false, false, {250, 100, 250}},
      {"before a display", true, false, {250, 100, 107}},
      // Arrays: inter-line {7, 8}, club {1000}, widow {20, 30}; the last entry repeats.
      {"arrays", false, true, {1037, 1038, 1028}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    int_par(between_lines_penalty) = 100;
    int_par(club_line_penalty) = 150;
    int_par(widow_line_penalty) = 150;
    int_par(display_widow_line_penalty) = 7;
    if (c.arrays) {
      equiv(inter_line_penalties_loc) = penaltyarray({7, 8});
      equiv(club_penalties_loc) = penaltyarray({1000});
      equiv(widow_penalties_loc) = penaltyarray({20, 30});
    }
    breakpar(text, c.display);
    EXPECT_EQ(lines().size(), 4u);
    EXPECT_EQ(penalties(), c.expected);
  }
}

TEST_F(LineBreakTest, LinesNumberOnAfterADisplay) {
  // The part after a display: lines 3 and 4 of the paragraph, both past the hanging
  // indentation's first two; the club penalty follows this part's first line.
  dimen_par(hanging_indentation) = pt(20);
  int_par(hanging_after_lines) = 2;
  int_par(club_line_penalty) = 150;
  curlist.prev_graf = 2;
  breakpar("111 222 333 444");
  EXPECT_EQ(texts(), (Texts{"111 222", "333 444"}));
  EXPECT_EQ(lines()[0].shift, pt(20));
  EXPECT_EQ(penalties(), (std::vector<int>{150}));
  EXPECT_EQ(curlist.prev_graf, 4);
}

// ---- What happens at a break ----

TEST_F(LineBreakTest, DiscretionaryBreakExchangesItsTexts) {
  int_par(hyphenated_page_break_penalty) = 50;
  int_par(explicit_hyphen_break_penalty) = 10000;  // for empty pre-break texts only
  // Only lines of badness 0 are feasible, so the line after the break must measure
  // exactly: its post-break text in, the unbroken text out.
  int_par(first_pass_tolerance) = int_par(second_pass_tolerance) = 0;
  begin("111 222 33");
  const pointer d = newdisc();
  pre_break(d) = chr('4');
  post_break(d) = chr('5');
  replace_count(d) = 1;
  append(d);
  add("677 888 999 111");  // "6" is the unbroken text
  linebreak(false);
  // Unbroken, the first line would be 65pt; broken, it is exactly 55pt, and so is the next.
  EXPECT_EQ(texts(), (Texts{"111 222 33-4", "577 888 999", "111"}));
  EXPECT_EQ(penalties(), (std::vector<int>{50}));
}

TEST_F(LineBreakTest, TiedDemeritsGoToTheLaterBreak) {
  begin("111 222 333");
  append(newpenalty(0));
  append(newpenalty(0));  // a break here costs exactly what one a node earlier does
  add(" 444");
  linebreak(false);
  ASSERT_EQ(lines().size(), 2u);
  int kept = 0;
  for (pointer q = list_ptr(boxes()[0]); q != null; q = link(q))
    if (!is_char_node(q) && type(q) == penalty_node) ++kept;
  EXPECT_EQ(kept, 2);
}

TEST_F(LineBreakTest, DiscardableNodesAfterABreakAreRemoved) {
  begin("111 222 333 ");
  append(newpenalty(0));
  append(newglue(space));
  const pointer k = newkern(pt(2));
  subtype(k) = explicit_kern;
  append(k);
  add("444");
  linebreak(false);
  ASSERT_EQ(lines().size(), 2u);
  const pointer first = list_ptr(boxes()[1]);
  ASSERT_TRUE(is_char_node(first));  // glue, penalty, glue and kern gone
  EXPECT_EQ(character(first), '4');
}

TEST_F(LineBreakTest, FontKernAfterABreakStays) {
  begin("111 222 333 ");
  append(newkern(pt(1)));  // a kern from the font: not discardable
  add("444");
  linebreak(false);
  ASSERT_EQ(lines().size(), 2u);
  const pointer first = list_ptr(boxes()[1]);
  ASSERT_FALSE(is_char_node(first));
  EXPECT_EQ(type(first), kern_node);
}

TEST_F(LineBreakTest, ForcedBreakEndsAShortLine) {
  begin("111");
  append(newpenalty(-12000));  // beyond -10000: a forced break all the same
  add(" 222 333 444");
  linebreak(false);
  EXPECT_EQ(texts(), (Texts{"111", "222 333 444"}));
}

TEST_F(LineBreakTest, AdjustmentMaterialFollowsItsLine) {
  begin("111 222 333");
  const pointer a = getnode(small_node_size);
  type(a) = adjust_node;
  subtype(a) = 0;
  const pointer r = newrule();
  adjust_ptr(a) = r;
  append(a);
  add(" 444");
  linebreak(false);
  EXPECT_EQ(link(boxes()[0]), r);  // the rule comes right after the first line
  EXPECT_EQ(texts(), (Texts{"111 222 333", "444"}));
}

TEST_F(LineBreakTest, InfiniteShrinkIsReportedOnceAndMadeFinite) {
  space = spec(pt(5), pt(3), pt(1));
  shrink_order(space) = fil;
  breakpar("111 222 333 444 555 666");
  const std::string log = transcript();
  const std::string msg = "Glue in this paragraph can shrink without limit"s;
  const size_t at = log.find(msg);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(msg, at + 1), std::string::npos);
  EXPECT_EQ(history, run_errors);
  // With finite shrink each line holds three words, as with ordinary glue.
  EXPECT_EQ(texts(), (Texts{"111 222 333", "444 555 666"}));
}

TEST_F(LineBreakTest, NodeThatCannotBeInAParagraphIsAnInternalError) {
  begin("111 ");
  const pointer u = newnullbox();
  type(u) = unset_node;
  append(u);
  add(" 222");
  termout = stderr;
  selector = sel_terminal;
  EXPECT_EXIT(linebreak(false), ::testing::ExitedWithCode(1), "paragraph node"s);
}

// ---- Directions across line ends ----

TEST_F(LineBreakTest, OpenDirectionsAreClosedAndReopenedAtLineEnds) {
  int_par(bidi_state) = 1;
  struct Case {
    const char* name;
    bool closed;  // the right-to-left run ends inside the paragraph
    Texts expected;
  } cases[] = {
      {"closed in the second line", true, {"111 [10]222 333[11]", "[10]444[11] 555"}},
      {"left open", false, {"111 [10]222 333[11]", "[10]444 555[11]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    int_par(bidi_state) = 1;
    begin("111 ");
    append(newmath(0, 10));  // a right-to-left run begins
    add("222 333 444");
    if (c.closed) append(newmath(0, 11));
    add(" 555");
    linebreak(false);
    EXPECT_EQ(texts(), c.expected);
    // What is still open is left for the next part of the paragraph.
    if (c.closed) {
      EXPECT_EQ(curlist.ext_aux, null);
    } else {
      ASSERT_NE(curlist.ext_aux, null);
      EXPECT_EQ(info(curlist.ext_aux), 11);
      EXPECT_EQ(link(curlist.ext_aux), null);
      flushlist(curlist.ext_aux);
    }
  }
}

// ---- Memory ----

TEST_F(LineBreakTest, BreakerLeavesNothingBehind) {
  struct Case {
    const char* name;
    int looseness, fit, tolerance;
  } cases[] = {
      {"plain", 0, 0, 100}, {"looser", 1, 0, 1000}, {"last-line fit", 0, 1000, 100},
      {"emergency", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    space = spec(pt(5), pt(10), pt(7));
    dimen_par(line_width) = pt(58);
    int_par(paragraph_looseness) = c.looseness;
    int_par(final_line_fit) = c.fit;
    int_par(first_pass_tolerance) = c.tolerance;
    int_par(second_pass_tolerance) = c.tolerance < 0 ? 0 : c.tolerance;
    dimen_par(final_pass_stretch) = pt(1);
    const int var = varused, dyn = dynused;
    begin("111 222|333 444 555 66|6 777 888 999");
    linebreak(false);
    EXPECT_GE(lines().size(), 2u);
    flushnodelist(link(contribution_head()));
    link(contribution_head()) = null;
    EXPECT_EQ(varused, var);
    EXPECT_EQ(dynused, dyn);
  }
}

}  // namespace
