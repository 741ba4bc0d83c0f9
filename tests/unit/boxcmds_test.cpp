// The box, paragraph and list commands driven through the real tokenizer, expansion and
// scanners: each case reads a small source and hands every command to its routine as the
// chief loop's dispatch does, then inspects the lists and registers built.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "control/boxcmds.h"
#include "control/paragraph.h"
#include "control/prefixed.h"
#include "control/nest.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "typeset/hyphenate.h"
#include "typeset/linebreak.h"
#include "typeset/pagebuilder.h"
#include "expand_fixture.h"
#include "files/fonts.h"
#include "frame/run.h"
#include "input/scanning.h"
#include "typeset/pack.h"

using namespace std::string_literals;

namespace {

using namespace xryl;
using expand_test::pooltext;

struct BoxCmds : expand_test::ExpandFixture {
  void SetUp() override {
    ExpandFixture::SetUp();
    Xrylmode = 0;
    set_register_limit(false);
    aftertoken = 0;
    setboxallowed = true;
    fontmemsize = 20000;
    fontmax = 10;
    static bool fonts_ready = false;
    if (!fonts_ready) allocfontarrays();
    fonts_ready = true;
    initnullfont();
    cat_code('&') = cmd_tab_mark;
    cat_code('$') = cmd_math_shift;
    cat_code('^') = cmd_sup_mark;
    for (int c : {'.', ',', '-', '=', '(', ')', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'})
      cat_code(c) = cmd_other_char;
    int_par(hbox_badness_limit) = 10000;
    int_par(vbox_badness_limit) = 10000;
    dimen_par(hbox_overfull_tolerance) = max_dimen;
    dimen_par(vbox_overfull_tolerance) = max_dimen;
    dimen_par(vbox_max_depth) = max_dimen;
    dimen_par(split_box_max_depth) = max_dimen;
    fresh();
    adjusttail = null;
    curbox = null;
  }
  // Only the main vertical list, empty.
  void fresh() {
    static bool nest_ready = false;
    nestsize = 40;
    if (!nest_ready) allocnest();
    nest_ready = true;
    initnest();
    for (pointer& p : discptr) p = null;
    // The cases build an internal vertical list, which the page builder leaves alone.
    pushnest();
    mode() = -vertical_mode;
    prev_depth() = depth_ignored;
  }
  void extended() {
    Xrylmode = 1;
    set_register_limit(true);
  }

  // Hands one command to its routine, as the dispatch of the chief loop does.
  void dispatch() {
    const int m = std::abs(mode());
    switch (curcmd) {
      case cmd_hskip:
        if (m == vertical_mode) {
          backinput();
          newgraf(true);
        } else {
          appendglue();
        }
        break;
      case cmd_vskip:
        if (m == horizontal_mode) headforvmode();
        else appendglue();
        break;
      case cmd_mskip: appendglue(); break;
      case cmd_kern:
      case cmd_mkern: appendkern(); break;
      case cmd_break_penalty: appendpenalty(); break;
      case cmd_mark: makemark(); break;
      case cmd_hrule:
        if (m == horizontal_mode) headforvmode();
        else appendrule();
        break;
      case cmd_vrule:
        if (m == vertical_mode) {
          backinput();
          newgraf(true);
        } else {
          appendrule();
        }
        break;
      case cmd_make_box: beginbox(0); break;
      case cmd_hmove:
      case cmd_vmove: {
        const int t = curchr;
        scannormaldimen();
        scanbox(t == 0 ? curval : -curval);
        break;
      }
      case cmd_leader_ship: scanbox(leader_flag - a_leaders_code + curchr); break;
      case cmd_remove_item: deletelast(); break;
      case cmd_un_hbox:
      case cmd_un_vbox: unpackage(); break;
      case cmd_insert:
      case cmd_vadjust: begininsertoradjust(); break;
      case cmd_discretionary: appenddiscretionary(); break;
      case cmd_accent: makeaccent(); break;
      case cmd_ital_corr: appenditaliccorrection(); break;
      case cmd_start_par:
        if (m == vertical_mode) newgraf(curchr > 0);
        else indentinhmode();
        break;
      case cmd_par_end:
        if (m == horizontal_mode) endgraf();
        else normalparagraph();
        break;
      case cmd_letter:
      case cmd_other_char:
        if (m == vertical_mode) {
          backinput();
          newgraf(true);
        } else {
          // A character node of the current font, whether or not the font has it.
          const pointer p = getavail();
          font(p) = static_cast<quarterword>(cur_font());
          character(p) = static_cast<quarterword>(curchr);
          tail_append(p);
        }
        break;
      case cmd_left_brace: newsavelevel(simple_group); break;
      case cmd_right_brace: handlerightbrace(); break;
      case cmd_begin_group: newsavelevel(semi_simple_group); break;
      case cmd_end_group:
        if (curgroup == semi_simple_group) unsave();
        else offsave();
        break;
      case cmd_tab_mark:
      case cmd_car_ret: alignerror(); break;
      case cmd_no_align: noalignerror(); break;
      case cmd_omit: omiterror(); break;
      case cmd_end_cs_name: cserror(); break;
      case cmd_spacer:
      case cmd_relax: break;
      default:
        if (curcmd >= cmd_toks_register && curcmd <= max_command) prefixedcommand();
        break;
    }
  }
  void run(const std::string& text) {
    openfile(text + "\\ENDTEST\n");
    for (int k = 0; k < 10000; ++k) {
      getxtoken();
      if (curcs == endloc) break;
      dispatch();
    }
  }
  // The node types of the list p.
  static std::vector<int> types(pointer p) {
    std::vector<int> v;
    for (; p != null; p = link(p)) v.push_back(is_char_node(p) ? -1 : type(p));
    return v;
  }
  static pointer nth(pointer p, int k) {
    while (k-- > 0 && p != null) p = link(p);
    return p;
  }
  pointer list() const { return link(head()); }
  bool says(const std::string& s) { return printed(s); }
  // Whether s is among the help lines of the last error (the terminal shows them only
  // when asked; the lines stay in place after the error).
  static bool helped(const std::string& s) {
    for (str_number h : helpline)
      if (h >= 256 && pooltext(h) == s) return true;
    return false;
  }
};

constexpr scaled pt = 65536;

TEST_F(BoxCmds, GlueKernsPenaltiesAndMarks) {
  run("\\vfil\\vskip 3pt plus 1fil minus 2pt\\kern 4pt\\penalty-50\\mark{ab}");
  ASSERT_EQ(types(list()), (std::vector<int>{glue_node, glue_node, kern_node, penalty_node,
                                              mark_node}));
  const pointer g0 = list();
  EXPECT_EQ(glue_ptr(g0), fil_glue_spec);
  const pointer g1 = nth(list(), 1);
  EXPECT_EQ(width(glue_ptr(g1)), 3 * pt);
  EXPECT_EQ(stretch_order(glue_ptr(g1)), fil);
  EXPECT_EQ(shrink(glue_ptr(g1)), 2 * pt);
  EXPECT_EQ(glue_ref_count(glue_ptr(g1)), null);  // the node holds the only reference
  EXPECT_EQ(width(nth(list(), 2)), 4 * pt);
  EXPECT_EQ(subtype(nth(list(), 2)), explicit_kern);
  EXPECT_EQ(penalty(nth(list(), 3)), -50);
  const pointer mk = nth(list(), 4);
  EXPECT_EQ(mark_class(mk), 0);
  ASSERT_NE(mark_ptr(mk), null);
  EXPECT_EQ(info(link(mark_ptr(mk))), 11 * 256 + 'a');
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, MarkClassesInExtendedMode) {
  extended();
  run("\\marks 300{x}");
  ASSERT_EQ(types(list()), (std::vector<int>{mark_node}));
  EXPECT_EQ(mark_class(list()), 300);
}

TEST_F(BoxCmds, BoxRegistersLocalGlobalCopyAndTake) {
  // Local inside a group is undone, global survives; a copy leaves the register; taking
  // the box empties the register at once and the group's end does not bring it back.
  run("{\\setbox1\\hbox{a}\\global\\setbox2\\hbox{b}\\setbox3\\hbox{c}}"
      "\\setbox4\\hbox{d}{\\box4}\\copybox2");
  EXPECT_EQ(equiv(box_base + 1), null);
  ASSERT_NE(equiv(box_base + 2), null);
  EXPECT_EQ(equiv(box_base + 3), null);
  EXPECT_EQ(equiv(box_base + 4), null);
  // The second box comes after the interline glue that packaging puts between them.
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node, glue_node, hlist_node}));
  EXPECT_NE(nth(list(), 2), equiv(box_base + 2));  // a copy, not the register's box
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, AssigningAVoidBoxMakesTheRegisterVoid) {
  run("\\setbox5\\hbox{}\\setbox5\\box7");
  EXPECT_EQ(equiv(box_base + 5), null);
}

