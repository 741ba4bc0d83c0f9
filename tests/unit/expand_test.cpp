// Expansion: macro calls with their argument rules and errors, expand-after, no-expand,
// name building, the undefined control sequence, the unless prefix and the depth bound.
#include "expand_fixture.h"

using namespace std::string_literals;

using namespace expand_test;

namespace {

struct MacroCase {
  const char* name;
  const char* params;  // parameter text of \m
  const char* body;
  const char* input;
  const char* want;  // what getxtoken delivers
};

TEST_F(ExpandFixture, MacroArguments) {
  const std::vector<MacroCase> cases = {
      {"spaces before an undelimited argument are skipped", "#1", "[#1]", "\\m   x", "[x]"},
      {"braces of an undelimited argument are removed", "#1", "[#1]", "\\m{x y}", "[x y]"},
      {"two undelimited arguments", "#1#2", "(#1,#2)", "\\m x {yz}", "(x,yz)"},
      {"no parameters", "", "[]", "\\m x", "[]x"},
      {"fixed tokens before the first parameter", "ab#1", "[#1]", "\\m abx", "[x]"},
      {"delimited: one group loses its braces", "#1.", "[#1]", "\\m{x}.", "[x]"},
      {"delimited: two groups keep them", "#1.", "[#1]", "\\m{x}{y}.", "[{x}{y}]"},
      {"delimited: group and space keep them", "#1.", "[#1]", "\\m{x} .", "[{x} ]"},
      {"delimited: nested braces hide the delimiter", "#1.", "[#1]", "\\m{x{.}y}z.",
       "[{x{.}y}z]"},
      {"delimited: empty argument", "#1.", "[#1]", "\\m.", "[]"},
      {"partial match: a a b against ab", "#1ab", "[#1]", "\\m aab", "[a]"},
      {"partial match: longer suffix kept", "#1aab", "[#1]", "\\m aaab", "[a]"},
      {"partial match: nothing kept", "#1ab", "[#1]", "\\m axab", "[ax]"},
      {"brace-extension form", "#1#{", "[#1]", "\\m xy{z}", "[xy]{z}"},
      {"doubled parameter character in the body", "#1", "#1##", "\\m x", "x#"},
      {"argument reused twice", "#1", "#1#1", "\\m{ab}", "abab"},
      {"protected macro is called like any other", "#1", "[#1]", "\\m x", "[x]"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const bool isprotected = std::string(c.name).rfind("protected", 0) == 0;
    defmacro("m", c.params, c.body, cmd_call, isprotected);
    EXPECT_EQ(expanded(c.input), c.want) << c.name;
    EXPECT_EQ(history, run_clean) << c.name << output();
  }
}

TEST_F(ExpandFixture, NestedCallsAndActiveCharacters) {
  defmacro("a", "#1", "<#1>");
  defmacro("b", "#1#2", "\\a{#2#1}");
  defmacro("~", "#1", "(#1)");
  EXPECT_EQ(expanded("\\b xy~z"), "<yx>(z)");
  EXPECT_EQ(paramptr, 0);  // every argument was released with its level
}

TEST_F(ExpandFixture, CallCopiesNoBodyAndKeepsItsReferenceCount) {
  const pointer ref = defmacro("m", "#1.#2.#3.", "[#1#2#3]");
  const halfword count = token_ref_count(ref);
  const int used = dynused;
  EXPECT_EQ(expanded("\\m a.b.c.\\m x.y.z."), "[abc][xyz]");
  EXPECT_EQ(token_ref_count(ref), count);
  // Only the file's own tokens remain: the arguments went back to the free list.
  EXPECT_EQ(dynused, used);
}

TEST_F(ExpandFixture, ParagraphEndInArguments) {
  const std::string parname = "\\endpar ";
  defmacro("s", "#1.", "[#1]", cmd_call);
  defmacro("l", "#1.", "[#1]", cmd_long_call);
  defmacro("u", "#1", "[#1]", cmd_call);
  // A long macro takes the paragraph end into its argument.
  EXPECT_EQ(expanded("\\l a\n\nb."), "[a " + parname + "b]");
  EXPECT_EQ(history, run_clean);
  // A short one reports the runaway, drops the call and reads the paragraph end again.
  const int align = alignstate;
  EXPECT_EQ(expanded("\\s a{b\n\nc}."), parname + "c}.");
  EXPECT_TRUE(printed("! Paragraph ended before \\s was complete"s)) << output();
  EXPECT_EQ(alignstate, align - 1);  // the dropped brace is taken back, the } still counts
  EXPECT_EQ(history, run_errors);
  EXPECT_EQ(paramptr, 0);
  // Also inside a group of an undelimited argument.
  history = run_clean;
  EXPECT_EQ(expanded("\\u{a\n\nb}"), parname + "b}");
  EXPECT_EQ(history, run_errors);
}

TEST_F(ExpandFixture, ArgumentErrors) {
  const std::string parname = "\\endpar ";
  struct Case {
    const char* name;
    const char* params;
    const char* input;
    std::vector<std::string> messages;  // the errors, in order
    std::string want;
  };
  const std::vector<Case> cases = {
      {"fixed tokens do not match",
       "ab#1",
       "\\m axy",
       {"! Use of \\m does not match its definition"},
       "y"},
      {"extra brace ends an undelimited argument empty",
       "#1",
       "\\m}",
       {"! Argument of \\m has an extra }"},
       "[]" + parname + "}"},
      {"extra brace runs a delimited one into the paragraph end",
       "#1.",
       "\\m x}.",
       {"! Argument of \\m has an extra }", "! Paragraph ended before \\m was complete"},
       parname + "}."},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    defmacro("m", c.params, "[#1]");
    EXPECT_EQ(expanded(c.input), c.want) << c.name;
    for (const std::string& m : c.messages) EXPECT_TRUE(printed(m)) << c.name << output();
    EXPECT_EQ(errorcount, static_cast<int>(c.messages.size())) << c.name;
    EXPECT_EQ(scannerstatus, ss_normal) << c.name;
    EXPECT_EQ(warningindex, null) << c.name;
  }
}

TEST_F(ExpandFixture, ExpandAfterAndNoExpand) {
  defmacro("a", "#1", "[#1]");
  defmacro("b", "", "xy");
  defmacro("c", "", "z");
  defmacro("d", "#1", "<#1>");
  struct Case {
    const char* name;
    const char* input;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"second token expanded once first", "\\expandafter\\a\\b", "[x]y"},
      {"unexpandable second token keeps the order", "\\expandafter ab", "ab"},
      {"a chain expands the last first", 
       "\\expandafter\\expandafter\\expandafter\\a\\expandafter\\d\\c", "[<]z>"},
      {"no-expand before a macro", "\\noexpand\\b", "\\b! "},
      {"no-expand before a primitive", "\\noexpand\\relax", "\\relax "},
      {"no-expand before a character", "\\noexpand a", "a"},
      {"a suppressed argument expands when it is read again",
       "\\expandafter\\a\\noexpand\\b", "[xy]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expanded(c.input), c.want) << c.name;
  }
  EXPECT_EQ(history, run_clean);
  // The suppressed macro still names itself.
  openfile("\\noexpand\\b\n");
  getxtoken();
  EXPECT_EQ(curcmd, cmd_relax);
  EXPECT_EQ(curchr, no_expand_flag);
  EXPECT_EQ(curcs, loc("b"));
}

TEST_F(ExpandFixture, NameBuilding) {
  defmacro("b", "", "yz");
  EXPECT_EQ(expanded("\\makecs ab\\endmakecs"), "\\ab ");
  const int ab = loc("ab");
  // An undefined built name becomes, locally, a relax that is not the primitive.
  EXPECT_EQ(eq_type(ab), cmd_relax);
  EXPECT_EQ(equiv(ab), relax_code);
  EXPECT_EQ(eq_level(ab), curlevel);
  EXPECT_EQ(expanded("\\makecs x\\b\\endmakecs"), "\\xyz ");
  EXPECT_EQ(expanded("\\makecs q\\endmakecs"), "\\q ");
  EXPECT_EQ(eq_type(single_base + 'q'), cmd_relax);
  openfile("\\makecs\\endmakecs\n");
  getxtoken();
  EXPECT_EQ(curcs, null_cs);
  // A defined name keeps its meaning.
  EXPECT_EQ(expanded("\\makecs b\\endmakecs"), "yz");
  EXPECT_EQ(history, run_clean);
  // A missing end: the name so far, then the control sequence that stopped it.
  EXPECT_EQ(expanded("\\makecs cd\\relax"), "\\cd \\relax ");
  EXPECT_TRUE(printed("! Missing \\endmakecs inserted"s)) << output();
}

TEST_F(ExpandFixture, UndefinedControlSequenceIsDropped) {
  EXPECT_EQ(expanded("a\\nothing b"), "ab");
  EXPECT_TRUE(printed("! Undefined control sequence"s)) << output();
  EXPECT_EQ(history, run_errors);
}

TEST_F(ExpandFixture, UnlessNeedsANegatableConditional) {
  for (const char* input : {"\\unless\\relax", "\\unless\\ifcase 0 a\\fi"}) {
    TearDown();
    SetUp();
    const std::string want = input[8] == 'r' ? "\\relax " : "a";
    EXPECT_EQ(expanded(input), want) << input;
    const std::string what = input[8] == 'r' ? "\\relax" : "\\ifcase";
    EXPECT_TRUE(printed("! Cannot use `\\unless' before `"s + what + "'")) << output();
  }
}

TEST_F(ExpandFixture, MacroTracingShowsEachArgument) {
  defmacro("m", "#1.#2", "[#1#2]");
  int_par(trace_macro_expansion) = 1;
  EXPECT_EQ(expanded("\\m a.b"), "[ab]");
  EXPECT_TRUE(printed("#1<-a"s)) << output();
  EXPECT_TRUE(printed("#2<-b"s)) << output();
}

TEST_F(ExpandFixture, MarksOfClassZeroAndOfNumberedClasses) {
  curmark[top_mark_code] = tokenlist("ab");
  findsaelement(kind_mark_class, 7, true);
  sa_mark(curptr, bot_mark_code) = tokenlist("cd");
  EXPECT_EQ(expanded("\\topmark\\bottommark\\topmarks 0 "), "abab");
  EXPECT_EQ(expanded("\\bottommarks 7 \\topmarks 7 \\bottommarks 8 x"), "cdx");
  EXPECT_EQ(token_ref_count(curmark[top_mark_code]), null);  // the levels gave theirs back
}

TEST_F(ExpandFixture, EndInputAndProtectedLookAhead) {
  openfile("\\endinput a\n");
  getxtoken();  // the rest of the line is still read
  EXPECT_EQ(curchr, 'a');
  EXPECT_TRUE(forceeof);
  forceeof = false;
  defmacro("p", "", "x", cmd_call, true);
  defmacro("q", "", "\\p", cmd_call);
  // The look-ahead expands \q but stops in front of the protected \p.
  openfile("\\q\n");
  getxorprotected();
  EXPECT_EQ(curcmd, cmd_call);
  EXPECT_EQ(curcs, loc("p"));
}

// Input of n copies of a control word, fifty a line, without line-end characters.
std::string repeated(const std::string& word, int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += word + (k % 50 == 0 ? "\n" : "");
  return s;
}

// Endless chains of expand-after commands or of conditions must end in the capacity
// overflow, not in a machine-stack overflow.
TEST_F(ExpandFixture, ExpansionDepthIsBounded) {
  for (const char* word : {"\\expandafter", "\\ifnumber"}) {
    EXPECT_EXIT(
        {
          expanddepth = 200;
          int_par(end_of_line_character) = -1;
          termout = stderr;
          expanded(repeated(word, 2 * (expanddepth + 10)));
        },
        ::testing::ExitedWithCode(1), "expansion depth"s)
        << word;
  }
}

// A call that is not the last thing in its body keeps its level and arguments.
TEST_F(ExpandFixture, ParameterStackIsBounded) {
  EXPECT_EXIT(
      {
        paramsize = 5;
        initinputstack();
        termout = stderr;
        defmacro("m", "#1", "\\m{#1}x");
        expanded("\\m a");
      },
      ::testing::ExitedWithCode(1), "parameter stack size"s);
}

TEST_F(ExpandFixture, DeepChainsWithinTheDefaultBound) {
  ASSERT_EQ(expanddepth, expand_depth_default);
  stacksize = 3 * expanddepth;  // each pending expand-after holds input levels
  initinputstack();
  int_par(end_of_line_character) = -1;
  defmacro("a", "", "x");
  EXPECT_EQ(expanded(repeated("\\expandafter", 2 * (expanddepth - 10)) + "\\a\\a"), "xx");
  EXPECT_EQ(expandlevel, 0);
  // Conditions nested as deeply: each one's number is the next one's outcome.
  const int n = expanddepth - 10;
  EXPECT_EQ(expanded(repeated("\\ifnumber", n) + "1" + repeated("=1 1\\else0\\fi", n)), "1");
  EXPECT_EQ(condptr, null);
  EXPECT_EQ(history, run_clean);
}

}  // namespace
