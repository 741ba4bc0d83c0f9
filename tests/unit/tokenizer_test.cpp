// The tokenizer: category codes, control-sequence names, the two-caret notation, line ends,
// the outer guard with its inserted tokens, file ends, pauses and the alignment switch.
#include "input_fixture.h"

using namespace xryl_test;

namespace {

// A row pairs an input text with the tokens expected from it, where a Tok is command, character
// code and control-sequence location, in the order of curcmd, curchr and curcs.
struct CatCase {
  const char* name;
  std::string text;
  int eol;  // end_of_line_character
  std::vector<Tok> want;
};

TEST_F(InputFixture, CategoryCodes) {
  const Tok par{cmd_active_char, 256, 0};  // cs filled in below
  std::vector<CatCase> cases = {
      {"spaces collapse mid line", "a   b\n", '\r',
       {ch(cmd_letter, 'a'), sp(), ch(cmd_letter, 'b'), sp()}},
      {"spaces skipped at line start", "   a\n", '\r', {ch(cmd_letter, 'a'), sp()}},
      {"empty line is a paragraph end", "a\n\nb\n", '\r',
       {ch(cmd_letter, 'a'), sp(), par, ch(cmd_letter, 'b')}},
      {"blank line is one paragraph end", "a\n    \nb\n", '\r',
       {ch(cmd_letter, 'a'), sp(), par, ch(cmd_letter, 'b')}},
      {"comment eats the line end", "a%b c\nd\n", '\r',
       {ch(cmd_letter, 'a'), ch(cmd_letter, 'd'), sp()}},
      {"ignored character", "a^^@b\n", '\r', {ch(cmd_letter, 'a'), ch(cmd_letter, 'b')}},
      {"other space character gives code 32", "a!b\n", '\r',
       {ch(cmd_letter, 'a'), sp(), ch(cmd_letter, 'b')}},
      {"each category's token", "{}$&#^_1\n", '\r',
       {ch(cmd_left_brace, '{'), ch(cmd_right_brace, '}'), ch(cmd_math_shift, '$'),
        ch(cmd_tab_mark, '&'), ch(cmd_mac_param, '#'), ch(cmd_sup_mark, '^'),
        ch(cmd_sub_mark, '_'), ch(cmd_other_char, '1'), sp()}},
      {"active character", "~a\n", '\r',
       {{cmd_undefined_cs, null, active_base + '~'}, ch(cmd_letter, 'a')}},
      {"no end-of-line character, no space", "a\nb\n", -1,
       {ch(cmd_letter, 'a'), ch(cmd_letter, 'b')}},
  };
  // The category and end-of-line settings go in after fresh() and before openfile(), so they are
  // in force when the first line of the row is read.
  for (auto& c : cases) {
    fresh();
    cat_code('!') = cmd_spacer;
    int_par(end_of_line_character) = c.eol;
    // The rows are built before fresh() runs, so paragraph ends stand in them as the placeholder
    // with location 0. It is replaced here, once the state is set up, by the real parloc.
    for (auto& t : c.want)
      if (t == par) t = {cmd_active_char, 256, parloc};
    openfile(c.text);
    // As many tokens are read as the row lists, so surplus tokens after them go unnoticed. To show
    // that something is dropped, a row needs a later token, as the comment row has the d of its
    // second line.
    EXPECT_EQ(next(static_cast<int>(c.want.size())), c.want) << c.name;
  }
}

// The count goes from 0 to 1 at the first brace, then to 2 and back to 1 over the next two tokens.
TEST_F(InputFixture, BracesCountAlignState) {
  openfile("{{}\n");
  alignstate = 0;
  next(1);
  EXPECT_EQ(alignstate, 1);
  next(2);
  EXPECT_EQ(alignstate, 1);
}

// The bad character yields no token of its own: after the report getnext goes on in the same line,
// so the second token is b. Deletions must be allowed again by the time it returns.
TEST_F(InputFixture, InvalidCharacterIsReportedAndDropped) {
  openfile("a^^?b\n");  // ^^? is code 127
  EXPECT_EQ(next(2), (std::vector<Tok>{ch(cmd_letter, 'a'), ch(cmd_letter, 'b')}));
  EXPECT_NE(output().find("! Character of the invalid category skipped"), std::string::npos);
  EXPECT_EQ(history, run_errors);
  EXPECT_TRUE(deletionsallowed);
}

TEST_F(InputFixture, ControlSequences) {
  struct Case {
    const char* name;
    std::string text;
    int eol;
    std::vector<std::string> want;  // "\name" for a control sequence, else one character
  };
  // In the caret forms, two lower-case hex digits give the code directly: ^^63 is 99, the letter
  // c, and ^^5c is 92, the backslash. Otherwise 64 is added to or taken from the next character:
  // ^^! is 33 + 64 = 97, the letter a, so \ab^^!d is \abad, and ^^M is 77 - 64 = 13, the carriage
  // return.
  std::vector<Case> cases = {
      {"letters end at a non-letter", "\\abc1\n", '\r', {"\\abc", "1"}},
      {"spaces after a word skipped", "\\abc   d\n", '\r', {"\\abc", "d"}},
      {"one letter name", "\\a1\n", '\r', {"\\a", "1"}},
      {"symbol keeps the spaces after it", "\\,  d\n", '\r', {"\\,", " ", "d"}},
      {"control space skips spaces", "\\   d\n", '\r', {"\\ ", "d"}},
      {"hex form inside a name", "\\ab^^63d e\n", '\r', {"\\abcd", "e"}},
      {"letter form inside a name", "\\ab^^!d e\n", '\r', {"\\abad", "e"}},
      {"^^5c makes an escape", "^^5cab x\n", '\r', {"\\ab", "x"}},
      {"^^5c as a name", "\\^^5c x\n", '\r', {"\\\\", " ", "x"}},
      {"^^M inside a name ends the line", "\\ab^^Mcd\nx\n", '\r', {"\\ab", "x"}},
      {"^^M in text ends the line as a space", "a^^Mb\nc\n", '\r', {"a", " ", "c"}},
      {"escape ends the line", "a\\\n", -1, {"a", "\\"}},
  };
  for (auto& c : cases) {
    fresh();
    int_par(end_of_line_character) = c.eol;
    define("abc", cmd_letter, 0);  // known names are found without entering them
    define("abcd", cmd_letter, 0);
    define("abad", cmd_letter, 0);
    define("ab", cmd_letter, 0);
    openfile(c.text);
    // The expected tokens are built after the definitions, because cs() has to find the names and
    // cat_code must give the categories in force for this row.
    std::vector<Tok> want;
    for (auto& w : c.want) {
      // The lone backslash is tested first: it stands for the empty name, and would otherwise fall
      // into the branch for longer names with nothing after the backslash. Two-character entries
      // are single-character names, found at single_base plus the code without a definition.
      if (w == "\\")
        want.push_back(cs(null_cs));
      else if (w[0] == '\\' && w.size() == 2)
        want.push_back(cs(single_base + static_cast<unsigned char>(w[1])));
      else if (w[0] == '\\')
        want.push_back(cs(w.c_str() + 1));
      else if (w == " ")
        want.push_back(sp());
      else
        want.push_back(ch(cat_code(static_cast<unsigned char>(w[0])), w[0]));
    }
    EXPECT_EQ(next(static_cast<int>(want.size())), want) << c.name;
  }
}

// A caret form inside a name is rewritten in the buffer itself. The four bytes ^^63 become the one
// byte c and the rest of the line moves down by three, so 11 bytes, counting the carriage return,
// become 8.
TEST_F(InputFixture, HexFormInNameShortensTheLine) {
  define("abcd", cmd_letter, 0);
  openfile("\\ab^^63d e\n");
  next(1);
  // limit is the index of the last byte of the line, here the end-of-line character, hence the +
  // 1.
  int len = curinput.limit - curinput.start + 1;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + curinput.start), len), "\\abcd e\r");
  // first has to come down together with limit, so that it still marks the position just after the
  // line.
  EXPECT_EQ(first, curinput.limit + 1);
}