TEST_F(BoxCmds, RegistersAbove255InExtendedMode) {
  extended();
  run("\\setbox300\\vbox{\\hrule}\\global\\setbox301\\copybox300\\unpackvbox300"
      "\\setbox302\\splitvbox301 to 1pt");
  EXPECT_EQ(fetchbox(300), null);
  // The split takes the whole 0.4pt rule of the copy, leaving nothing behind.
  EXPECT_EQ(fetchbox(301), null);
  ASSERT_NE(fetchbox(302), null);
  EXPECT_EQ(types(list_ptr(fetchbox(302))), (std::vector<int>{rule_node}));
  EXPECT_EQ(types(list()), (std::vector<int>{rule_node}));
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, MovedBoxesAreShifted) {
  run("\\moveleft 2pt\\hbox{}\\moveright 3pt\\hbox{}");
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node, glue_node, hlist_node}));
  EXPECT_EQ(shift_amount(list()), -2 * pt);
  EXPECT_EQ(shift_amount(nth(list(), 2)), 3 * pt);
  mode() = -horizontal_mode;
  link(head()) = null;
  tail() = head();
  run("\\moveup 1pt\\vbox{}\\movedown 4pt\\vbox{}");
  ASSERT_EQ(types(list()), (std::vector<int>{vlist_node, vlist_node}));
  EXPECT_EQ(shift_amount(list()), -pt);
  EXPECT_EQ(shift_amount(nth(list(), 1)), 4 * pt);
}

