// Seekwell's configuration layer: program identity, configuration files, variables,
// tilde and brace expansion, default insertion, element walks and the shared hash.
#include <pwd.h>
#include "search_fixture.h"

using namespace xryl;
using namespace skwtest;

namespace {

using CnfTest = SearchTest;

// The path is normalised as text, since the test never creates these directories: "." is dropped
// and ".." cancels the "bin" before it, so "/a/b/c/./bin/../bin" becomes "/a/b/c/bin". The three
// variables then hold that directory, its parent and its grandparent. With a null second argument
// the program name is the last component without its suffix, while the short invocation name keeps
// the suffix.
TEST_F(CnfTest, ProgramIdentityNormalisesTheExecutablePath) {
  skw_set_program_name("/a/b/c/./bin/../bin/XRYL.Exe", nullptr);
  EXPECT_STREQ(std::getenv("SELFAUTOLOC"), "/a/b/c/bin");
  EXPECT_STREQ(std::getenv("SELFAUTODIR"), "/a/b/c");
  EXPECT_STREQ(std::getenv("SELFAUTOPARENT"), "/a/b");
  EXPECT_STREQ(skw_invocation_short_name, "XRYL.Exe");
  EXPECT_STREQ(skw_program_name, "XRYL");
  // A second argument that is not null replaces the name taken from the path.
  skw_set_program_name("/x/../../bin/xryl", "other");  // ".." stops at the root
  EXPECT_STREQ(std::getenv("SELFAUTOLOC"), "/bin");
  EXPECT_STREQ(std::getenv("SELFAUTODIR"), "/");
  EXPECT_STREQ(skw_program_name, "other");
}

TEST_F(CnfTest, BareInvocationNameIsFoundAlongPath) {
  write("p1/xryl");  // not executable: skipped
  write("p2/xryl");
  chmod(at("p2/xryl").c_str(), 0755);
  // PATH is copied into a string because the pointer from getenv may be invalidated by the setenv
  // that follows. It is put back right after the call, as the fixture does not restore it.
  std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (at("p1") + ":" + at("p2")).c_str(), 1);
  skw_set_program_name("xryl", nullptr);
  setenv("PATH", old.c_str(), 1);
  EXPECT_EQ(std::string(std::getenv("SELFAUTOLOC")), at("p2"));
  EXPECT_EQ(std::string(std::getenv("SELFAUTODIR")), root);
}

TEST_F(CnfTest, VariableSourcesInOrder) {
  write("cnf/rylzo.cnf", "V.xryl = cnf-qualified\nV = cnf-plain\nW = cnf-plain\n");
  struct Case {
    const char* qualified_env;
    const char* plain_env;
    const char* var;
    const char* expected;
  } cases[] = {
      {"env-qualified", "env-plain", "V", "env-qualified"},
      {nullptr, "env-plain", "V", "env-plain"},
      {"", "", "V", "cnf-qualified"},  // empty environment values count as unset
      {nullptr, nullptr, "W", "cnf-plain"},
  };
  for (auto& c : cases) {
    // In the environment the program name is joined with an underscore (V_xryl); in a
    // configuration file it follows a dot (V.xryl). The fixture has made "xryl" the current
    // program.
    std::string q = std::string(c.var) + "_xryl";
    if (c.qualified_env) setenv(q.c_str(), c.qualified_env, 1); else unsetenv(q.c_str());
    if (c.plain_env) setenv(c.var, c.plain_env, 1); else unsetenv(c.var);
    EXPECT_EQ(take(skw_var_value(c.var)), c.expected) << c.var;
    // V_xryl and W are not in the fixture's list of variables to clear, so each case must remove
    // what it set.
    unsetenv(q.c_str());
    unsetenv(c.var);
  }
  EXPECT_EQ(take(skw_var_value("UNDEFINED")), "<null>");
}

