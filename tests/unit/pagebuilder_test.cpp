// The page builder on vertical lists made with the node constructors: the cheapest and the
// forced breaks, discards at the page top, kerns that wait, insertions whole, split and
// held, marks over several pages and classes, the splitter and its pruning, the tracing
// lines, the dead-cycle limit, and the saturating arithmetic of huge counts and penalties.
#include <gtest/gtest.h>
#include "testdirs.h"
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "control/showcmds.h"
#include "expand_fixture.h"
#include "frame/run.h"
#include "memory/arith.h"
#include "output/dvi.h"
#include "strings/display.h"
#include "files/transcript.h"
#include "typeset/pack.h"
#include "typeset/pagebuilder.h"
#include "control/nest.h"

namespace {

using namespace xryl;

constexpr scaled pt = unity;

struct Page : expand_test::ExpandFixture {
  void SetUp() override {
    ExpandFixture::SetUp();
    if (nestsize < 40) nestsize = 40;
    allocnest();
    initnest();
    link(contribution_head()) = null;
    for (pointer& m : curmark) m = null;
    initpagebuilder();
    dimen_par(page_height) = 30 * pt;
    dimen_par(page_max_depth) = 4 * pt;
    dimen_par(split_box_max_depth) = 4 * pt;
    int_par(dead_cycle_limit) = 25;
    int_par(vbox_badness_limit) = 10000;
    dimen_par(vbox_overfull_tolerance) = max_dimen;
    for (int n = 0; n < 256; ++n) box(n) = null;
    equiv(output_routine_loc) = tokens_brace();  // "{": box 255 stays for us to look at
  }
  static pointer& box(int n) { return equiv(box_base + n); }