TEST_F(InputFixture, TwoCaretsInText) {
  struct Case {
    const char* name;
    std::string text;
    int eol;
    std::vector<int> codes;  // character codes delivered
  };
  // Codes below 64 go up by 64 and the others below 128 go down: backslash 92 gives 28, A 65 gives
  // 1, z 122 gives 58, and the carriage return 13 gives 77. In ^^4A the capital is no hex digit,
  // so 4 alone is converted, 52 + 64 = 116, and the A stays as text. With no character after the
  // carets, or one of 128 and up, both carets remain.
  std::vector<Case> cases = {
      {"caret then backslash", "^^\\1\n", -1, {28, '1'}},
      {"upper-case A", "^^A\n", -1, {1}},
      {"upper-case hex is not hex", "^^4A\n", -1, {116, 'A'}},
      {"non-hex letter", "^^z\n", -1, {58}},
      {"line end after the carets", "^^\n", '\r', {77}},
      {"suppressed line end", "^^\n", -1, {'^', '^'}},
      {"eighth-bit byte stops it", "^^\xe9\n", -1, {'^', '^', 0xe9}},
      {"hex pair to a letter", "^^41b\n", -1, {'A', 'b'}},
  };
  for (auto& c : cases) {
    fresh();
    int_par(end_of_line_character) = c.eol;
    openfile(c.text);
    std::vector<Tok> want;
    for (int k : c.codes) want.push_back(ch(cat_code(k), k));
    EXPECT_EQ(next(static_cast<int>(want.size())), want) << c.name;
  }
}