TEST_F(CnfTest, ConfigurationFilesInPathOrder) {
  // The qualified key of the later file beats the plain key of the earlier one; the
  // first definition of a key wins; keys differing in case are one key.
  write("one/rylzo.cnf",
        "% comment\n# comment\n  RYLINPUTS = early-plain\nSame = first\nsame = second\n"
        "Long = a\\\n  b\\  \nc\n");
  // Blanks round the dot still make a qualified key, and blanks after a value are dropped, so
  // OnlyTwo is "two".
  write("two/rylzo.cnf", "RYLINPUTS . xryl = late-qualified\nSAME = third\nOnlyTwo=two  \n");
  setenv("RYLZOCNF", (at("one") + ";" + at("two")).c_str(), 1);
  EXPECT_EQ(take(skw_var_value("RYLINPUTS")), "late-qualified");
  EXPECT_EQ(take(skw_var_value("same")), "first");
  // The blanks after the second backslash do not stop it from joining the next line: "a", "  b"
  // and "c" give "a  bc".
  EXPECT_EQ(take(skw_var_value("Long")), "a  bc");  // joined lines keep their leading blanks
  EXPECT_EQ(take(skw_var_value("onlytwo")), "two");
  // With the program now "other", the key for xryl no longer applies and the lookup falls back to
  // the plain key of the first file.
  skw_reset_program_name("other");
  EXPECT_EQ(take(skw_var_value("RYLINPUTS")), "early-plain");
}

// Trailing white space goes twice: from each line read (so a backslash followed by blanks
// still joins) and from the value, which matters when a joined line adds nothing after
// the blank that preceded its backslash. Tabs are white space too.
TEST_F(CnfTest, TrailingBlanksLeaveNoTraceInValues) {
  write("cnf/rylzo.cnf",
        "Tabs = two\t \t\n"
        "BlankJoin = x \\\n\n"
        "SpacedJoin = y\\ \t\n   \n"
        "Inner = a  b \n"
        "Empty =   \t\n");
  struct Case {
    const char* var;
    const char* expected;
  } cases[] = {
      {"Tabs", "two"}, {"BlankJoin", "x"}, {"SpacedJoin", "y"}, {"Inner", "a  b"},
      {"Empty", "<null>"},  // nothing but blanks: an empty value, which answers nothing
  };
  for (const Case& c : cases) EXPECT_EQ(take(skw_var_value(c.var)), c.expected) << c.var;
}

TEST_F(CnfTest, BadConfigurationLinesWarnAndReadingGoesOn) {
  write("cnf/rylzo.cnf", "= nothing\nA. = x\nGood = yes\nLast = z\\");
  // Capturing has to start before the first lookup, because that lookup is what reads the file and
  // prints the warnings.
  capture();
  std::string good = take(skw_var_value("Good"));
  std::string last = take(skw_var_value("Last"));
  std::string err = stop_capture();
  EXPECT_EQ(good, "yes");
  EXPECT_EQ(last, "z");
  std::string file = at("cnf/rylzo.cnf");
  EXPECT_NE(err.find("warning: " + file + ":1: "), std::string::npos) << err;
  EXPECT_NE(err.find("warning: " + file + ":2: "), std::string::npos) << err;
  // The backslash ends the file with nothing to join. The value read so far ("z") is kept, and
  // this warning carries no line number.
  EXPECT_NE(err.find("warning: " + file + ": Last line ends with \\.\n"), std::string::npos)
      << err;
}

TEST_F(CnfTest, LookupsDuringReadingAnswerNothing) {
  // The configuration's own path cannot come from the configuration.
  write("cnf/rylzo.cnf", "RYLZOCNF = /elsewhere\n");
  EXPECT_EQ(std::string(skw_init_format(skw_cnf_format)), at("cnf"));
}

// Standard error is compared whole, so a null warning demands complete silence. An unclosed "${A"
// yields nothing and leaves only "p"; an unknown "$-" loses just those two characters, and the "q"
// after it is kept.
TEST_F(CnfTest, VariableExpansionConstructs) {
  setenv("A", "1", 1);
  setenv("A_B", "2", 1);
  struct Case {
    const char* text;
    const char* expected;
    const char* warning;  // expected on standard error, or null for none
  } cases[] = {
      {"x$A.y", "x1.y", nullptr},
      {"$A_B", "2", nullptr},  // the longest run of name characters
      {"${A}_B", "1_B", nullptr},
      {"a$UNSET/b", "a/b", nullptr},
      {"p${A", "p", "warning: p${A: No matching } for ${.\n"},
      {"p$-q", "pq", "warning: p$-q: Unrecognized variable construct `$-'.\n"},
  };
  for (auto& c : cases) {
    capture();
    std::string got = take(skw_var_expand(c.text));
    std::string err = stop_capture();
    EXPECT_EQ(got, c.expected) << c.text;
    EXPECT_EQ(err, c.warning ? c.warning : "") << c.text;
  }
}