  // A reference-counted token list holding one left brace.
  static pointer tokens_brace() {
    const pointer r = getavail();
    token_ref_count(r) = null;
    link(r) = getavail();
    info(link(r)) = 256 + '{';
    return r;
  }
  // A line of height h and depth d.
  static pointer line(scaled h, scaled d = 0) {
    const pointer b = newnullbox();
    height(b) = h;
    depth(b) = d;
    return b;
  }
  static pointer glue(scaled w, scaled st = 0, scaled sh = 0, int shorder = normal) {
    const pointer s = newspec(zero_glue_spec);
    width(s) = w;
    stretch(s) = st;
    shrink(s) = sh;
    shrink_order(s) = static_cast<quarterword>(shorder);
    const pointer g = newglue(s);
    deleteglueref(s);  // the node holds the only reference now
    return g;
  }
  // A mark of class c whose token list holds the character ch (0: empty list).
  static pointer mark(int ch, int c = 0) {
    const pointer m = getnode(small_node_size);
    type(m) = mark_node;
    subtype(m) = 0;
    mark_class(m) = c;
    const pointer r = getavail();
    token_ref_count(r) = null;
    if (ch != 0) {
      link(r) = getavail();
      info(link(r)) = 11 * 256 + ch;  // a letter
    }
    mark_ptr(m) = r;
    return m;
  }
  // An insertion of class n whose material is the list l.
  static pointer insertion(int n, pointer l, int32_t cost = 0) {
    const pointer p = getnode(ins_node_size);
    type(p) = ins_node;
    subtype(p) = static_cast<quarterword>(n);
    const pointer b = vpack(l, 0, additional);
    height(p) = height(b) + depth(b);
    list_ptr(b) = null;
    freenode(b, box_node_size);
    ins_ptr(p) = l;
    split_top_ptr(p) = zero_glue_spec;
    add_glue_ref(zero_glue_spec);
    depth(p) = 4 * pt;
    float_cost(p) = cost;
    return p;
  }
  // Links the nodes into one list and returns its head.
  static pointer chain(std::initializer_list<pointer> ps) {
    pointer h = null, t = null;
    for (pointer p : ps) {
      if (h == null) h = p; else link(t) = p;
      t = p;
    }
    return h;
  }
  // Appends nodes to the contribution list and runs the page builder.
  static void contribute(std::initializer_list<pointer> ps) {
    for (pointer p : ps) {
      link(contrib_tail()) = p;
      contrib_tail() = p;
    }
    buildpage();
  }
  // The output group's end: the routine's token list and group close, then the page
  // builder resumes. Box 255 is taken away first unless keep255.
  void end_output(bool keep255 = false) {
    ASSERT_TRUE(outputactive);
    if (!keep255) {
      flushnodelist(box(255));
      box(255) = null;
    }
    endtokenlist();
    unsave();
    outputactive = false;
    insertpenalties = 0;
    resumepagebuilder();
  }
  // The types and heights (in points) of a list, as "h10 g p".
  static std::string kinds(pointer p) {
    std::string s;
    for (; p != null; p = link(p)) {
      if (!s.empty()) s += ' ';
      switch (type(p)) {
        case hlist_node: case vlist_node: s += "b" + std::to_string(height(p) / pt); break;
        case glue_node: s += "g" + std::to_string(width(glue_ptr(p)) / pt); break;
        case kern_node: s += "k"; break;
        case penalty_node: s += "p" + std::to_string(penalty(p)); break;
        case mark_node: s += "m"; break;
        case ins_node: s += "i" + std::to_string(height(p) / pt); break;
        default: s += "?";
      }
    }
    return s;
  }
  // The character of a mark's token list; '0' when empty, '-' when null.
  static char markchar(pointer m) {
    if (m == null) return '-';
    if (link(m) == null) return '0';
    return static_cast<char>(info(link(m)) % 256);
  }
};

TEST_F(Page, CheapestBreakAndTracing) {
  int_par(trace_page_building) = 1;
  contribute({line(10 * pt), newpenalty(0), line(10 * pt), newpenalty(50), line(10 * pt),
              newpenalty(0), line(10 * pt), newpenalty(0)});
  // The fourth line overfills the page: the break at the third penalty (cost 0) fires.
  ASSERT_TRUE(outputactive);
  ASSERT_NE(box(255), null);
  EXPECT_EQ(kinds(list_ptr(box(255))), "g0 b10 p0 b10 p50 b10");
  EXPECT_EQ(height(box(255)), 30 * pt);
  EXPECT_EQ(int_par(output_break_penalty), 0);
  EXPECT_EQ(kinds(link(contribution_head())), "p10000 b10 p0");
  // Each breakpoint's line; a later break of equal cost wins the tie ("#").
  const std::string out = output();
  EXPECT_NE(out.find("% goal height 30.0, max depth 4.0\n"
                     "% total 10.0 goal 30.0 badness 10000 penalty 0 cost 100000#\n"
                     "% total 20.0 goal 30.0 badness 10000 penalty 50 cost 100000#\n"
                     "% total 30.0 goal 30.0 badness 0 penalty 0 cost 0#\n"
                     "% total 40.0 goal 30.0 badness * penalty 0 cost *\n"),
            std::string::npos) << out;
  // The rest starts the next page, the old break penalty discarded at its top.
  end_output();
  EXPECT_FALSE(outputactive);
  EXPECT_EQ(kinds(link(page_list_head())), "g0 b10 p0");
  EXPECT_EQ(pagesofar[page_total], 10 * pt);
}

TEST_F(Page, ForcedBreakAndUnderfullPage) {
  contribute({line(10 * pt, 2 * pt), newpenalty(eject_penalty)});
  ASSERT_TRUE(outputactive);
  EXPECT_EQ(int_par(output_break_penalty), eject_penalty);
  // Packed to the goal however empty it is, with no report.
  EXPECT_EQ(height(box(255)), 30 * pt);
  EXPECT_EQ(depth(box(255)), 2 * pt);
  EXPECT_EQ(history, run_clean);
  EXPECT_EQ(deadcycles, 1);
  EXPECT_EQ(lastnodetype, -1);
}

TEST_F(Page, TopOfPageDiscardsAndTopGlue) {
  const pointer spec = newspec(zero_glue_spec);
  width(spec) = 10 * pt;
  glue_par(page_top_glue) = spec;
  int_par(keep_vertical_discards) = 1;
  contribute({glue(3 * pt), newpenalty(7), newkern(pt), mark('a'), line(4 * pt)});
  EXPECT_EQ(kinds(discptr[2]), "g3 p7 k");
  EXPECT_EQ(discptr[1], link(link(discptr[2])));
  EXPECT_EQ(kinds(link(page_list_head())), "m g6 b4");
  EXPECT_EQ(pagecontents, page_box_there);
  EXPECT_EQ(pagesofar[page_total], 10 * pt);
  // Glue right after the top glue is not a breakpoint; a box taller than the top glue
  // gets none of it on a new page.
  contribute({newpenalty(eject_penalty)});
  end_output();
  contribute({line(12 * pt)});
  EXPECT_EQ(kinds(link(page_list_head())), "g0 b12");
}

TEST_F(Page, OutputEndPutsMaterialBack) {
  int_par(keep_vertical_discards) = 1;
  contribute({newpenalty(1), line(5 * pt), newpenalty(eject_penalty), line(6 * pt)});
  ASSERT_TRUE(outputactive);
  EXPECT_EQ(kinds(discptr[2]), "p1");
  EXPECT_EQ(nestptr, 1);
  EXPECT_EQ(kinds(link(contribution_head())), "p10000 b6");
  // The output routine leaves a line of its own and part of box 255.
  link(tail()) = line(2 * pt);
  tail() = link(tail());
  end_output(true);
  EXPECT_TRUE(printed("The output routine left material in \\box255"));
  EXPECT_EQ(box(255), null);
  EXPECT_EQ(nestptr, 0);
  EXPECT_EQ(discptr[2], null);
  // The routine's line starts the new page ahead of the contributions, with top glue;
  // the old break, now 10000, follows a box and is no longer discarded.
  EXPECT_EQ(kinds(link(page_list_head())), "g0 b2 p10000 b6");
  EXPECT_EQ(contrib_tail(), contribution_head());
}

TEST_F(Page, KernAtTheEndWaits) {
  const pointer k = newkern(2 * pt);
  contribute({line(5 * pt), k});
  EXPECT_EQ(link(contribution_head()), k);
  EXPECT_EQ(lastkern, 2 * pt);
  contribute({glue(pt)});
  EXPECT_EQ(link(contribution_head()), null);
  EXPECT_EQ(contrib_tail(), contribution_head());
  EXPECT_EQ(kinds(link(page_list_head())), "g0 b5 k g1");
  EXPECT_EQ(pagesofar[page_total], 8 * pt);
  ASSERT_NE(lastglue, max_halfword);
  EXPECT_EQ(width(lastglue), pt);
}

TEST_F(Page, InfiniteShrinkOnThePageIsMadeFinite) {
  const pointer g = glue(0, 0, 5 * pt, fil);
  const pointer old = glue_ptr(g);
  contribute({line(5 * pt), newkern(0), g});
  EXPECT_NE(glue_ptr(g), old);
  EXPECT_EQ(shrink_order(glue_ptr(g)), normal);
  EXPECT_EQ(pagesofar[page_shrink], 5 * pt);
  EXPECT_TRUE(printed("Infinitely shrinkable glue on the current page"));
}

TEST_F(Page, InsertionFitsGoesToItsBox) {
  count(100) = 500;
  dimen(100) = 100 * pt;
  contribute({line(10 * pt), insertion(100, chain({line(6 * pt), line(4 * pt)}))});
  // 10pt of material at half weight, as (10pt div 1000) times 500.
  const scaled reserved = (10 * pt / 1000) * 500;
  EXPECT_EQ(pagesofar[page_goal], 30 * pt - reserved);
  contribute({newpenalty(eject_penalty)});
  ASSERT_TRUE(outputactive);
  ASSERT_NE(box(100), null);
  EXPECT_EQ(type(box(100)), vlist_node);
  EXPECT_EQ(kinds(list_ptr(box(100))), "b6 b4");
  EXPECT_EQ(height(box(100)), 10 * pt);
  EXPECT_EQ(kinds(list_ptr(box(255))), "g0 b10");
  EXPECT_EQ(height(box(255)), 30 * pt - reserved);
  EXPECT_EQ(insertpenalties, 0);
  EXPECT_EQ(link(page_insert_head()), page_insert_head());
}

TEST_F(Page, InsertionSplitAcrossPages) {
  count(100) = 1000;
  dimen(100) = 100 * pt;
  int_par(trace_page_building) = 1;
  const pointer material = chain({line(5 * pt), newpenalty(0), line(5 * pt), newpenalty(0),
                                  line(5 * pt), newpenalty(0), line(5 * pt), newpenalty(0),
                                  line(5 * pt)});
  const pointer later = insertion(100, chain({line(pt)}), 77);
  contribute({line(10 * pt), insertion(100, material), later, line(8 * pt)});
  // 25pt of material with 20pt left: the split takes four lines, at the penalty of 0.
  EXPECT_TRUE(printed("% split class 100 to 20.0,20.0 penalty 0")) << output();
  EXPECT_EQ(insertpenalties, 77);  // the later insertion only adds its float cost
  EXPECT_EQ(pagesofar[page_goal], 10 * pt);
  // The page status in the nest display names the split class and its split insertion.
  showactivities();
  EXPECT_TRUE(printed("total height 18.0\n goal height 10.0")) << output();
  EXPECT_TRUE(printed(", #1 might split")) << output();
  contribute({newpenalty(eject_penalty)});
  ASSERT_TRUE(outputactive);
  EXPECT_EQ(kinds(list_ptr(box(100))), "b5 p0 b5 p0 b5 p0 b5");
  EXPECT_EQ(height(box(100)), 20 * pt);
  // The rest and the later insertion are held over for the next page.
  EXPECT_EQ(insertpenalties, 2);
  ASSERT_EQ(kinds(link(page_list_head())), "i5 i1");
  EXPECT_EQ(kinds(ins_ptr(link(page_list_head()))), "g0 b5");
  end_output();
  EXPECT_EQ(kinds(link(page_list_head())), "i5 i1");
  EXPECT_EQ(pagecontents, page_inserts_only);
}

// A break's cost is its badness, its penalty and the insertions' penalties: the split
// of class 100 (at most 4pt on the page) breaks at a penalty of 40 and reserves 3pt, so
// 22pt of a 27pt goal with 10pt of stretch (badness 12) at a penalty of 100 costs
// 12 + 100 + 40, and a float cost of 9959 more adds it. Insertion penalties of 10000 or
// more make every break awful, so the page is cut at the first breakpoint, the glue.
TEST_F(Page, InsertionPenaltiesRaiseTheCostOfABreak) {
  struct Case {
    int32_t float_cost;  // of a second insertion of the split class
    const char* trace;
    bool fires_at_the_glue;
  } cases[] = {
      {0, "% total 22.0 plus 10.0 goal 27.0 badness 12 penalty 100 cost 152#\n", false},
      {9959, "% total 22.0 plus 10.0 goal 27.0 badness 12 penalty 100 cost 10111#\n", false},
      {9960, "% total 10.0 goal 27.0 badness 10000 penalty 0 cost *#\n", true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    count(100) = 1000;
    dimen(100) = 4 * pt;
    int_par(trace_page_building) = 1;
    contribute({line(10 * pt),
                insertion(100, chain({line(3 * pt), newpenalty(40), line(3 * pt)})),
                insertion(100, chain({line(pt)}), c.float_cost)});
    ASSERT_EQ(insertpenalties, 40 + c.float_cost);
    ASSERT_EQ(pagesofar[page_goal], 27 * pt);
    contribute({glue(0, 10 * pt), line(12 * pt), newpenalty(100)});
    EXPECT_TRUE(printed(c.trace)) << c.float_cost << "\n" << output();
    EXPECT_EQ(outputactive, c.fires_at_the_glue) << c.float_cost;
    if (!c.fires_at_the_glue) {
      EXPECT_TRUE(printed("% total 10.0 goal 27.0 badness 10000 penalty 0 cost 100000#\n"));
    }
    if (outputactive) end_output();
  }
}

// A box deeper than the page's maximum depth gives the excess to the total at once, so
// what follows starts from the maximum depth: 10pt + (6pt - 4pt), then 4pt + 5pt more.
TEST_F(Page, ABoxDeeperThanTheMaximumDepthMovesTheExcessIntoTheTotal) {
  contribute({line(10 * pt, 6 * pt)});
  EXPECT_EQ(pagesofar[page_total], 12 * pt);
  EXPECT_EQ(pagesofar[page_depth], 4 * pt);
  contribute({line(5 * pt, pt)});
  EXPECT_EQ(pagesofar[page_total], 21 * pt);
  EXPECT_EQ(pagesofar[page_depth], pt);
  int_par(trace_page_building) = 1;
  contribute({newpenalty(0)});
  EXPECT_TRUE(printed("% total 21.0 goal 30.0 badness 10000 penalty 0 cost 100000#\n"))
      << output();
}

TEST_F(Page, HeldInsertionsStayInTheBox) {
  int_par(hold_insertions) = 1;
  count(100) = 1000;
  dimen(100) = 100 * pt;
  contribute({line(10 * pt), insertion(100, chain({line(3 * pt)})),
              newpenalty(eject_penalty)});
  ASSERT_TRUE(outputactive);
  EXPECT_EQ(box(100), null);
  EXPECT_EQ(kinds(list_ptr(box(255))), "g0 b10 i3");
}

TEST_F(Page, InsertionBoxMustBeVertical) {
  box(100) = line(2 * pt);  // an hbox
  count(100) = 1000;
  dimen(100) = 100 * pt;
  contribute({line(10 * pt), insertion(100, chain({line(3 * pt)}))});
  EXPECT_TRUE(printed("Insertion class needs a vertical box in register 100"));
  EXPECT_TRUE(printed("Box emptied:"));
  EXPECT_EQ(box(100), null);
  EXPECT_EQ(pagesofar[page_goal], 27 * pt);
}

TEST_F(Page, MarksOverThreePages) {
  contribute({line(5 * pt), mark('a'), line(5 * pt), mark('b'), newpenalty(eject_penalty)});
  auto tfb = [] {
    return std::string{markchar(curmark[0]), markchar(curmark[1]), markchar(curmark[2])};
  };
  EXPECT_EQ(tfb(), "-ab");
  end_output();
  contribute({line(5 * pt), newpenalty(eject_penalty)});  // a page without marks
  EXPECT_EQ(tfb(), "bbb");
  end_output();
  contribute({line(5 * pt), mark('c'), newpenalty(eject_penalty)});
  EXPECT_EQ(tfb(), "bcc");
  end_output();
  // An empty class-0 bottom mark still becomes the next top mark.
  contribute({line(5 * pt), mark(0), newpenalty(eject_penalty)});
  end_output();
  contribute({line(5 * pt), newpenalty(eject_penalty)});
  EXPECT_EQ(tfb(), "000");
}

TEST_F(Page, MarkClassesOfTheExtendedMode) {
  contribute({line(5 * pt), mark('x', 3), mark('y', 3), newpenalty(eject_penalty)});
  findsaelement(kind_mark_class, 3, false);
  ASSERT_NE(curptr, null);
  EXPECT_EQ(markchar(sa_mark(curptr, 0)), '-');
  EXPECT_EQ(markchar(sa_mark(curptr, 1)), 'x');
  EXPECT_EQ(markchar(sa_mark(curptr, 2)), 'y');
  end_output();
  contribute({line(5 * pt), mark(0, 3), newpenalty(eject_penalty)});
  findsaelement(kind_mark_class, 3, false);
  EXPECT_EQ(markchar(sa_mark(curptr, 0)), 'y');
  EXPECT_EQ(markchar(sa_mark(curptr, 2)), '0');
  end_output();
  // For a class above 0 an empty bottom mark is dropped, not made the top mark; the class
  // with nothing left is freed with its index nodes.
  contribute({line(5 * pt), newpenalty(eject_penalty)});
  EXPECT_EQ(saroot[kind_mark_class], null);
  end_output();
  EXPECT_EQ(curmark[0], null);
}

TEST_F(Page, VerticalBreakChoices) {
  struct Case {
    const char* name;
    std::vector<pointer> list;
    scaled h;
    int best;  // index of the chosen node; -1: the end of the list
    scaled hd;
  };
  const pointer stretchy = glue(0, 10 * pt);
  std::vector<Case> cases = {
      {"tie goes to the later break", {line(10 * pt), glue(0, 0, 0), newpenalty(0), line(pt)},
       10 * pt, 2, 10 * pt},
      {"too full fires at the best so far", {line(8 * pt), newpenalty(0), line(8 * pt),
       newpenalty(0), line(8 * pt)}, 16 * pt, 3, 16 * pt},
      {"whole list fits", {line(2 * pt), newpenalty(0), line(2 * pt)}, 16 * pt, -1, 4 * pt},
      {"a kern before glue is a break", {line(10 * pt), newkern(pt), stretchy, line(9 * pt)},
       10 * pt, 1, 10 * pt},
      {"depth beyond the limit counts as height", {line(5 * pt, 9 * pt), newpenalty(0),
       line(20 * pt)}, 14 * pt, 1, 14 * pt},
  };
  for (auto& c : cases) {
    pointer l = null, t = null;
    for (pointer p : c.list) {
      if (l == null) l = p; else link(t) = p;
      t = p;
    }
    const pointer q = vertbreak(l, c.h, 4 * pt);
    EXPECT_EQ(q, c.best < 0 ? null : c.list[c.best]) << c.name;
    EXPECT_EQ(bestheightplusdepth, c.hd) << c.name;
    flushnodelist(l);
  }
}

TEST_F(Page, SplitWithTopGlueDiscardsAndMarks) {
  const pointer spec = newspec(zero_glue_spec);
  width(spec) = 7 * pt;
  glue_par(split_top_glue) = spec;
  int_par(keep_vertical_discards) = 1;
  box(5) = vpack(chain({line(10 * pt), mark('a'), newpenalty(0), line(10 * pt), mark('b'),
                        newpenalty(0), glue(2 * pt), line(10 * pt), mark('c')}),
                 0, additional);
  const pointer v = vsplit(5, 20 * pt);
  ASSERT_NE(v, null);
  EXPECT_EQ(height(v), 20 * pt);
  EXPECT_EQ(kinds(list_ptr(v)), "b10 m p0 b10 m");
  EXPECT_EQ(markchar(curmark[3]), 'a');
  EXPECT_EQ(markchar(curmark[4]), 'b');
  ASSERT_NE(box(5), null);
  EXPECT_EQ(kinds(list_ptr(box(5))), "g0 b10 m");  // 7pt top glue less the 10pt line
  EXPECT_EQ(kinds(discptr[3]), "p0 g2");
  flushnodelist(v);
  // Splitting the rest uses it all: the register becomes void.
  const pointer w = vsplit(5, 20 * pt);
  ASSERT_NE(w, null);
  EXPECT_EQ(box(5), null);
  EXPECT_EQ(markchar(curmark[3]), 'c');
  EXPECT_EQ(discptr[3], null);
  flushnodelist(w);
  // A void register gives nothing but still clears the split marks.
  EXPECT_EQ(vsplit(5, 20 * pt), null);
  EXPECT_EQ(curmark[3], null);
  EXPECT_EQ(curmark[4], null);
}

TEST_F(Page, SplitOfAnHboxIsRefused) {
  box(6) = line(3 * pt);
  EXPECT_EQ(vsplit(6, 10 * pt), null);
  EXPECT_TRUE(printed("Only a vertical box can be split: \\splitvbox needs a \\vbox"));
  EXPECT_NE(box(6), null);
}

TEST_F(Page, SplitOfARegisterAbove255) {
  findsaelement(kind_box, 300, true);
  value_ptr(curptr) = vpack(chain({line(5 * pt), newpenalty(0), line(5 * pt)}), 0, additional);
  const pointer v = vsplit(300, 5 * pt);
  ASSERT_NE(v, null);
  EXPECT_EQ(kinds(list_ptr(v)), "b5");
  findsaelement(kind_box, 300, false);
  ASSERT_NE(curptr, null);
  EXPECT_EQ(kinds(list_ptr(value_ptr(curptr))), "g0 b5");
  flushnodelist(v);
}

TEST_F(Page, PruneKeepsMarksAndInsertions) {
  const pointer l = chain({glue(pt), mark('a'), newkern(pt), newpenalty(3), line(2 * pt)});
  const pointer r = prunepagetop(l, false);
  EXPECT_EQ(kinds(r), "m g0 b2");
  EXPECT_EQ(discptr[3], null);
  flushnodelist(r);
  EXPECT_EQ(prunepagetop(chain({glue(pt), newpenalty(1)}), false), null);
}

TEST_F(Page, HugeCountsAndPenaltiesSaturate) {
  // A count of 1 with nearly max_dimen of room: the split height, the room times 1000,
  // does not fit in 32 bits and saturates before the register's limit cuts it to 0.
  dimen_par(page_height) = max_dimen;
  count(7) = 1;
  dimen(7) = 2 * pt;
  int_par(trace_page_building) = 1;
  contribute({line(pt), insertion(7, chain({line(2 * pt)})),
              insertion(7, chain({line(pt)})),
              insertion(7, chain({line(pt)}), max_integer),
              insertion(7, chain({line(pt)}), max_integer)});
  EXPECT_TRUE(printed("% split class 7 to 0.0,1.0 penalty -10000")) << output();
  // Two huge float costs on top of the split's -10000 add up without wrapping; from
  // 10000 on every cost is infinite, so the next break fires.
  EXPECT_EQ(insertpenalties, max_integer);
  contribute({newpenalty(0)});
  EXPECT_TRUE(outputactive);
  EXPECT_TRUE(printed("penalty 0 cost *")) << output();
}

TEST_F(Page, DeadCycleLimitShipsByDefault) {
  const std::string dir = testdirs::make("pagetest");
  char cwd[4096];
  const std::string old = getcwd(cwd, sizeof cwd);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  static char comment[] = "t";
  std::free(outputcomment);  // one an earlier test parsed from its options
  outputcomment = comment;
  int_par(magnification) = 1000;
  for (auto c : {'p', 'g'}) append_char(c);
  jobname = makestring();
  dvibufsize = 800;
  initdvi();
  int_par(dead_cycle_limit) = 1;
  contribute({line(5 * pt), newpenalty(eject_penalty)});
  ASSERT_TRUE(outputactive);
  end_output();
  EXPECT_EQ(deadcycles, 1);
  contribute({line(5 * pt), newpenalty(eject_penalty)});
  EXPECT_FALSE(outputactive);
  EXPECT_TRUE(printed("The output routine ran 1 times without shipping a page out"));
  EXPECT_EQ(totalpages, 1);
  EXPECT_EQ(deadcycles, 0);
  EXPECT_EQ(box(255), null);
  if (dvifile != nullptr) std::fclose(dvifile);
  dvifile = nullptr;
  outputcomment = nullptr;
  EXPECT_EQ(chdir(old.c_str()), 0);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