// The order matters: getnext meets the unknown name first and must not enter it, while gettoken
// then creates it. The other way round, getnext would find the name already there.
TEST_F(InputFixture, NewNamesOnlyThroughGettoken) {
  openfile("\\zork \\zork\n");
  getnext();
  EXPECT_EQ(curcs, undefined_control_sequence);
  gettoken();
  EXPECT_NE(curcs, undefined_control_sequence);
  EXPECT_EQ(curtok, cs_token_flag + lookup("zork"));
}

// The outer guard: the message, the space that replaces the token, and what is read next.
TEST_F(InputFixture, OuterChecks) {
  struct Case {
    const char* name;
    int status;
    std::string text;
    std::string message;
    std::vector<std::string> tokens;  // what getnext yields: from the error on
  };
  // An outer macro is replaced by a space, then come the tokens that close the interrupted scan,
  // and last the macro itself, read again. At a file end there is nothing to replace, so the
  // closing token comes first.
  std::vector<Case> cases = {
      {"in a definition", ss_defining, "\\out\n",
       "! An outer control sequence came inside a definition of \\foo.", {" ", "}", "\\out"}},
      {"in a macro argument", ss_matching, "\\out\n",
       "! An outer control sequence came inside a macro argument of \\foo.",
       {" ", "\\par", "\\out"}},
      {"in a preamble", ss_aligning, "\\out\n",
       "! An outer control sequence came inside a preamble of \\foo.",
       {" ", "\\cr", "}", "\\out"}},
      {"in a balanced text", ss_absorbing, "\\out\n",
       "! An outer control sequence came inside a balanced text of \\foo.",
       {" ", "}", "\\out"}},
      {"file ends in a definition", ss_defining, "",
       "! The file ended inside a definition of \\foo.", {"}"}},
      {"in skipped conditional text", ss_skipping, "\\out\n",
       "; text skipped since line 3.", {" ", "\\fi", "\\out"}},
      {"file ends in skipped text", ss_skipping, "", "; text skipped since line 3.", {"\\fi"}},
  };
  for (auto& c : cases) {
    fresh();
    int out = define("out", cmd_outer_call, null);
    int foo = define("foo", cmd_call, null);
    // The one-token list stands for the definition read so far; its x is what the check on the
    // unfinished definition looks for in the output.
    defref = list({256 * cmd_letter + 'x'}, true);
    scannerstatus = c.status;
    warningindex = foo;
    skipline = 3;
    // A start value unlike any expected result, so that the check after the preamble row proves
    // alignstate was set anew: to -1000000, less one for the brace.
    alignstate = 7;
    openfile(c.text);
    for (size_t k = 0; k < c.tokens.size(); ++k) {
      getnext();
      // The status must still be the row's own during the first getnext, which raises the error.
      // Left in place, it would make the outer macro fail again when it is reread as the last
      // token.
      if (k == 0) scannerstatus = ss_normal;  // the interrupted scan is over
      const std::string& w = c.tokens[k];
      Tok want = w == " "        ? sp()
                 : w == "}"      ? ch(cmd_right_brace, '}')
                 : w == "\\par" ? cs(parloc)
                 : w == "\\cr"  ? cs(frozen_cr_cs)
                 : w == "\\fi"  ? cs(frozen_fi_cs)
                                 : cs(out);
      EXPECT_EQ((Tok{curcmd, curchr, curcs}), want) << c.name << " " << w;
    }
    std::string o = output();
    EXPECT_NE(o.find(c.message), std::string::npos) << c.name << ": " << o;
    if (c.status == ss_defining) {
      EXPECT_NE(o.find("Unfinished definition?\nx"), std::string::npos) << c.name << ": " << o;
    }
    if (c.status == ss_matching) {
      EXPECT_EQ(longstate, cmd_outer_call);
    }
    if (c.status == ss_aligning) {
      EXPECT_EQ(alignstate, -1000000 - 1);  // and the inserted right brace was read
    }
  }
}