// B expands to "<", then C, then B again, which is still being expanded and so gives nothing: the
// result is "<>". The warning names B, the variable met a second time, and not C.
TEST_F(CnfTest, SelfReferenceWarnsOnceAndIsEmpty) {
  write("cnf/rylzo.cnf", "A = $A\nB = <$C>\nC = $B\n");
  capture();
  std::string a = take(skw_var_value("A"));
  std::string err = stop_capture();
  EXPECT_EQ(a, "");
  EXPECT_EQ(err, "warning: seekwell: variable `A' references itself (eventually).\n");
  capture();
  std::string b = take(skw_var_value("B"));
  err = stop_capture();
  EXPECT_EQ(b, "<>");
  EXPECT_EQ(err, "warning: seekwell: variable `B' references itself (eventually).\n");
}

TEST_F(CnfTest, TildeExpansion) {
  struct passwd* pw = getpwnam("root");
  ASSERT_NE(pw, nullptr);
  // The directory is copied because getpwnam may reuse its storage when the library looks up a
  // user for "~root".
  std::string root_home = pw->pw_dir;
  struct Case {
    const char* home;  // null: unset
    const char* text;
    std::string expected;
  } cases[] = {
      {"/h", "~", "/h"},
      {"/h", "~/x", "/h/x"},
      {"/h/", "~/x", "/h/x"},  // no doubled separator
      {"//h", "~/x", "/h/x"},  // a leading double separator loses one
      {nullptr, "~/x", "./x"},
      {"/h", "a~b", "a~b"},
      {"/h", "~root/x", root_home + (root_home == "/" ? "x" : "/x")},
      {"/h", "~no-such-user-here/x", "./x"},
  };
  // An unset HOME and an unknown user both give ".". The separator after the tilde is dropped when
  // the home directory already ends in one, hence the special case for a root home of "/".
  for (auto& c : cases) {
    if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
    EXPECT_EQ(take(skw_tilde_expand(c.text)), c.expected) << c.text;
  }
}

// The leftmost group varies slowest, so "x{a,b}{1,2}" gives xa1, xa2, xb1, xb2. An empty
// alternative adds nothing, which leaves the bare "p", and the braces of "${V}" are not a group.
// Empty elements survive, so a default can still be inserted later.
TEST_F(CnfTest, BraceExpansion) {
  setenv("V", "p", 1);
  setenv("B", "{m,n}", 1);
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"{a,b}/x;c", "a/x;b/x;c"},
      {"${V}{,/y}", "p;p/y"},
      {"x{a,b}{1,2}", "xa1;xa2;xb1;xb2"},
      {"{a,{b,c}}d", "ad;bd;cd"},
      {"$B/z", "m/z;n/z"},  // braces coming from a variable are expanded too
      {"a;;b", "a;;b"},
      {"plain", "plain"},
  };
  for (auto& c : cases) EXPECT_EQ(take(skw_brace_expand(c.path)), c.expected) << c.path;
}

// The end of the text closes the open group, so both alternatives still come out.
TEST_F(CnfTest, UnmatchedBraceWarns) {
  capture();
  std::string got = take(skw_brace_expand("a{b,c"));
  std::string err = stop_capture();
  EXPECT_EQ(got, "ab;ac");
  EXPECT_EQ(err, "warning: a{b,c: Unmatched {.\n");
}

TEST_F(CnfTest, ReexpansionThatNeverEndsIsCut) {
  // Each tilde expansion brings a new tilde in a new group: without a bound the
  // expansion would go on for ever.
  setenv("HOME", "~/{a,b}", 1);
  capture();
  std::string got = take(skw_brace_expand("~"));
  std::string err = stop_capture();
  // Only a non-empty result and the warning are checked, since "~" turns into "~/{a,b}", whose
  // alternatives start with a tilde again, and the text left depends on where the cut falls.
  EXPECT_FALSE(got.empty());
  EXPECT_NE(err.find("nested more than 10 deep"), std::string::npos) << err;
}

