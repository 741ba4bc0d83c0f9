// The input stack: the two-line context display and its cuts, the level count limit,
// token-list levels with their references and arguments, backing up, pseudo files, the
// end-of-file warning and the capacity overflows.
#include "input_fixture.h"

using namespace xryl_test;

namespace {

// Puts text on the current file level as an already read line, positioned at offset.
void setline(const std::string& text, int offset) {
  // The level must already be open. With "ab\r" and offset 1, a counts as read and b is next.
  // first moves past the line so that a level opened later starts behind it.
  std::memcpy(buffer + curinput.start, text.data(), text.size());
  curinput.limit = curinput.start + static_cast<int>(text.size()) - 1;
  curinput.loc = curinput.start + offset;
  first = curinput.limit + 1;
}

TEST_F(InputFixture, ContextOfAnErrorInAMacroCalledFromAFile) {
  int foo = define("foo", cmd_call, null);
  openfile("");
  line = 1;
  setline("\\foo bar\r", 4);
  pointer body = list({256 * cmd_letter + 'x', 256 * cmd_letter + 'y', 256 * cmd_letter + 'z'},
                      true);
  begintokenlist(body, tl_macro);
  curinput.name = foo;
  curinput.loc = link(link(body));  // x has been read
  print(s_error_prefix);
  showcontext();
  // The cut between the two lines is at loc: "\foo x" fills 6 columns, so yz is indented by 6. The
  // closing \r equals the end-of-line character and is not shown.
  EXPECT_EQ(output(),
            "! \n"
            "\\foo x\n"
            "      yz\n"
            "line 1 \\foo\n"
            "            bar");
  EXPECT_EQ(baseptr, 1);
}

TEST_F(InputFixture, ContextEndOfLineCharacter) {
  struct Case {
    const char* name;
    std::string text;
    int eol;
    const char* want;
  };
  // In both cases limit is at the \r, which is hidden only while it equals the current end-of-line
  // character.
  std::vector<Case> cases = {
      {"appended character hidden", "ab\r", '\r', "line 4 a\n        b"},
      {"suppressed character shows the last one", "ab\r", -1, "line 4 a\n        b^^M"},
  };
  for (auto& c : cases) {
    fresh();
    int_par(end_of_line_character) = c.eol;
    openfile("");
    line = 4;
    setline(c.text, 1);
    showcontext();
    EXPECT_EQ(output(), c.want) << c.name;
  }
}

TEST_F(InputFixture, LongLinesAreCutOnBothSides) {
  errorline = 40;
  halferrorline = 20;
  std::string text;
  for (int k = 0; k < 80; ++k) text.push_back(static_cast<char>('0' + k % 10));
  openfile("");
  line = 1;
  setline(text, 50);
  showcontext();
  std::string o = output();
  size_t nl = o.find('\n');
  std::string l1 = o.substr(0, nl), l2 = o.substr(nl + 1);
  EXPECT_EQ(l1, "line 1 ...0123456789");
  EXPECT_EQ(l1.size(), 20u);
  // Offset 50 falls on a digit 0; 20 blanks, 17 digits and 3 dots fill the 40 of errorline.
  EXPECT_EQ(l2, std::string(20, ' ') + "01234567890123456...");
  EXPECT_EQ(l2.size(), 40u);
}

TEST_F(InputFixture, ErrorContextLineCountLimitsTheLevels) {
  struct Case {
    int count;
    int inserted_shown;
    bool ellipsis;
  };
  // The top level and the file line appear for each count. A count of 5 adds five of the eight
  // insertions below the top, giving 6 and an ellipsis; 0 adds none but keeps the ellipsis; -1
  // drops that too; 100 has room for all nine.
  for (Case c : {Case{5, 6, true}, Case{0, 1, true}, Case{-1, 1, false}, Case{100, 9, false}}) {
    fresh();
    int_par(error_context_line_count) = c.count;
    openfile("");
    line = 1;
    setline("ab\r", 1);
    for (int k = 0; k < 9; ++k) inslist(list({256 * cmd_letter + 'q'}));
    showcontext();
    std::string o = output();
    int shown = 0;
    for (size_t at = o.find("<inserted>"); at != std::string::npos;
         at = o.find("<inserted>", at + 1))
      ++shown;
    EXPECT_EQ(shown, c.inserted_shown) << c.count;
    EXPECT_EQ(o.find("\n...\n") != std::string::npos, c.ellipsis) << c.count << o;
    EXPECT_NE(o.find("line 1 a"), std::string::npos) << c.count;
  }
}

TEST_F(InputFixture, BackedUpTokensInTheContext) {
  openfile("");
  line = 1;
  setline("ab\r", 1);
  curtok = 256 * cmd_letter + 'r';
  backinput();
  // A backed-up list that is used up and lies below another level is left out of the display.
  curinput.loc = null;  // already reread
  inslist(list({256 * cmd_letter + 'q'}));
  showcontext();
  EXPECT_EQ(output().find("<read again>"), std::string::npos);
  fresh();
  openfile("");
  setline("ab\r", 1);
  curtok = 256 * cmd_letter + 'r';
  backinput();
  showcontext();  // still to be read, on top
  EXPECT_NE(output().find("<next to read> \n               r"), std::string::npos) << output();
  // Reading r uses up the list but leaves its level in place until the next getnext, so it is
  // still on top.
  next(1);
  showcontext();  // reread, but the top level
  EXPECT_NE(output().find("<read again> r"), std::string::npos) << output();
}

TEST_F(InputFixture, BackingUpABraceKeepsTheAlignState) {
  openfile("x\n");
  // Reading a left brace adds 1 to alignstate and a right brace takes 1 off, so backing up has to
  // undo that: 0 becomes -1, then 0 again after rereading.
  alignstate = 0;
  curtok = 256 * cmd_left_brace + '{';
  backinput();
  EXPECT_EQ(alignstate, -1);
  EXPECT_EQ(next(1), (std::vector<Tok>{ch(cmd_left_brace, '{')}));
  EXPECT_EQ(alignstate, 0);
  curtok = 256 * cmd_right_brace + '}';
  backinput();
  EXPECT_EQ(alignstate, 1);
}

TEST_F(InputFixture, MacroLevelReadsArgumentsAndReleasesThem) {
  // The middle token stands for argument 2, which is paramstack[1] since the stack counts from 0;
  // hence 2 and 3 come between a and b. Argument 1 is not used but is released with the other.
  pointer body = list({256 * cmd_letter + 'a', 256 * cmd_car_ret + 2, 256 * cmd_letter + 'b'},
                      true);
  token_ref_count(body) = null + 1;  // the macro's own reference
  begintokenlist(body, tl_macro);
  curinput.name = define("m", cmd_call, body);
  curinput.loc = link(body);
  paramstack[0] = list({256 * cmd_other_char + '1'});
  paramstack[1] = list({256 * cmd_other_char + '2', 256 * cmd_other_char + '3'});
  // Raised only after begintokenlist, so both arguments lie above the level's starting point and
  // are released when it ends.
  paramptr = maxparamstack = 2;
  EXPECT_EQ(token_ref_count(body), null + 2);
  terminal("z\n");
  EXPECT_EQ(next(5), (std::vector<Tok>{ch(cmd_letter, 'a'), ch(cmd_other_char, '2'),
                                       ch(cmd_other_char, '3'), ch(cmd_letter, 'b'),
                                       ch(cmd_letter, 'z')}));
  EXPECT_EQ(paramptr, 0);
  EXPECT_EQ(token_ref_count(body), null + 1);
  EXPECT_EQ(inputptr, 0);
}

TEST_F(InputFixture, InsertedListsAreTraced) {
  int_par(trace_macro_expansion) = 2;
  pointer l = list({256 * cmd_letter + 'a', 256 * cmd_letter + 'b'}, true);
  begintokenlist(l, tl_every_paragraph);
  EXPECT_EQ(token_ref_count(l), null + 1);
  EXPECT_NE(output().find("=>ab"), std::string::npos) << output();
  EXPECT_EQ(next(2), (std::vector<Tok>{ch(cmd_letter, 'a'), ch(cmd_letter, 'b')}));
}

TEST_F(InputFixture, FinishedInsertionsGoBeforeThePrompt) {
  beginfilereading();  // a line the user inserted, read to its end
  curinput.limit = curinput.start - 1;
  curinput.loc = curinput.start;
  clearforerrorprompt();
  EXPECT_EQ(inputptr, 0);
  EXPECT_EQ(inopen, 0);
}

// Pseudo files: lines cut at the newline character, read with the current categories.
TEST_F(InputFixture, PseudoFileLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Tok> want;
  };
  // cs is 0 as a mark: the table is built before fresh runs, and the loop below puts in the
  // current meaning and location of par.
  const Tok par{cmd_active_char, 256, 0};
  std::vector<Case> cases = {
      {"lines with their line ends", "{ab|c}z\n",
       {ch(cmd_letter, 'a'), ch(cmd_letter, 'b'), sp(), ch(cmd_letter, 'c'), sp(),
        ch(cmd_letter, 'z')}},
      {"final newline adds no line", "{ab|}z\n", {ch(cmd_letter, 'a'), ch(cmd_letter, 'b'),
                                                   sp(), ch(cmd_letter, 'z')}},
      {"two newlines give an empty line", "{a||b}z\n",
       {ch(cmd_letter, 'a'), sp(), par, ch(cmd_letter, 'b'), sp(), ch(cmd_letter, 'z')}},
      {"empty text has no lines", "{}z\n", {ch(cmd_letter, 'z')}},
  };
  for (auto& c : cases) {
    fresh();
    int_par(newline_character) = '|';
    openfile(c.text);
    pseudostart();
    EXPECT_EQ(curinput.name, name_pseudo) << c.name;
    std::vector<Tok> want = c.want;
    for (auto& t : want)
      if (t == par) t = cs(parloc);
    EXPECT_EQ(next(static_cast<int>(want.size())), want) << c.name;
    // The closing z comes from the real file, so by then the pseudo file must be gone and one file
    // level left.
    EXPECT_EQ(pseudofiles, null) << c.name;
    EXPECT_EQ(inopen, 1) << c.name;
  }
}

