// Conditionals: every kind true and false, with and without the unless prefix, skipping of
// nested conditionals, the case selection, extra terminators, a terminator inside the
// condition, and the warning for a conditional that ends in another file.
#include "expand_fixture.h"

using namespace std::string_literals;

using namespace expand_test;

namespace {

struct KindCase {
  const char* condition;  // followed by "T\else F\fi"
  bool outcome;
};

TEST_F(ExpandFixture, EveryKindTrueAndFalse) {
  const std::vector<KindCase> cases = {
      {"\\ifchar aa", true},
      {"\\ifchar ab", false},
      {"\\ifchar a\\x", true},  // \x is let to the letter a
      {"\\ifcategory ab", true},
      {"\\ifcategory a1", false},
      {"\\ifcategory\\relax\\endmakecs", true},  // neither is a character: both (0, 256)
      {"\\ifchar\\noexpand~\\noexpand~", true},
      {"\\ifchar\\noexpand\\m\\noexpand\\n", true},  // two suppressed names: code 256 each
      {"\\ifchar\\noexpand\\m a", false},
      {"\\ifnumber 1<2 ", true},
      {"\\ifnumber 2=2 ", true},
      {"\\ifnumber 3>4 ", false},
      {"\\ifodd 3 ", true},
      {"\\ifodd -3 ", true},
      {"\\ifodd 2 ", false},
      {"\\ifvertical", true},
      {"\\ifhorizontal", false},
      {"\\ifmath", false},
      {"\\ifinner", false},
      {"\\ifvoid 0 ", true},
      {"\\ifhbox 0 ", false},
      {"\\ifvbox 300 ", false},
      {"\\ifmeaning\\m\\n", true},   // same parameter text and body
      {"\\ifmeaning\\m\\l", false},  // the same text, but long
      {"\\ifmeaning\\m\\p", false},  // one more body token
      {"\\ifmeaning a\\x", true},
      {"\\ifmeaning\\relax\\fi", false},
      {"\\ifendoffile 3 ", true},
      {"\\iftrue", true},
      {"\\iffalse", false},
      {"\\ifdefined\\relax", true},
      {"\\ifdefined\\nowhere", false},
      {"\\ifcsdefined relax\\endmakecs", true},
      {"\\ifcsdefined nowhere\\endmakecs", false},
  };
  for (const bool unless : {false, true}) {
    for (const auto& c : cases) {
      TearDown();
      SetUp();
      set_register_limit(true);  // box register 300 is there in extended mode only
      const int x = loc("x");
      eq_type(x) = cmd_letter;
      equiv(x) = 'a';
      defmacro("m", "#1", "[#1]");
      defmacro("n", "#1", "[#1]");
      defmacro("l", "#1", "[#1]", cmd_long_call);
      defmacro("p", "#1", "[#1].");
      defmacro("~", "", "");
      const std::string input = (unless ? "\\unless" : "") + std::string(c.condition) +
                                "+\\else-\\fi";
      const bool b = c.outcome != unless;
      EXPECT_EQ(expanded(input), b ? "+" : "-") << input;
      EXPECT_EQ(history, run_clean) << input << output();
      EXPECT_EQ(condptr, null) << input;
      EXPECT_EQ(iflimit, if_limit_normal) << input;
    }
  }
}

TEST_F(ExpandFixture, TestingANameDefinesNothing) {
  EXPECT_EQ(expanded("\\ifcsdefined nowhere\\endmakecs T\\else F\\fi"), "F");
  EXPECT_EQ(eq_type(loc("nowhere")), cmd_undefined_cs);
}

TEST_F(ExpandFixture, BranchesAndNesting) {
  struct Case {
    const char* input;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"\\iftrue a\\else b\\fi c", "ac"},
      {"\\iffalse a\\else b\\fi c", "bc"},
      {"\\iffalse a\\fi c", "c"},
      {"\\iffalse \\iftrue x\\else y\\fi z\\else w\\fi", "w"},
      {"\\iftrue a\\else \\iffalse b\\or c\\else d\\fi e\\fi f", "af"},
      {"\\iffalse \\ifcase 1 x\\or y\\else z\\fi \\else w\\fi", "w"},
      {"\\iftrue \\iffalse x\\else y\\fi z\\fi", "yz"},
      {"\\ifcase 0 a\\or b\\or c\\else d\\fi", "a"},
      {"\\ifcase 2 a\\or b\\or c\\else d\\fi", "c"},
      {"\\ifcase 3 a\\or b\\or c\\else d\\fi", "d"},
      {"\\ifcase 9 a\\or b\\or c\\else d\\fi", "d"},
      {"\\ifcase -1 a\\or b\\or c\\else d\\fi", "d"},
      {"\\ifcase 5 a\\or b\\fi e", "e"},
      {"\\ifcase 1 a\\or \\iftrue b\\else c\\fi\\or d\\fi", "b"},
      {"\\ifcase 1 \\iffalse a\\or b\\fi\\or c\\fi", "c"},
      // A conditional opened in the case number is still open while the ors are counted:
      // its or is passed over, its fi closes it.
      {"\\ifcase \\iftrue 1 a\\or b\\fi\\fi c", "c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expanded(c.input), c.want) << c.input;
    EXPECT_EQ(condptr, null) << c.input;
  }
  EXPECT_EQ(history, run_clean) << output();
}

TEST_F(ExpandFixture, ExtraTerminators) {
  struct Case {
    const char* input;
    const char* want;
    const char* extra;  // the terminator named in the error
  };
  const std::vector<Case> cases = {
      {"a\\fi b", "ab", "\\fi"},
      {"a\\else b", "ab", "\\else"},
      {"\\iffalse a\\else b\\else c\\fi", "bc", "\\else"},
      {"\\iftrue a\\or b\\fi", "ab", "\\or"},
      {"\\iffalse a\\or b\\else c\\fi", "c", "\\or"},
      {"\\ifcase 0 a\\else b\\or c\\fi", "a", nullptr},  // skipped with the rest
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    EXPECT_EQ(expanded(c.input), c.want) << c.input;
    if (c.extra != nullptr) {
      EXPECT_TRUE(printed("! Extra "s + c.extra)) << output();
      EXPECT_EQ(errorcount, 1) << c.input;
    } else {
      EXPECT_EQ(history, run_clean) << c.input;
    }
    EXPECT_EQ(condptr, null) << c.input;
  }
}

TEST_F(ExpandFixture, TerminatorInsideTheCondition) {
  // The number ends at an inserted relax; the conditional then completes normally.
  EXPECT_EQ(expanded("\\ifnumber 1=1\\fi x"), "\\relax x");
  EXPECT_EQ(condptr, null);
  EXPECT_EQ(history, run_clean);
}

TEST_F(ExpandFixture, MissingRelation) {
  EXPECT_EQ(expanded("\\ifnumber 1 1 T\\else F\\fi"), "T");
  EXPECT_TRUE(printed("! Missing = inserted for \\ifnumber"s)) << output();
}

TEST_F(ExpandFixture, TracingShowsCaseAndOutcome) {
  int_par(trace_command_execution) = 2;
  EXPECT_EQ(expanded("\\ifcase 2 a\\or b\\or c\\fi\\unless\\iftrue x\\else y\\fi"), "cy");
  EXPECT_TRUE(printed("{case 2}"s)) << output();
  EXPECT_TRUE(printed("{false}"s)) << output();
}

TEST_F(ExpandFixture, ConditionalEndingInAnotherFile) {
  int_par(trace_nesting_problems) = 1;
  openfile("\\iftrue a\n", "outer.ryl");
  getxtoken();
  ASSERT_EQ(curchr, 'a');
  ASSERT_NE(condptr, null);
  EXPECT_EQ(expanded("\\fi b"), "b");
  EXPECT_TRUE(printed("Warning: end of \\iftrue entered on line 1 in a different file"s))
      << output();
  EXPECT_EQ(history, run_warned);
  EXPECT_EQ(condptr, null);
  // Only once: the file records no longer point at the closed conditional.
  EXPECT_EQ(output().find("Warning: end of "s), output().rfind("Warning: end of "s));
}

}  // namespace