TEST_F(BoxCmds, TopBoxesTakeTheHeightOfTheirFirstBoxOrRule) {
  struct Case {
    const char* text;
    scaled height, depth;
  } cases[] = {
      {"\\topvbox{\\hrule height 2pt depth 1pt\\kern 5pt}", 2 * pt, 6 * pt},
      {"\\topvbox{\\kern 5pt\\hrule height 2pt}", 0, 7 * pt},
      {"\\vbox{\\kern 5pt\\hrule height 2pt depth 1pt}", 7 * pt, pt},
  };
  for (const Case& c : cases) {
    fresh();
    run(c.text);
    ASSERT_EQ(types(list()).size(), 1u) << c.text;
    EXPECT_EQ(height(list()), c.height) << c.text;
    EXPECT_EQ(depth(list()), c.depth) << c.text;
  }
}

TEST_F(BoxCmds, TheDepthLimitIsReadInsideTheGroup) {
  run("\\vbox{\\hrule height 0pt depth 5pt\\vboxmaxdepth=2pt}");
  ASSERT_EQ(types(list()).size(), 1u);
  EXPECT_EQ(depth(list()), 2 * pt);
  EXPECT_EQ(height(list()), 3 * pt);
  EXPECT_EQ(dimen_par(vbox_max_depth), max_dimen);
}

TEST_F(BoxCmds, EveryBoxTokensAreInserted) {
  run("\\everyhboxtokens{\\kern1pt}\\everyvboxtokens{\\kern2pt}\\hbox{}\\vbox{}");
  ASSERT_EQ(types(list()).size(), 3u);
  EXPECT_EQ(width(list()), pt);
  EXPECT_EQ(height(nth(list(), 2)), 2 * pt);
}

TEST_F(BoxCmds, MaterialMigratesOnlyOutOfBoxesAppendedInVerticalMode) {
  run("\\hbox{\\vadjust{\\kern1pt}\\mark{m}}\\setbox1\\hbox{\\vadjust{\\kern2pt}}");
  // The appended box gives up its adjustment and mark; the assigned one keeps its own.
  EXPECT_EQ(types(list()), (std::vector<int>{hlist_node, kern_node, mark_node}));
  EXPECT_EQ(list_ptr(list()), null);
  EXPECT_EQ(types(list_ptr(equiv(box_base + 1))), (std::vector<int>{adjust_node}));
  EXPECT_EQ(adjusttail, null);
}