TEST_F(InputFixture, PseudoFileClosedEarly) {
  int_par(newline_character) = '|';
  int_par(trace_pseudo_files) = 1;
  openfile("{ab|cd}z\n");
  pseudostart();
  EXPECT_EQ(openparens, 1);
  next(1);
  // forceeof ends the pseudo file after the line being read: b and its line end still come, cd is
  // skipped.
  forceeof = true;
  EXPECT_EQ(next(3), (std::vector<Tok>{ch(cmd_letter, 'b'), sp(), ch(cmd_letter, 'z')}));
  EXPECT_EQ(pseudofiles, null);
  EXPECT_EQ(openparens, 0);
  EXPECT_NE(output().find("(pseudo file )"), std::string::npos) << output();
}

TEST_F(InputFixture, PseudoFileLineNumbersInTheContext) {
  int_par(newline_character) = '|';
  openfile("x\ny\n{ab|cd}\n");
  next(4);  // x y and their line ends: line 3 is next
  pseudostart();
  next(4);  // a b, line end, c
  // With | still the newline character, the display of {ab|cd} would itself be split there.
  int_par(newline_character) = -1;
  showcontext();
  EXPECT_EQ(output(), "line 2 c\n        d\nline 3 {ab|cd}\n              ");
}

TEST_F(InputFixture, FileEndingInsideAConditionalWarns) {
  int_par(trace_nesting_problems) = 1;
  terminal("z\n");
  openfile("a\n");
  // Added after openfile, so the file ends with a conditional open that was not there at its
  // start.
  pointer cond = getnode(2);
  link(cond) = null;
  condptr = cond;
  ifline = 7;
  iflimit = fi_code;
  next(3);
  EXPECT_NE(output().find("Warning: the file ends inside "), std::string::npos) << output();
  EXPECT_NE(output().find(" begun on line 7, left open"), std::string::npos) << output();
  EXPECT_EQ(condptr, cond);
  EXPECT_EQ(history, run_warned);
}

TEST_F(InputFixture, CapacityOverflows) {
  // EXPECT_EXIT runs the block in a child process and matches its stderr, hence the change of
  // termout; the filled stack does not reach the next block. The loop makes 41 pushes for 40
  // places.
  EXPECT_EXIT(
      {
        termout = stderr;
        for (int k = 0; k <= stacksize; ++k) inslist(null);
      },
      ::testing::ExitedWithCode(1), "input stack size=40");
  EXPECT_EXIT(
      {
        termout = stderr;
        for (int k = 0; k <= maxinopen; ++k) beginfilereading();
      },
      ::testing::ExitedWithCode(1), "text input levels=6");
  // first at bufsize leaves no room for another line.
  EXPECT_EXIT(
      {
        termout = stderr;
        first = bufsize;
        beginfilereading();
      },
      ::testing::ExitedWithCode(1), "buffer size=600");
}

}  // namespace