// A bare name such as "y" counts as relative too, while the "!!" mark does not hide that "/db" is
// absolute.
TEST_F(CnfTest, DotRewritesRelativeElements) {
  setenv("SKW_DOT", "/d", 1);
  EXPECT_EQ(take(skw_brace_expand(".;./x;y;/abs;!!/db")), "/d;/d/x;/d/y;/abs;!!/db");
}

// Just one empty element receives the default. In "a;;b;;c" the first gap is filled and the second
// stays; a lone ";" becomes the default itself with no separator left over.
TEST_F(CnfTest, DefaultInsertion) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {";", "D"},       {";a", "D;a"},        {"a;", "a;D"},
      {"a;;b", "a;D;b"}, {"a;;b;;c", "a;D;b;;c"}, {"a;b", "a;b"},
  };
  for (auto& c : cases) EXPECT_EQ(take(skw_expand_default(c.path, "D")), c.expected) << c.path;
}

// Both walks remember their position between calls: a string starts a walk and null continues it.
// A separator inside braces does not split, and an empty element comes back as "", so null can
// only mean the end.
TEST_F(CnfTest, ElementAndComponentWalks) {
  std::vector<std::string> elts;
  for (const char* e = skw_path_element("a;{b;c};;d"); e; e = skw_path_element(nullptr))
    elts.push_back(e);
  EXPECT_EQ(elts, (std::vector<std::string>{"a", "{b;c}", "", "d"}));
  std::vector<std::string> parts;
  for (const char* c = skw_filename_component("x/y\\z"); c; c = skw_filename_component(nullptr))
    parts.push_back(c);
  EXPECT_EQ(parts, (std::vector<std::string>{"x", "y", "z"}));
}

// The value is a list of classes separated by semicolons; "all" covers the class asked for, while
// naming only another class does not.
TEST_F(CnfTest, HushClasses) {
  struct Case {
    const char* value;  // null: unset
    bool readable;
  } cases[] = {{nullptr, false}, {"all", true}, {"none", false},
               {"checksum;readable", true}, {"checksum", false}};
  for (auto& c : cases) {
    if (c.value) setenv("RYL_HUSH", c.value, 1); else unsetenv("RYL_HUSH");
    EXPECT_EQ(skw_ryl_hush("readable"), c.readable) << (c.value ? c.value : "unset");
  }
}

TEST_F(CnfTest, HashBucketsAndChains) {
  skw_hash_table t;
  skw_hash_create(t, skw_cnf_hash_size);
  // "ab": h = 'A' = 65, then ('B' + 130) mod 751 = 196; letter case does not matter.
  EXPECT_EQ(skw_hash_bucket(t, "ab"), 196u);
  EXPECT_EQ(skw_hash_bucket(t, "AB"), 196u);
  skw_hash_insert(t, "Key", "one");
  skw_hash_insert(t, "other", "x");
  skw_hash_insert(t, "KEY", "two");
  // The result is a null-terminated array in insertion order, joining the entries stored as "Key"
  // and "KEY". The caller frees the array alone: the strings here are literals.
  const char** v = skw_hash_lookup(t, "key");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v[0], "one");
  EXPECT_STREQ(v[1], "two");
  EXPECT_EQ(v[2], nullptr);
  std::free(v);
  // A key without entries gives null, not an empty array, so callers must test the pointer first.
  EXPECT_EQ(skw_hash_lookup(t, "missing"), nullptr);
  skw_hash_destroy(t);
}

TEST_F(CnfTest, VariableDebugLine) {
  setenv("A", "1", 1);
  skw_debug = skw_debug_vars;
  capture();
  take(skw_var_value("A"));
  take(skw_var_value("UNSET_HERE"));
  std::string err = stop_capture();
  EXPECT_NE(err.find("kdebug:variable: A = 1\n"), std::string::npos) << err;
  EXPECT_NE(err.find("kdebug:variable: UNSET_HERE = (nil)\n"), std::string::npos) << err;
}

}  // namespace