TEST_F(BoxCmds, TheLastBoxIsTakenButNotOutOfAReplacementText) {
  mode() = -horizontal_mode;
  run("\\hbox to 1pt{}\\hbox to 2pt{}\\setbox1\\lastbox");
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node}));
  ASSERT_NE(equiv(box_base + 1), null);
  EXPECT_EQ(width(equiv(box_base + 1)), 2 * pt);
  run("\\discretionary{}{}{\\hbox{}}\\setbox2\\lastbox");
  EXPECT_EQ(types(list()), (std::vector<int>{hlist_node, disc_node, hlist_node}));
  EXPECT_EQ(equiv(box_base + 2), null);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, NoLastBoxFromTheMainListOrAFormula) {
  mode() = vertical_mode;  // as if the main list were empty
  run("\\setbox3\\hbox{}\\setbox3\\lastbox");
  EXPECT_EQ(equiv(box_base + 3), null);
  EXPECT_EQ(errorcount, 1);
  EXPECT_TRUE(helped("What stood on the main vertical list has gone to the page already."));
  mode() = -math_mode;
  run("\\lastbox");
  EXPECT_EQ(errorcount, 2);
  EXPECT_TRUE(helped("A box cannot be taken back out of a formula; the command is ignored."));
}

TEST_F(BoxCmds, LeadersOfEachKind) {
  run("\\leaders\\hrule\\vfil\\centeredleaders\\vbox{}\\vskip 2pt"
      "\\expandedleaders\\hbox{}\\relax\\vfill");
  ASSERT_EQ(types(list()), (std::vector<int>{glue_node, glue_node, glue_node}));
  EXPECT_EQ(subtype(list()), a_leaders);
  EXPECT_EQ(type(leader_ptr(list())), rule_node);
  EXPECT_EQ(subtype(nth(list(), 1)), c_leaders);
  EXPECT_EQ(width(glue_ptr(nth(list(), 1))), 2 * pt);
  EXPECT_EQ(subtype(nth(list(), 2)), x_leaders);
  EXPECT_EQ(type(leader_ptr(nth(list(), 2))), hlist_node);
  mode() = -horizontal_mode;
  link(head()) = null;
  tail() = head();
  run("\\leaders\\vrule\\hfil");
  ASSERT_EQ(types(list()), (std::vector<int>{glue_node}));
  EXPECT_EQ(type(leader_ptr(list())), rule_node);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, LeadersWithoutGlueAndBoxesThatAreNotThere) {
  run("\\leaders\\hbox{}\\hfil\\kern1pt");  // horizontal glue in a vertical list
  EXPECT_TRUE(says("Leaders without suitable glue after them"));
  // The box is dropped; the glue is read again (and starts a paragraph here).
  EXPECT_EQ(std::abs(mode()), horizontal_mode);
  run("\\moveleft 1pt\\kern 3pt");
  EXPECT_TRUE(says("A box is needed here"));
  EXPECT_EQ(types(list()).back(), kern_node);  // the kern is read again
  EXPECT_EQ(errorcount, 2);
}

TEST_F(BoxCmds, ASplitWithoutItsKeywordReadsTheHeight) {
  run("\\setbox1\\splitvbox2 5pt\\kern1pt");
  EXPECT_TRUE(says("The keyword `to' is missing"));
  EXPECT_EQ(errorcount, 1);
  EXPECT_EQ(types(list()), (std::vector<int>{kern_node}));  // 5pt was not left behind
}

TEST_F(BoxCmds, ParagraphsWithAndWithoutIndentation) {
  run("\\paragraphindent=7pt\\indent\\endpar\\noindent\\endpar\\noindent x\\endpar");
  // The indentation box alone makes a line (no paragraph glue at the start of the empty
  // internal list); the empty paragraph leaves only its glue; the last line follows the
  // interline glue.
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node, glue_node, glue_node, glue_node,
                                              hlist_node}));
  EXPECT_EQ(glue_ptr(nth(list(), 1)), glue_par(paragraph_glue));
  EXPECT_EQ(glue_ptr(nth(list(), 2)), glue_par(paragraph_glue));
  EXPECT_EQ(type(list_ptr(list())), hlist_node);
  EXPECT_EQ(width(list_ptr(list())), 7 * pt);
  EXPECT_EQ(is_char_node(list_ptr(nth(list(), 4))), true);
}

