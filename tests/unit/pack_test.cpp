// Packaging: natural and specified sizes, the glue setting by order, the badness reports at
// their limits, material moved out of hboxes, vbox depth limits and baseline glue. The
// characters are those of the xrtext fixture font: '0' is 5pt wide, 'g' 5pt wide and 1.9pt
// deep, '(' 7.5pt high and 2.5pt deep.
#include <gtest/gtest.h>
#include <string>
#include "memory/arith.h"
#include "memory_fixture.h"
#include "input/inputstack.h"
#include "typeset/pack.h"
#include "control/nest.h"
#include "typeset/pagebuilder.h"
#include "typeset/bidi.h"
#include "textfont_fixture.h"

namespace {

using namespace xryl;

// One point in scaled units. Fractions are written as 15 * pt / 2 so that the multiplication comes
// first and the integer division loses nothing.
constexpr scaled pt = unity;

// Each test starts with fresh node memory, quiet badness limits and a log of its own. The packer's
// messages go to that log alone, so report() shows what was said while the box nodes show what was
// built. Tests change the globals set here freely, because SetUp puts them back before the next
// one.
struct Pack : memtest::MemFixture {
  std::FILE* log = nullptr;
  int f = null_font;  // xrtext
  void SetUp() override {
    start(20000);
    log = std::tmpfile();
    logfile = log;
    selector = sel_log;
    fileoffset = 0;
    history = run_clean;
    interaction = scrollmode;
    // High enough to silence mild badness; a test that wants a report lowers the limit itself.
    int_par(hbox_badness_limit) = 1000;
    int_par(vbox_badness_limit) = 1000;
    int_par(bidi_state) = 0;
    // With no tail, hpack leaves marks and adjustments inside the box.
    adjusttail = null;
    packbeginline = 0;
    line = 7;
    textfont::resetfonts();
    f = textfont::loadtextfont();
    ASSERT_NE(f, null_font);
  }
  void TearDown() override {
    std::fclose(log);
    logfile = nullptr;
    MemFixture::TearDown();
  }
  // Rewinds and reads from the start, so the result holds everything logged since SetUp and not
  // just the latest message.
  std::string report() {
    std::fflush(log);
    std::rewind(log);
    std::string s;
    for (int c; (c = std::getc(log)) != EOF;) s += char(c);
    return s;
  }
  pointer chr(int c) {
    pointer p = getavail();
    font(p) = quarterword(f);
    character(p) = quarterword(c);
    return p;
  }
  // The spec is copied from zero_glue_spec so that the shared one is never altered. newglue takes
  // its own reference, and dropping ours leaves the node as the sole owner.
  pointer glue(scaled w, scaled st, int so, scaled sh, int sho = normal) {
    pointer s = newspec(zero_glue_spec);
    width(s) = w;
    stretch(s) = st;
    stretch_order(s) = quarterword(so);
    shrink(s) = sh;
    shrink_order(s) = quarterword(sho);
    pointer g = newglue(s);
    deleteglueref(s);
    return g;
  }
  // Links the nodes into a list and returns its head.
  pointer list(std::initializer_list<pointer> nodes) {
    // The last node's link is not written here, so it must already be null.
    pointer head = null, last = null;
    for (pointer p : nodes) {
      if (last == null) head = p; else link(last) = p;
      last = p;
    }
    return head;
  }
};

TEST_F(Pack, NaturalSizeMeasuresEveryKind) {
  pointer rule = newrule();
  width(rule) = 1 * pt;
  height(rule) = 9 * pt;
  depth(rule) = 0;
  pointer inner = newnullbox();
  width(inner) = 2 * pt;
  height(inner) = 3 * pt;
  depth(inner) = 1 * pt;
  shift_amount(inner) = 4 * pt;  // lowered: depth 5pt, height -1pt
  // A size of 0 with additional asks for the natural width, so the glue is neither stretched nor
  // shrunk.
  pointer b = hpack(list({chr('0'), glue(3 * pt, 1 * pt, normal, 1 * pt), chr('g'),
                          newkern(-1 * pt), rule, inner, newpenalty(0)}),
                    0, additional);
  EXPECT_EQ(width(b), (5 + 3 + 5 - 1 + 1 + 2) * pt);
  // The rule is the tallest item; the depth below comes from the lowered box, 1pt + 4pt, which
  // beats the 1.9pt of 'g'.
  EXPECT_EQ(height(b), 9 * pt);
  EXPECT_EQ(depth(b), 5 * pt);
  EXPECT_EQ(glue_sign(b), normal);
  EXPECT_EQ(glue_set(b), 0.0);
  EXPECT_EQ(lastbadness, 0);
  EXPECT_EQ(report(), "");
  // Characters alone: the tallest and the deepest decide.
  pointer c = hpack(list({chr('g'), chr('('), chr('0')}), 0, additional);
  EXPECT_EQ(height(c), 15 * pt / 2);
  EXPECT_EQ(depth(c), 5 * pt / 2);
}

TEST_F(Pack, SubstitutedCharactersAreMeasuredByTheirBase) {
  // Code 200 is no character of the font; it stands for '(' under a hyphen accent.
  subrylenabledp = true;
  // Equal limits make 200 the one code that may be substituted.
  int_par(substitution_min_code) = 200;
  int_par(substitution_max_code) = 200;
  // The accent is packed in the high byte and the base character in the low one.
  equiv(char_sub_code_base + 200) = 256 * '-' + '(';
  // A ligature node takes the same substitution as a plain character, so the width of '(' is
  // expected twice.
  pointer l = newligature(quarterword(f), 200, null);
  pointer b = hpack(list({chr(200), chr('0'), l}), 0, additional);
  EXPECT_EQ(width(b), 2 * textfont::wd(f, '(') + 5 * pt);
  EXPECT_EQ(height(b), 15 * pt / 2);
  EXPECT_EQ(depth(b), 5 * pt / 2);
  EXPECT_EQ(report(), "");  // a usable substitution is not reported
}

TEST_F(Pack, StretchUsesTheHighestOrderPresent) {
  for (int o = normal; o <= filll; ++o) {
    SCOPED_TRACE(o);
    // The 1pt of normal stretch is there in every round, to show that it counts only when nothing
    // of a higher order is present.
    pointer p = list({chr('0'), glue(0, 1 * pt, normal, 0), glue(0, 2 * pt, o, 0)});
    pointer b = hpack(p, 20 * pt, exactly);  // 15pt to fill
    EXPECT_EQ(glue_sign(b), stretching);
    EXPECT_EQ(glue_order(b), o);
    // For the normal order both glues add up, 15pt / (1pt + 2pt) = 5; for a higher one the 2pt
    // works alone, 15pt / 2pt = 7.5.
    EXPECT_DOUBLE_EQ(glue_set(b), o == normal ? 5.0 : 7.5);
    // Infinite glue does the work: no badness, no report.
    if (o != normal) {
      EXPECT_EQ(lastbadness, 0);
    }
  }
}

TEST_F(Pack, ShrinkSetsTheRatioAndBadness) {
  // Natural width 5pt + 4pt = 9pt, so 2pt must go out of 4pt of shrink: ratio 0.5.
  pointer b = hpack(list({chr('0'), glue(4 * pt, 0, normal, 4 * pt)}), 7 * pt, exactly);
  EXPECT_EQ(glue_sign(b), shrinking);
  EXPECT_DOUBLE_EQ(glue_set(b), 0.5);
  EXPECT_EQ(lastbadness, badness(2 * pt, 4 * pt));
  // Here 8pt must go out of 4 fil, and the ratio may pass 1. The local f hides the fixture's font,
  // but chr still reads the member.
  pointer f = hpack(list({chr('0'), glue(4 * pt, 0, normal, 4 * pt, fil)}), 1 * pt, exactly);
  EXPECT_EQ(glue_order(f), fil);
  EXPECT_DOUBLE_EQ(glue_set(f), 2.0);  // infinite shrink is never overfull
  EXPECT_EQ(lastbadness, 0);
}

TEST_F(Pack, UnderfullAboveOneHundredLooseAtOrBelow) {
  // One below 100, so that a badness of exactly 100 is reported too and its wording can be
  // checked.
  int_par(hbox_badness_limit) = 99;
  // t = s gives badness 100 exactly; find the smallest t giving 101.
  scaled s = 10 * pt, t = s;
  while (badness(t, s) <= 100) ++t;
  ASSERT_EQ(badness(t, s), 101);
  // The character fills 5pt and the glue has no natural width, so the amount to stretch is exactly
  // s, and t in the next box.
  hpack(list({chr('0'), glue(0, s, normal, 0)}), 5 * pt + s, exactly);
  EXPECT_EQ(lastbadness, 100);
  hpack(list({chr('0'), glue(0, s, normal, 0)}), 5 * pt + t, exactly);
  EXPECT_EQ(lastbadness, 101);
  std::string r = report();
  EXPECT_NE(r.find("Loose hbox, badness 100, detected at line 7\n"), std::string::npos) << r;
  EXPECT_NE(r.find("Underfull hbox, badness 101, detected at line 7\n"), std::string::npos) << r;
}

TEST_F(Pack, OverfullAtTheToleranceAndTheRule) {
  struct Case {
    int limit;
    scaled tolerance, mark;
    bool reported, rule;
  } cases[] = {
      {100, 6554, 5 * pt, false, false},  // 0.1pt too wide is within 0.1pt
      {99, 6554, 5 * pt, true, false},    // reported for the limit, but no rule
      {100, 0, 5 * pt, true, true},
      {100, 0, 0, true, false},           // no mark width, no rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::fflush(log);
    int_par(hbox_badness_limit) = c.limit;
    dimen_par(hbox_overfull_tolerance) = c.tolerance;
    dimen_par(overfull_mark_width) = c.mark;
    // Comparing the log position before and after shows whether this case wrote anything, without
    // reading the file in between.
    long before = std::ftell(log);
    pointer g = glue(1 * pt, 0, normal, 1 * pt);
    pointer b = hpack(list({chr('0'), g}), 5 * pt - 6554, exactly);
    EXPECT_EQ(lastbadness, 1000000);
    EXPECT_EQ(glue_set(b), 1.0);  // shrunk by its whole shrink, never further
    EXPECT_EQ(std::ftell(log) != before, c.reported);
    // The overfull rule is appended behind the last node, which is the glue.
    pointer r = link(g);
    EXPECT_EQ(r != null, c.rule);
    if (r != null) {
      EXPECT_EQ(type(r), rule_node);
      EXPECT_EQ(width(r), c.mark);
      // A running height lets the rule take its height from the box around it.
      EXPECT_TRUE(is_running(height(r)));
    }
  }
  EXPECT_NE(report().find("Overfull hbox, too wide by 0.1pt, detected at line 7\n"),
            std::string::npos);
}

TEST_F(Pack, EmptyListsAreNeverReported) {
  // Badness is never negative, so with -1 any box that is judged at all would be reported.
  int_par(hbox_badness_limit) = -1;
  int_par(vbox_badness_limit) = -1;
  hpack(null, 10 * pt, exactly);
  hpack(null, -10 * pt, exactly);
  vpack(null, 10 * pt, exactly);
  EXPECT_EQ(lastbadness, 0);
  EXPECT_EQ(report(), "");
}

TEST_F(Pack, ReportContextNamesParagraphAlignmentOrOutput) {
  int_par(hbox_badness_limit) = -1;
  // A positive value is the paragraph's first line; the negative one below stands for an alignment
  // and is printed without its sign.
  packbeginline = 3;
  // The glue stretches by its full 1pt, badness 100, so each of the three boxes is reported.
  hpack(list({chr('0'), glue(0, 1 * pt, normal, 0)}), 6 * pt, exactly);
  packbeginline = -4;
  hpack(list({chr('0'), glue(0, 1 * pt, normal, 0)}), 6 * pt, exactly);
  packbeginline = 0;
  outputactive = true;
  hpack(list({chr('0'), glue(0, 1 * pt, normal, 0)}), 6 * pt, exactly);
  // Reset by hand, since this global is not among those SetUp restores itself.
  outputactive = false;
  std::string r = report();
  EXPECT_NE(r.find(", in the paragraph at lines 3--7\n"), std::string::npos) << r;
  EXPECT_NE(r.find(", in the alignment at lines 4--7\n"), std::string::npos) << r;
  EXPECT_NE(r.find(", met while the output routine was active\n"), std::string::npos) << r;
}

TEST_F(Pack, AdjustmentsMarksAndInsertionsMoveOut) {
  pointer adj = getnode(small_node_size);
  type(adj) = adjust_node;
  subtype(adj) = 0;
  pointer k1 = newkern(1), k2 = newkern(2);
  link(k1) = k2;
  adjust_ptr(adj) = k1;
  pointer mark = getnode(small_node_size);
  type(mark) = mark_node;
  subtype(mark) = 0;
  mark_ptr(mark) = null;
  mark_class(mark) = 0;
  pointer a = chr('0'), g = chr('g');
  // The tail starts at the list head, whose link must be null; hpack then appends what it takes
  // out and moves the tail along.
  adjusttail = adjustment_head();
  link(adjustment_head()) = null;
  pointer b = hpack(list({a, adj, mark, g}), 0, additional);
  EXPECT_EQ(list_ptr(b), a);
  EXPECT_EQ(link(a), g);
  EXPECT_EQ(link(g), null);
  // The adjustment gives up its contents, k1 and k2, while the mark moves as a whole node, all in
  // their original order.
  EXPECT_EQ(link(adjustment_head()), k1);
  EXPECT_EQ(link(k2), mark);
  EXPECT_EQ(adjusttail, mark);
  EXPECT_EQ(link(mark), null);
  // Without a tail they stay and take no room.
  adjusttail = null;
  pointer m2 = getnode(small_node_size);
  type(m2) = mark_node;
  subtype(m2) = 0;
  pointer c = chr('0');
  pointer b2 = hpack(list({m2, c}), 0, additional);
  EXPECT_EQ(list_ptr(b2), m2);
  EXPECT_EQ(width(b2), 5 * pt);
}

// The limit is 1pt and the last box is 4pt deep, so the remaining 3pt is added to the height,
// which is the final 3 in the sum.
TEST_F(Pack, VboxDepthLimitMovesTheRestIntoTheHeight) {
  pointer top = newnullbox();
  height(top) = 8 * pt;
  depth(top) = 2 * pt;
  width(top) = 3 * pt;
  pointer bottom = newnullbox();
  height(bottom) = 5 * pt;
  depth(bottom) = 4 * pt;
  shift_amount(bottom) = 1 * pt;
  width(bottom) = 3 * pt;
  pointer b = vpackage(list({top, glue(1 * pt, 0, normal, 0), bottom}), 0, additional, 1 * pt);
  // The bottom box is 3pt wide and shifted by 1pt, so it reaches 4pt.
  EXPECT_EQ(width(b), 4 * pt);
  EXPECT_EQ(height(b), (8 + 2 + 1 + 5 + 3) * pt);
  EXPECT_EQ(depth(b), 1 * pt);
}

TEST_F(Pack, BaselineGlueOrLineGlueWhenTooClose) {
  pointer spec = newspec(zero_glue_spec);
  width(spec) = 12 * pt;
  glue_par(baseline_distance_glue) = spec;
  dimen_par(min_baseline_clearance) = 1 * pt;
  auto box = [](scaled h, scaled d) {
    pointer b = newnullbox();
    height(b) = h;
    depth(b) = d;
    return b;
  };
  // appendtovlist works at the current list's tail, so the tail is pointed at an empty
  // contribution list first.
  tail() = contribution_head();
  link(tail()) = null;
  // This value marks that there is no previous line to measure a baseline distance from.
  prev_depth() = depth_ignored;
  pointer b1 = box(7 * pt, 2 * pt);
  appendtovlist(b1);
  EXPECT_EQ(link(contribution_head()), b1);  // no glue before the first
  // The depth is kept for the next call, where it is subtracted from the 12pt baseline distance.
  EXPECT_EQ(prev_depth(), 2 * pt);
  pointer b2 = box(8 * pt, 3 * pt);
  appendtovlist(b2);
  pointer g = link(b1);
  ASSERT_EQ(type(g), glue_node);
  EXPECT_EQ(width(glue_ptr(g)), 2 * pt);  // 12 - 2 - 8
  EXPECT_EQ(link(g), b2);
  pointer b3 = box(9 * pt, 0);  // 12 - 3 - 9 = 0 < 1pt: the line glue
  appendtovlist(b3);
  pointer g2 = link(b2);
  ASSERT_EQ(type(g2), glue_node);
  // The line glue shares the parameter's spec, so the pointers themselves are equal; the baseline
  // glue above carries a computed width instead.
  EXPECT_EQ(glue_ptr(g2), glue_par(interline_glue));
  EXPECT_EQ(tail(), b3);
}

TEST_F(Pack, UnbalancedDirectionMarkersAreMendedAndReported) {
  // Turns on the marker checks that SetUp switches off for the other tests.
  int_par(bidi_state) = 1;
  pointer begin = newmath(0, 4);  // a begin marker of class 1
  pointer b = hpack(list({begin, chr('0')}), 0, additional);
  pointer q = list_ptr(b);
  while (link(q) != null) q = link(q);
  // hpack has put the missing end marker behind the last node; its subtype 7 closes the begin
  // marker of subtype 4.
  EXPECT_EQ(type(q), math_node);
  EXPECT_EQ(subtype(q), 7);
  pointer end = newmath(1 * pt, 3);  // an end marker nothing began
  pointer b2 = hpack(list({chr('0'), end}), 0, additional);
  // The unmatched end marker becomes a kern in place and keeps its width, so the box measures 5pt
  // + 1pt.
  EXPECT_EQ(type(end), kern_node);
  EXPECT_EQ(width(b2), 6 * pt);
  // No open marker may be left on the stack once packing is done, or it would upset the next box.
  EXPECT_EQ(LRptr, null);
  std::string r = report();
  EXPECT_NE(r.find("Unbalanced direction markers: 1 missing, 0 extra"), std::string::npos) << r;
  EXPECT_NE(r.find("Unbalanced direction markers: 0 missing, 1 extra"), std::string::npos) << r;
}

}  // namespace