// The macro comes from a pushed-back token list here, not from a file line, and a space must still
// be delivered in its place.
TEST_F(InputFixture, OuterMacroFromATokenListIsGuarded) {
  int out = define("out", cmd_outer_call, null);
  scannerstatus = ss_absorbing;
  warningindex = out;
  backlist(list({cs_token_flag + out}));
  getnext();
  EXPECT_EQ(curcmd, cmd_spacer);
  EXPECT_NE(output().find("! An outer control sequence came inside a balanced text"),
            std::string::npos);
}

// The inserted X comes after the last token of the file and before input returns to the terminal,
// which supplies the z.
TEST_F(InputFixture, EveryEofInsertedOncePerFile) {
  equiv(every_eof_loc) = list({256 * cmd_letter + 'X'}, true);
  terminal("z\n");
  openfile("a\n");
  EXPECT_EQ(next(4), (std::vector<Tok>{ch(cmd_letter, 'a'), sp(), ch(cmd_letter, 'X'),
                                       ch(cmd_letter, 'z')}));
  // Equal first and last positions mean at most one closing parenthesis; the next check rules out
  // none at all, where both searches would also agree.
  EXPECT_EQ(output().find(')'), output().rfind(')'));
  EXPECT_NE(output().find(')'), std::string::npos);
  EXPECT_EQ(inopen, 0);
}

// An empty answer keeps the line shown, and any text replaces it whole, so b is never delivered
// and n, e, w come instead.
TEST_F(InputFixture, PauseEachLine) {
  int_par(pause_each_line) = 1;
  terminal("\nnew\n");  // keep the first line, replace the second
  openfile("a\nb\n");
  EXPECT_EQ(next(5), (std::vector<Tok>{ch(cmd_letter, 'a'), sp(), ch(cmd_letter, 'n'),
                                       ch(cmd_letter, 'e'), ch(cmd_letter, 'w')}));
  EXPECT_NE(output().find("a > "), std::string::npos) << output();
}

// The line is placed in the buffer by hand, without an end-of-line character, so no space follows
// the b. When it is used up, getnext returns command 0 with character 0 instead of fetching
// another line, and the caller can tell that the line is over.
TEST_F(InputFixture, ReadLineEndsWithTheNullPair) {
  beginfilereading();
  curinput.name = 3;  // a line of read stream 2
  std::memcpy(buffer + curinput.start, "ab", 2);
  curinput.limit = curinput.start + 1;
  curinput.loc = curinput.start;
  EXPECT_EQ(next(3), (std::vector<Tok>{ch(cmd_letter, 'a'), ch(cmd_letter, 'b'), ch(0, 0)}));
}