TEST_F(BoxCmds, AParagraphRecordsItsLanguageAndMinima) {
  int32_t graf = -1, indentw = -1;
  int_par(current_language) = 300;  // out of range: language 0
  int_par(min_left_hyphen_fragment) = 0;
  int_par(min_right_hyphen_fragment) = 70;
  dimen_par(paragraph_indent) = 9 * pt;
  run("\\indent");
  graf = prev_graf();
  indentw = width(list());
  EXPECT_EQ(graf, (1 * 64 + 63) * 65536 + 0);
  EXPECT_EQ(indentw, 9 * pt);
  EXPECT_EQ(space_factor(), 1000);
  int_par(current_language) = 5;
  int_par(min_left_hyphen_fragment) = 2;
  int_par(min_right_hyphen_fragment) = 3;
  run("\\endpar\\noindent");
  EXPECT_EQ(prev_graf(), (2 * 64 + 3) * 65536 + 5);
  EXPECT_EQ(list(), null);
}

TEST_F(BoxCmds, NoParagraphGlueAtTheStartOfAnInternalList) {
  run("\\vbox{\\noindent x}\\vbox{\\kern1pt\\noindent x}");
  ASSERT_EQ(types(list()).size(), 3u);
  EXPECT_EQ(types(list_ptr(list())), (std::vector<int>{hlist_node}));
  EXPECT_EQ(types(list_ptr(nth(list(), 2))), (std::vector<int>{kern_node, glue_node, hlist_node}));
}

TEST_F(BoxCmds, EveryParagraphTokensAndTheEndResetTheShape) {
  run("\\everyparagraphtokens{\\kern 1pt}\\paragraphlooseness=3\\hangingindentation=4pt"
      "\\noindent\\endpar");
  EXPECT_EQ(int_par(paragraph_looseness), 0);
  EXPECT_EQ(dimen_par(hanging_indentation), 0);
  errorcount = 3;
  run("\\indent\\endpar");
  EXPECT_EQ(errorcount, 0);  // a paragraph end forgets earlier errors
}

TEST_F(BoxCmds, IndentInsideAParagraphOrFormula) {
  dimen_par(paragraph_indent) = 5 * pt;
  mode() = -horizontal_mode;
  run("\\indent\\noindent");
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node}));
  EXPECT_EQ(width(list()), 5 * pt);
  link(head()) = null;
  tail() = head();
  mode() = -math_mode;
  run("\\indent");
  ASSERT_EQ(types(list()), (std::vector<int>{ord_noad}));
  EXPECT_EQ(math_type(nucleus(list())), field_box);
  EXPECT_EQ(width(info(nucleus(list()))), 5 * pt);
}

TEST_F(BoxCmds, VerticalMaterialEndsTheParagraphOrTheBox) {
  run("\\noindent x\\vskip 2pt");
  EXPECT_EQ(mode(), -vertical_mode);
  EXPECT_EQ(types(list()), (std::vector<int>{hlist_node, glue_node}));
  fresh();
  run("\\hbox{x\\hrule\\kern1pt}");
  EXPECT_TRUE(says("A horizontal rule can stand in this box only as leaders"));
  ASSERT_EQ(types(list()), (std::vector<int>{hlist_node}));
  EXPECT_EQ(types(list_ptr(list())), (std::vector<int>{-1, kern_node}));
  fresh();
  run("\\hbox{\\vskip 1pt}");  // the box closes first, then the skip is read again
  EXPECT_TRUE(says("Missing "));
  EXPECT_EQ(types(list()), (std::vector<int>{hlist_node, glue_node}));
}

TEST_F(BoxCmds, InsertionsTakeTheirParametersFromInsideTheGroup) {
  run("\\insert 7{\\splitboxmaxdepth=3pt\\splitinsertionpenalty=50\\splittopglue=4pt"
      "\\hrule height 2pt depth 1pt}\\vadjust{\\kern 1pt}");
  ASSERT_EQ(types(list()), (std::vector<int>{ins_node, adjust_node}));
  const pointer r = list();
  EXPECT_EQ(subtype(r), 7);
  EXPECT_EQ(height(r), 3 * pt);
  EXPECT_EQ(depth(r), 3 * pt);
  EXPECT_EQ(float_cost(r), 50);
  EXPECT_EQ(width(split_top_ptr(r)), 4 * pt);
  EXPECT_EQ(types(ins_ptr(r)), (std::vector<int>{rule_node}));
  EXPECT_EQ(types(adjust_ptr(nth(list(), 1))), (std::vector<int>{kern_node}));
  EXPECT_EQ(dimen_par(split_box_max_depth), max_dimen);
  run("\\insert255{}");
  EXPECT_TRUE(says(" is reserved"));
  EXPECT_EQ(subtype(nth(list(), 2)), 0);
  EXPECT_EQ(errorcount, 1);
}

