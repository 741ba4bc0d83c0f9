// Assignments and the show commands driven through the real tokenizer, expansion and
// scanners: each case reads a small source and hands every assignment command to
// prefixedcommand, as the chief loop does.
#include "control/nest.h"
#include <gtest/gtest.h>
#include "control/prefixed.h"
#include "files/transcript.h"
#include "typeset/pagebuilder.h"
#include "output/dvi.h"
#include "control/showcmds.h"
#include "expand_fixture.h"
#include "frame/run.h"
#include "memory/arith.h"
#include "search/ryl-make.h"
#include "typeset/pagebuilder.h"

using namespace std::string_literals;

namespace {

using namespace xryl;
using expand_test::pooltext;

// Runs sources against the globals the interpreter itself uses, so each test reads its results
// from the table of equivalents, the registers or the captured output. SetUp puts back the globals
// that tests here change; a test that changes others must restore them itself.
struct PrefixedTest : expand_test::ExpandFixture {
  void SetUp() override {
    ExpandFixture::SetUp();
    Xrylmode = 0;
    set_register_limit(false);
    aftertoken = 0;
    setboxallowed = true;
    longhelpseen = false;
    // Characters still at category 0 become ordinary other characters, and those that already have
    // a category keep it. The backslash is left out here and set just below, so it alone starts
    // control sequences.
    for (int c = 0; c < 256; ++c) cat_code(c) = cat_code(c) == 0 && c != '\\' ? cmd_other_char : cat_code(c);
    cat_code('\\') = cmd_escape;
  }
  // The mode and the register limit change together: the tests that use registers above 255,
  // \protected, the penalty arrays or \interactionmode call this before they run a source.
  void extended() {
    Xrylmode = 1;
    set_register_limit(true);
  }
  // Reads text, performing every assignment and show command; other tokens are dropped.
  void run(const std::string& text) {
    // The appended \ENDTEST is what stops the loop. Tests that must see the tokens left after one
    // command call openfile and prefixedcommand themselves, since this loop would swallow them.
    openfile(text + "\\ENDTEST\n");
    // The bound ends the loop even if a source never reaches \ENDTEST, for instance because a
    // command consumed it.
    for (int k = 0; k < 10000; ++k) {
      getxtoken();
      if (curcs == endloc) break;
      // Assignments form one range of command codes at the top. Braces are handled further down as
      // simple groups, so that local assignments are really undone at the closing brace.
      if (curcmd >= cmd_toks_register && curcmd <= max_command) prefixedcommand();
      else if (curcmd == cmd_show) showwhatever();
      else if (curcmd == cmd_message) issuemessage();
      else if (curcmd == cmd_left_brace) newsavelevel(simple_group);
      else if (curcmd == cmd_right_brace) unsave();
    }
  }
  // The count adds up over all the run calls of a test, so tests that loop over cases set
  // errorcount to 0 before each one.
  int errors() const { return errorcount; }
};

TEST_F(PrefixedTest, RegisterArithmeticRoundsTowardZero) {
  // Integer 5 goes 7, 10, 20, and 20 / -3 is cut to -6, not rounded down to -7. The missing "by"
  // before the 2 and in the \divide of the dimension is accepted.
  run("\\integer5=7 \\advance\\integer5 by 3 \\multiply\\integer5 2 \\divide\\integer5 by -3 "
      "\\dimension2=1.5pt \\multiply\\dimension2 by 3 \\divide\\dimension2 2 "
      "\\glue1=1pt plus 2fil minus 3pt \\advance\\glue1 by 2pt plus 1fill "
      "\\advance\\integer0 by \\integer5");
  EXPECT_EQ(count(5), -6);
  EXPECT_EQ(count(0), -6);
  EXPECT_EQ(dimen(2), 147456);  // 4.5pt / 2 = 2.25pt
  const pointer g = equiv(skip_base + 1);
  EXPECT_EQ(width(g), 3 * 65536);
  // Adding 1fill to 2fil drops the 2fil altogether, so the stretch is 65536 at order fill and not
  // a sum of the two.
  EXPECT_EQ(stretch(g), 65536);  // the higher order wins
  EXPECT_EQ(stretch_order(g), fill);
  EXPECT_EQ(shrink(g), 3 * 65536);
  EXPECT_EQ(errors(), 0);
}

TEST_F(PrefixedTest, OverflowReportsAndKeepsTheValue) {
  // Addition wraps round in 32 bits without a report, while multiplication and division check and
  // leave the register as it was. In the last case 5 times -429496730 is -2147483650, two below
  // the smallest 32-bit integer.
  struct Case {
    const char* text;
    int32_t expected;
    int errs;
  } cases[] = {
      {"\\integer1=2147483647 \\advance\\integer1 by 1 ", INT32_MIN, 0},  // wraps, no error
      {"\\integer1=2147483647 \\multiply\\integer1 by 2 ", INT32_MAX, 1},
      {"\\integer1=-2147483647 \\advance\\integer1 by -2 ", INT32_MAX, 0},
      {"\\integer1=9 \\divide\\integer1 by 0 ", 9, 1},
      {"\\integer1=5 \\multiply\\integer1 by -429496730 ", 5, 1},
  };
  for (const Case& c : cases) {
    errorcount = 0;
    run(c.text);
    EXPECT_EQ(count(1), c.expected) << c.text;
    EXPECT_EQ(errors(), c.errs) << c.text;
  }
  EXPECT_TRUE(printed("! Arithmetic overflow"s));
}

TEST_F(PrefixedTest, DimensionArithmeticAtTheLimit) {
  // 16383.99998pt is 1073741823 scaled points, the largest dimension, so multiplying by 1 passes.
  // Both refused products would still fit in 32 bits: the limit that counts is that of dimensions,
  // not that of integers.
  run("\\dimension0=16383.99998pt \\multiply\\dimension0 by 1 \\multiply\\dimension0 by 2 "
      "\\glue0=8192pt plus 1pt \\multiply\\glue0 by 2 ");
  EXPECT_EQ(dimen(0), max_dimen);
  EXPECT_EQ(errors(), 2);  // 2^31 - 2 and 2^30 are both out of range
  EXPECT_EQ(width(equiv(skip_base)), 8192 * 65536);
}

TEST_F(PrefixedTest, ArithmeticNeedsARegister) {
  run("\\advance\\hskip 3 \\advance\\baselinedistanceglue by 2pt \\multiply\\secondpasstolerance by 3 ");
  EXPECT_TRUE(printed("! Cannot use `"s));
  // Only \hskip is refused. The glue parameter and the integer parameter after it are accepted
  // just as registers are, and the stray 3 is dropped by run.
  EXPECT_EQ(errors(), 1);
}

TEST_F(PrefixedTest, RegistersAbove255InExtendedMode) {
  extended();
  run("\\integer300=4 \\advance\\integer300 by 5 \\dimension4000=2pt \\glue32767=3pt "
      "\\integerdef\\big=1000 \\big=12 \\tokensdef\\tl=500 \\tl={ab}");
  // Registers with these numbers are not read from the table of equivalents: findsaelement looks
  // them up by kind and number and leaves what it finds in curptr.
  findsaelement(kind_int, 300, false);
  ASSERT_NE(curptr, null);
  EXPECT_EQ(int_value(curptr), 9);
  findsaelement(kind_dimen, 4000, false);
  ASSERT_NE(curptr, null);
  EXPECT_EQ(int_value(curptr), 2 * 65536);
  findsaelement(kind_int, 1000, false);
  ASSERT_NE(curptr, null);
  EXPECT_EQ(int_value(curptr), 12);
  // A name for register 1000 gets the general register command, whereas one for a register below
  // 256 gets cmd_assign_int and a direct table location, as ShorthandsNameRegisters shows.
  EXPECT_EQ(eq_type(loc("big")), cmd_register);
  EXPECT_EQ(eq_type(loc("tl")), cmd_toks_register);
  findsaelement(kind_toks, 500, false);
  ASSERT_NE(curptr, null);
  EXPECT_NE(value_ptr(curptr), null);
  EXPECT_EQ(errors(), 0);
}

// A refused value is reported and 0 is stored in its place, so the old code is lost: `!' has
// category 15 after the first case and 0 after the second. Only the delimiter code accepts -1.
TEST_F(PrefixedTest, CodeTablesRefuseOutOfRangeValues) {
  struct Case {
    const char* text;
    int location;
    int32_t expected;
    bool error;
  } cases[] = {
      {"\\categorycode`!=15 ", cat_code_base + '!', 15, false},
      {"\\categorycode`!=16 ", cat_code_base + '!', 0, true},
      {"\\lowercasecode`B=256 ", lc_code_base + 'B', 0, true},
      {"\\uppercasecode`b=-1 ", uc_code_base + 'b', 0, true},
      {"\\spacefactorcode`.=32767 ", sf_code_base + '.', 32767, false},
      {"\\spacefactorcode`.=32768 ", sf_code_base + '.', 0, true},
      {"\\mathcode`x=\"8000 ", math_code_base + 'x', 0x8000, false},
      {"\\mathcode`x=\"8001 ", math_code_base + 'x', 0, true},
      {"\\delimitercode`(=-1 ", del_code_base + '(', -1, false},
      {"\\delimitercode`(=\"1000000 ", del_code_base + '(', 0, true},
  };
  for (const Case& c : cases) {
    errorcount = 0;
    cat_code('!') = cmd_other_char;  // the category cases change it
    run(c.text);
    EXPECT_EQ(eqtb[c.location].hh.rh, c.expected) << c.text;
    EXPECT_EQ(errors(), c.error ? 1 : 0) << c.text;
  }
  EXPECT_TRUE(printed("! Invalid code (16), allowed are 0 to 15"s));
  EXPECT_TRUE(printed("! Invalid code (16777216), allowed is at most 16777215"s));
}

TEST_F(PrefixedTest, DefinitionsLocalGlobalAndExpanded) {
  defmacro("x", "", "X");
  run("{\\def\\a{A}\\globaldef\\b{B}\\expanddef\\c{\\x\\x}\\globalexpanddef\\d{\\x}}");
  EXPECT_EQ(eq_type(loc("a")), cmd_undefined_cs);  // restored at the group's end
  EXPECT_EQ(eq_type(loc("b")), cmd_call);
  EXPECT_EQ(eq_type(loc("c")), cmd_undefined_cs);
  ASSERT_EQ(eq_type(loc("d")), cmd_call);
  // The first link leaves the node with the reference count and the second passes the parameter
  // text. Finding the letter X there, not \x, shows that the body was expanded when it was
  // defined.
  const pointer body = link(link(equiv(loc("d"))));  // past the end of the parameter text
  EXPECT_EQ(info(body), cmd_letter * 256 + 'X');
  EXPECT_EQ(errors(), 0);
}

TEST_F(PrefixedTest, GlobalDefinitionMode) {
  // A negative mode makes even \globaldef and \global local, and a positive one makes plain
  // assignments global. Each mode is set inside its own group, so the second group does not start
  // with the first one's -1.
  run("{\\globaldefinitionmode=-1 \\globaldef\\a{}\\global\\integer1=5 }"
      "{\\globaldefinitionmode=1 \\def\\b{}\\integer2=6 \\chardef\\c=7 }");
  EXPECT_EQ(eq_type(loc("a")), cmd_undefined_cs);
  EXPECT_EQ(count(1), 0);
  EXPECT_EQ(eq_type(loc("b")), cmd_call);
  EXPECT_EQ(count(2), 6);
  EXPECT_EQ(eq_type(loc("c")), cmd_char_given);
}

TEST_F(PrefixedTest, LongOuterAndProtected) {
  extended();
  run("\\long\\def\\a{}\\outer\\def\\b{}\\long\\outer\\def\\c{}\\protected\\def\\d{}"
      "\\long\\global\\integer3=4 ");
  EXPECT_EQ(eq_type(loc("a")), cmd_long_call);
  EXPECT_EQ(eq_type(loc("b")), cmd_outer_call);
  EXPECT_EQ(eq_type(loc("c")), cmd_long_outer_call);
  // Protection has no command code of its own: it is a marker token at the start of the macro's
  // list. Long and outer are told apart by the command code instead.
  EXPECT_EQ(info(link(equiv(loc("d")))), protected_token);
  EXPECT_EQ(count(3), 4);  // the assignment is still made
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(printed("! Only a definition can be long, outer or protected, not `"s));
}

TEST_F(PrefixedTest, PrefixBeforeANonAssignmentIsReadAgain) {
  aftertoken = cs_token_flag + loc("after");
  // The test steps by hand because run would drop the \hskip, which has to come back from the
  // input after the error.
  openfile("\\global\\hskip\\ENDTEST\n");
  getxtoken();
  prefixedcommand();
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(printed("! A prefix cannot be used with `"s));
  getxtoken();
  EXPECT_EQ(curcmd, cmd_hskip);
  EXPECT_NE(aftertoken, 0);  // kept for the next assignment
}

TEST_F(PrefixedTest, AfterAssignmentTokenFollowsTheAssignment) {
  aftertoken = cs_token_flag + loc("after");
  openfile("\\integer1=3 \\ENDTEST\n");
  getxtoken();
  prefixedcommand();
  EXPECT_EQ(aftertoken, 0);
  // The saved token is put in front of the remaining input, so it is the very next one read,
  // before \ENDTEST.
  gettoken();
  EXPECT_EQ(curcs, loc("after"));
}

TEST_F(PrefixedTest, LetToCharactersMacrosAndUndefinedNames) {
  defmacro("m", "", "M");
  run("\\let\\a=b\\let\\c\\m\\let\\d=\\undefinedname\\let\\e= =");
  EXPECT_EQ(eq_type(loc("a")), cmd_letter);
  EXPECT_EQ(equiv(loc("a")), 'b');
  EXPECT_EQ(eq_type(loc("c")), cmd_call);
  EXPECT_EQ(equiv(loc("c")), equiv(loc("m")));
  // A count equal to null stands for one reference, so null + 1 means that \m and \c share a
  // single token list.
  EXPECT_EQ(token_ref_count(equiv(loc("m"))), null + 1);  // a second reference
  EXPECT_EQ(eq_type(loc("d")), cmd_undefined_cs);
  EXPECT_EQ(eq_type(loc("e")), cmd_other_char);  // one space after "=" skipped, then "="
  EXPECT_EQ(equiv(loc("e")), '=');
}

TEST_F(PrefixedTest, LookAheadLetReadsBothTokensAgain) {
  // \a takes the meaning of the second token after it, the letter c, while \b and c both stay in
  // the input in their old order.
  openfile("\\letnext\\a\\b c\\ENDTEST\n");
  getxtoken();
  prefixedcommand();
  EXPECT_EQ(eq_type(loc("a")), cmd_letter);
  EXPECT_EQ(equiv(loc("a")), 'c');
  gettoken();
  EXPECT_EQ(curcs, loc("b"));
  gettoken();
  EXPECT_EQ(curchr, 'c');
}

TEST_F(PrefixedTest, ACharacterOrFrozenNameCannotBeDefined) {
  run("\\def a{}\\chardef\\c=`a ");
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(printed("! Missing control sequence, one inserted"s));
  // The definition goes to the inserted frozen name, so the rest of the source is read normally
  // and \chardef still works.
  EXPECT_EQ(eq_type(frozen_protection_cs), cmd_call);
  EXPECT_EQ(eq_type(loc("c")), cmd_char_given);
  EXPECT_EQ(equiv(loc("c")), 'a');
}

TEST_F(PrefixedTest, ShorthandsNameRegisters) {
  run("\\integerdef\\k=7 \\dimensiondef\\d=8 \\gluedef\\s=9 \\mathgluedef\\m=10 \\tokensdef\\t=11 "
      "\\mathchardef\\mc=\"7FFF \\k=42 ");
  EXPECT_EQ(eq_type(loc("k")), cmd_assign_int);
  EXPECT_EQ(equiv(loc("k")), count_base + 7);
  // Each shorthand stores the table location of its register, base plus number, so \k=42 writes
  // straight into integer register 7.
  EXPECT_EQ(equiv(loc("d")), scaled_base + 8);
  EXPECT_EQ(equiv(loc("s")), skip_base + 9);
  EXPECT_EQ(eq_type(loc("m")), cmd_assign_mu_glue);
  EXPECT_EQ(equiv(loc("t")), toks_base + 11);
  EXPECT_EQ(eq_type(loc("mc")), cmd_math_given);
  EXPECT_EQ(equiv(loc("mc")), 0x7FFF);
  EXPECT_EQ(count(7), 42);
}

TEST_F(PrefixedTest, GlueAndTokenListAssignments) {
  run("\\glue3=0pt plus 0fil \\tokens0={}\\tokens1=\\tokens0 \\tokens2={a}\\tokens3=\\tokens2 "
      "\\outputroutinetokens={\\x}\\everyparagraphtokens={}");
  // Glue with all parts zero is replaced by the shared zero specification, even when written with
  // an infinite order. In the same way an empty token list is stored as null, not as a list
  // without tokens.
  EXPECT_EQ(equiv(skip_base + 3), zero_glue_spec);
  EXPECT_EQ(eq_type(toks_base), cmd_undefined_cs);
  EXPECT_EQ(equiv(toks_base + 1), null);
  EXPECT_EQ(equiv(toks_base + 3), equiv(toks_base + 2));
  // The output routine is stored with braces round it, so {\x} becomes three tokens after the head
  // node.
  const pointer o = link(equiv(output_routine_loc));
  EXPECT_EQ(info(o), cmd_left_brace * 256 + '{');
  EXPECT_EQ(info(link(o)), cs_token_flag + loc("x"));
  EXPECT_EQ(info(link(link(o))), cmd_right_brace * 256 + '}');
  EXPECT_EQ(equiv(every_par_loc), null);
}

TEST_F(PrefixedTest, ShapesAndPenaltyArrays) {
  extended();
  run("\\paragraphshape 2 1pt 2pt 3pt 4pt \\interlinepenalties 3 10 20 30 \\clubpenalties 2 5 6 ");
  // The words after the head hold pairs, and info gives the number of pairs. A shape of 2 lines
  // has 4 dimensions. A penalty array stores its count first, so 3 penalties take 4 words, or 2
  // pairs, and 2 penalties need the closing 0 to fill the second pair.
  const pointer p = equiv(par_shape_loc);
  ASSERT_NE(p, null);
  EXPECT_EQ(info(p), 2);
  EXPECT_EQ(intval(p + 3), 3 * 65536);
  EXPECT_EQ(intval(p + 4), 4 * 65536);
  const pointer q = equiv(inter_line_penalties_loc);
  EXPECT_EQ(info(q), 2);
  EXPECT_EQ(intval(q + 1), 3);
  EXPECT_EQ(intval(q + 4), 30);
  const pointer c = equiv(club_penalties_loc);
  EXPECT_EQ(intval(c + 3), 6);
  EXPECT_EQ(intval(c + 4), 0);  // an even count gets a closing 0
  // A count that is not positive removes the shape, leaving null.
  run("\\paragraphshape -1 ");
  EXPECT_EQ(equiv(par_shape_loc), null);
}

TEST_F(PrefixedTest, AHugeShapeStopsBeforeAllocating) {
  extended();
  termout = stderr;  // the death tests match what the child writes to stderr
  selector = sel_terminal;
  // EXPECT_EXIT runs the statement in a child process, so the parent goes on to the second case.
  // Two dimensions for each of 2000000000 lines make 4000000000, more than a 32-bit integer holds.
  EXPECT_EXIT(run("\\paragraphshape 2000000000 "), ::testing::ExitedWithCode(1),
              "main memory size"s);
  EXPECT_EXIT(run("\\widowpenalties 2147483647 "), ::testing::ExitedWithCode(1),
              "main memory size"s);
}

TEST_F(PrefixedTest, InteractionModes) {
  logopened = false;
  // The selector depends on both the mode and the log: batch mode without an open log prints
  // nowhere, and scroll mode with one prints to both.
  run("\\batchmode ");
  EXPECT_EQ(interaction, batchmode);
  EXPECT_EQ(selector, sel_none);
  EXPECT_TRUE(skw_make_ryl_discard_errors);
  logopened = true;
  run("\\scrollmode ");
  EXPECT_EQ(selector, sel_terminal_and_log);
  EXPECT_FALSE(skw_make_ryl_discard_errors);
  logopened = false;
  selector = sel_terminal;
  extended();
  run("\\interactionmode=1 \\interactionmode=4 ");
  // The value 1 selects non-stop mode. The refused 4 leaves that mode in place.
  EXPECT_EQ(interaction, nonstopmode);
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(printed("! Bad interaction mode (4)"s));
  interaction = scrollmode;
}

TEST_F(PrefixedTest, ListAndPageQuantities) {
  nestsize = 40;
  allocnest();
  // The current list is horizontal inside a negative horizontal one, so \previouslines has to go
  // out two levels to find a vertical list.
  curlist.mode = horizontal_mode;
  curlist.aux.hh.lh = 1000;
  nest[0].mode = vertical_mode;
  nestptr = 1;
  nest[1].mode = -horizontal_mode;
  run("\\spacefactor=0 \\spacefactor=2000 \\previouslines=5 \\previouslines=-1 \\deadcycles=3 "
      "\\insertpenalties=7 \\pagegoal=10pt ");
  EXPECT_EQ(curlist.aux.hh.lh, 2000);
  EXPECT_EQ(nest[0].prev_graf, 5);  // the enclosing vertical list's count
  // The two errors are the space factor 0 and the negative line count. Neither refused value
  // replaces the good one.
  EXPECT_EQ(errors(), 2);
  EXPECT_EQ(deadcycles, 3);
  EXPECT_EQ(insertpenalties, 7);
  EXPECT_EQ(pagesofar[0], 10 * 65536);
  nestptr = 0;
  curlist.mode = vertical_mode;
}

TEST_F(PrefixedTest, BoxDimensionsAndRefusedBoxAssignments) {
  const pointer b = newnullbox();
  equiv(box_base + 4) = b;
  // No box was put in register 5, and setting its width reports nothing: the one error counted
  // below comes from \setbox.
  run("\\boxwidth4=3pt \\boxheight4=2pt \\boxdepth4=1pt \\boxwidth5=9pt ");
  EXPECT_EQ(width(b), 3 * 65536);
  EXPECT_EQ(height(b), 2 * 65536);
  EXPECT_EQ(depth(b), 65536);
  setboxallowed = false;
  run("\\setbox1=");
  EXPECT_TRUE(printed("! Not allowed here: \\setbox"s));
  EXPECT_EQ(errors(), 1);
}

TEST_F(PrefixedTest, ShowCountsNoErrorInNonStopModes) {
  defmacro("m", "", "M");
  interaction = nonstopmode;
  run("\\showmeaning\\m \\showmeaning a\\showvalue\\integer0 ");
  EXPECT_EQ(errors(), 0);
  EXPECT_TRUE(printed("> \\m="));
  // Showing something leaves the error count at 0 here, but the history still records run_errors.
  EXPECT_EQ(history, run_errors);
  interaction = scrollmode;
}

TEST_F(PrefixedTest, MessagesWrapAndErrorMessagesHelp) {
  maxprintline = 16;  // the second message would pass 14
  run("\\message{abcdefgh}\\message{ijklmnop}\\message{q}");
  // The first message fills 8 columns and the second would reach 16, so it starts a new line. The
  // q still fits there and follows after a space.
  EXPECT_TRUE(printed("abcdefgh\nijklmnop q"));
  maxprintline = 79;
  run("\\errormessage{first}\\errormessage{second}");
  EXPECT_EQ(errors(), 2);
  EXPECT_TRUE(printed("! first."));
  EXPECT_TRUE(longhelpseen);  // the long help is given once in the non-stop modes
}

TEST_F(PrefixedTest, CaseChangeLeavesControlSequencesAlone) {
  // Characters given no uppercase code here, such as 1, must come out unchanged.
  for (int c = 'a'; c <= 'z'; ++c) uc_code(c) = c - 'a' + 'A';
  uc_code('~') = '!';
  openfile("\\uppercase{a\\b~1}\\ENDTEST\n");
  getxtoken();
  shiftcase();
  std::vector<halfword> got;
  for (int k = 0; k < 4; ++k) {
    gettoken();
    got.push_back(curtok);
  }
  // Only the character code changes and the category stays: the active ~ becomes an active !, not
  // an ordinary one.
  EXPECT_EQ(got, (std::vector<halfword>{cmd_letter * 256 + 'A', cs_token_flag + loc("b"),
                                        cs_token_flag + active_base + '!',
                                        cmd_other_char * 256 + '1'}));
}

}  // namespace