TEST_F(InputFixture, EndOfTerminalInputWithoutPromptIsFatal) {
  // The block runs in a child process, so its changes to the streams and the mode do not reach
  // later tests. The pattern is matched against standard error, which is why the log is sent
  // there.
  EXPECT_EXIT(
      {
        termout = stderr;
        logfile = stderr;  // a fatal stop's reason is its help, shown in the transcript
        logopened = true;
        jobname = 'j';  // the job is named, so the closing opens no other transcript
        selector = sel_terminal_and_log;
        interaction = nonstopmode;
        getnext();
      },
      ::testing::ExitedWithCode(1), "input ended before a stop command");
}

// With no file open, getnext turns to the terminal and shows the * prompt before it reads the
// line.
TEST_F(InputFixture, TerminalLineAfterPrompt) {
  terminal("q\n");
  getnext();
  EXPECT_EQ((Tok{curcmd, curchr, curcs}), ch(cmd_letter, 'q'));
  EXPECT_NE(output().find("*"), std::string::npos);
}

// An entry of an alignment ends at a tab at brace level zero: its second template follows.
TEST_F(InputFixture, TabAtLevelZeroStartsTheSecondTemplate) {
  // extra_info has two uses in turn: while the entry is read it holds the command the entry began
  // with, and once the tab has ended the entry it holds that tab's character. The & itself is not
  // delivered; the next token is the first one of v_part.
  pointer col = getnode(7);
  extra_info(col) = cmd_letter;  // the entry began with a letter
  v_part(col) = list({256 * cmd_other_char + '!'});
  curalign = col;
  alignstate = 0;
  openfile("&x\n");
  getnext();
  EXPECT_EQ((Tok{curcmd, curchr, curcs}), ch(cmd_other_char, '!'));
  EXPECT_EQ(extra_info(col), '&');
  // The large value keeps tabs inside the template from counting as level zero and ending the
  // entry a second time.
  EXPECT_EQ(alignstate, 1000000);
}

// Here curalign is not set, so there is no column whose template could follow the tab.
TEST_F(InputFixture, TabAtLevelZeroWithoutAlignmentIsFatal) {
  EXPECT_EXIT(
      {
        termout = stderr;
        logfile = stderr;  // a fatal stop's reason is its help, shown in the transcript
        logopened = true;
        jobname = 'j';  // the job is named, so the closing opens no other transcript
        selector = sel_terminal_and_log;
        alignstate = 0;
        openfile("&\n");
        getnext();
      },
      ::testing::ExitedWithCode(1), "alignment templates are interleaved");
}

// A column is set this time, so the stop comes from the scanner status: a tab at level zero is
// fatal while a preamble is still being read.
TEST_F(InputFixture, TabAtLevelZeroInPreambleIsFatal) {
  curalign = getnode(7);
  EXPECT_EXIT(
      {
        termout = stderr;
        logfile = stderr;  // a fatal stop's reason is its help, shown in the transcript
        logopened = true;
        jobname = 'j';  // the job is named, so the closing opens no other transcript
        selector = sel_terminal_and_log;
        scannerstatus = ss_aligning;
        alignstate = 0;
        openfile("&\n");
        getnext();
      },
      ::testing::ExitedWithCode(1), "alignment templates are interleaved");
}

}  // namespace

namespace {

// A marked control sequence comes back as a relax with the no-expand flag when it is
// expandable, and with its own meaning otherwise.
TEST_F(InputFixture, UnexpandedMarker) {
  // The marker's location needs its command before the lists are read, since getnext recognizes
  // the marker by it.
  eq_type(frozen_dont_expand_cs) = cmd_dont_expand;
  int mac = define("mac", cmd_call, null);
  int plain = define("plain", cmd_letter, 'q');
  // The list pushed last is read first, so the pair with \mac comes out before the pair with
  // \plain. In both results the location stays that of the marked name.
  backlist(list({cs_token_flag + frozen_dont_expand_cs, cs_token_flag + plain}));
  backlist(list({cs_token_flag + frozen_dont_expand_cs, cs_token_flag + mac}));
  EXPECT_EQ(next(2), (std::vector<Tok>{{cmd_relax, 257, mac}, {cmd_letter, 'q', plain}}));
}

}  // namespace