TEST_F(BoxCmds, DiscretionaryTexts) {
  mode() = -horizontal_mode;
  run("\\discretionary{\\kern1pt}{\\kern2pt\\kern3pt}{\\kern4pt\\hbox{}}\\kern9pt");
  ASSERT_EQ(types(list()), (std::vector<int>{disc_node, kern_node, hlist_node, kern_node}));
  const pointer d = list();
  EXPECT_EQ(types(pre_break(d)), (std::vector<int>{kern_node}));
  EXPECT_EQ(types(post_break(d)), (std::vector<int>{kern_node, kern_node}));
  EXPECT_EQ(replace_count(d), 2);
  EXPECT_EQ(width(tail()), 9 * pt);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, TheExplicitHyphen) {
  mode() = -horizontal_mode;
  hyphenchar[null_font] = 300;  // outside 0 .. 255: an empty discretionary
  run("\\-");
  ASSERT_EQ(types(list()), (std::vector<int>{disc_node}));
  EXPECT_EQ(pre_break(list()), null);
  EXPECT_EQ(replace_count(list()), 0);
}

TEST_F(BoxCmds, ImproperDiscretionaryMaterialIsShownAndDropped) {
  mode() = -horizontal_mode;
  int_par(box_display_depth) = 10;
  int_par(box_display_breadth) = 10;
  run("\\discretionary{\\kern1pt\\penalty5\\kern2pt}{}{}");
  EXPECT_TRUE(says("Improper material in a discretionary text"));
  EXPECT_TRUE(says("Removed from the discretionary text:"));
  EXPECT_TRUE(printed("\\penalty 5"));
  EXPECT_EQ(types(pre_break(list())), (std::vector<int>{kern_node}));
  EXPECT_EQ(errorcount, 1);
}

TEST_F(BoxCmds, NoReplacementTextInAFormula) {
  mode() = -math_mode;
  run("\\discretionary{}{}{\\kern1pt}");
  EXPECT_TRUE(says("A discretionary in a formula cannot replace material"));
  ASSERT_EQ(types(list()), (std::vector<int>{disc_node}));
  EXPECT_EQ(replace_count(list()), 0);
}

TEST_F(BoxCmds, AReplacementOfMoreThan255ItemsStaysAsOrdinaryMaterial) {
  mode() = -horizontal_mode;
  std::string t = "\\discretionary{}{}{";
  for (int k = 0; k < 256; ++k) t += k % 32 == 31 ? "\\kern1pt\n" : "\\kern1pt";
  run(t + "}");
  EXPECT_TRUE(says("Discretionary replacement text is too long"));
  EXPECT_EQ(replace_count(list()), 0);
  EXPECT_EQ(types(list()).size(), 257u);
  EXPECT_EQ(saveptr, 0);
}

TEST_F(BoxCmds, RemovingTheLastItem) {
  mode() = -horizontal_mode;
  run("\\kern1pt\\penalty 3\\hskip 2pt\\removeglue\\removeglue\\removepenalty\\removekern"
      "\\removekern");
  EXPECT_EQ(list(), null);
  run("\\kern1pt\\removepenalty\\discretionary{}{}{\\kern 2pt}\\removekern");
  // The kern of the replacement text is not taken, nor one of another kind.
  EXPECT_EQ(types(list()), (std::vector<int>{kern_node, disc_node, kern_node}));
  EXPECT_EQ(errorcount, 0);
}

TEST_F(BoxCmds, RemovingFromTheEmptyMainList) {
  mode() = vertical_mode;  // as if the main list were empty
  lastglue = max_halfword;
  run("\\removeglue");
  EXPECT_EQ(errorcount, 0);  // silent: the page builder saw no glue last
  struct Case {
    const char* text;
    std::string help;
  } cases[] = {
      {"\\removekern",
       "The command is ignored; a kern of the opposite width cancels the last one."},
      {"\\removepenalty",
       "The command is ignored; a later penalty can still override the last one."},
  };
  for (const Case& c : cases) {
    run(c.text);
    EXPECT_TRUE(helped(c.help)) << c.text;
  }
  lastglue = glue_par(paragraph_glue);
  run("\\removeglue");
  EXPECT_TRUE(helped("The command is ignored; a skip of the opposite size cancels the last one."));
  EXPECT_EQ(errorcount, 3);
}

TEST_F(BoxCmds, UnpackingTakesOrCopiesAndRefusesTheOtherDirection) {
  run("\\setbox1\\vbox{\\kern1pt\\kern2pt}\\setbox2\\hbox{}\\unpackvboxcopy1\\unpackvbox1"
      "\\unpackhbox2\\unpackvbox9");
  EXPECT_EQ(types(list()), (std::vector<int>{kern_node, kern_node, kern_node, kern_node}));
  EXPECT_EQ(tail(), nth(list(), 3));
  EXPECT_EQ(equiv(box_base + 1), null);
  EXPECT_NE(equiv(box_base + 2), null);  // unchanged after the refusal
  EXPECT_TRUE(says("This box cannot be unpacked into the current list"));
  EXPECT_EQ(errorcount, 1);
}

TEST_F(BoxCmds, TheSavedDiscardsAreUnpackedInExtendedMode) {
  extended();
  discptr[2] = newpenalty(1);
  link(discptr[2]) = newkern(0);
  discptr[3] = newpenalty(2);
  run("\\pagediscards\\splitdiscards");
  EXPECT_EQ(types(list()), (std::vector<int>{penalty_node, kern_node, penalty_node}));
  EXPECT_EQ(discptr[2], null);
  EXPECT_EQ(discptr[3], null);
}

TEST_F(BoxCmds, GroupsClosedByTheWrongToken) {
  struct Case {
    const char* text;
    std::string message;
    std::string shown;
    std::vector<int> list;
    int errors;
  } cases[] = {
      // a right brace closing a semi-simple group: dropped
      {"\\begingroup}\\endgroup\\kern1pt",
       "Extra right brace, or a missing ",
       "\\endgroup",
       {kern_node},
       1},
      // an end-group closing a box: the brace is put in first, and then the end-group,
      // read again outside every group, is an extra one
      {"\\hbox{\\endgroup\\kern1pt", "Missing ", "}", {hlist_node, kern_node}, 2},
      // vertical material in a box inside a semi-simple group: the end-group is put in
      // first, then the brace that closes the box, and the skip follows the box
      {"\\hbox{\\begingroup\\vskip 1pt", "Missing ", "\\endgroup ", {hlist_node, glue_node}, 2},
      // an end-group outside every group
      {"\\endgroup\\kern1pt", "Extra ", "\\endgroup", {kern_node}, 1},
      // a right brace outside every group
      {"}\\kern1pt", "Too many right braces", "", {kern_node}, 1},
  };
  for (const Case& c : cases) {
    fresh();
    errorcount = 0;
    const size_t before = output().size();
    run(c.text);
    const std::string out = output().substr(before);
    EXPECT_NE(out.find(c.message + c.shown), std::string::npos) << c.text << out;
    EXPECT_EQ(types(list()), c.list) << c.text;
    EXPECT_EQ(curgroup, bottom_level) << c.text;
    EXPECT_EQ(errorcount, c.errors) << c.text;
  }
}

TEST_F(BoxCmds, AlignmentTokensOutsideAnAlignment) {
  alignstate = 1000000;
  run("&\\rowend\\noalign\\omit");
  EXPECT_TRUE(printed("Misplaced alignment tab character &"s));
  EXPECT_TRUE(printed("Misplaced \\rowend"s));
  EXPECT_TRUE(printed("Misplaced \\noalign"s));
  EXPECT_TRUE(printed("Misplaced \\omit"s));
  EXPECT_EQ(errorcount, 4);
  // Near the balance of an entry a brace is put in before the token instead.
  for (int state : {-1, 2}) {
    alignstate = state;
    curcmd = cmd_tab_mark;
    curchr = '&';
    curtok = 256 * cmd_tab_mark + '&';
    alignerror();
    EXPECT_TRUE(printed("Missing "s + (state < 0 ? "{" : "}") + " inserted"s));
    gettoken();
    EXPECT_EQ(curtok, state < 0 ? 256 * cmd_left_brace + '{' : 256 * cmd_right_brace + '}');
    EXPECT_EQ(alignstate, state < 0 ? state + 1 : state - 1);  // the brace, once read, balances
    // The tab itself comes next (not read here: at balance 0 it would end an entry).
    ASSERT_GT(inputptr, 0);
    const instaterecord below = curinput.loc == null ? inputstack[inputptr - 1] : curinput;
    EXPECT_EQ(info(below.loc), 256 * cmd_tab_mark + '&');
    while (inputptr > 0 && curinput.state == st_token_list) endtokenlist();
  }
}

}  // namespace
