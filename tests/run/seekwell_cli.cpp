// End-to-end cases of the seekwell command: answers on standard output, warnings and
// debug lines on standard error, exit status 1 for a name not found.
#include <gtest/gtest.h>
#include "runcase.h"

using namespace runcase;

namespace {

// No search variable from the caller's environment may leak into a case.
std::map<std::string, std::string> clean_env(std::map<std::string, std::string> extra = {}) {
  // The empty values make run remove these six variables; everything else, HOME and PATH included,
  // still comes from the caller, unlike with isolated_env. An entry in extra replaces the empty
  // value and so sets the variable for one case.
  std::map<std::string, std::string> env = {{"RYLZOCNF", ""}, {"RYLINPUTS", ""},
                                            {"RYLPOOL", ""},  {"RYLZODBS", ""},
                                            {"SEEKWELL_DEBUG", ""}, {"SKW_DOT", ""}};
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

TEST(SeekwellCli, FindsTheRuntimeFilesWithNoEnvironment) {
  std::string share = XRYL_SHARE_DIR;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"find", "--kind", "rylpool", "xryl.pool"}, share + "/quelm/xryl.pool\n"},
      {{"find", "--kind", "cnf", "rylzo.cnf"}, share + "/quelm/rylzo.cnf\n"},
      {{"var", "main_memory"}, "250000\n"},
      {{"var", "dvi_buf_size"}, "16384\n"},
  };
  // Each case runs in its own empty directory, so no answer can come from a file lying in the
  // current one.
  for (auto& c : cases) {
    Result r = run(bin("seekwell"), c.args, fresh_dir(), clean_env());
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

TEST(SeekwellCli, FindReportsEachNameAndFailsForAMissingOne) {
  std::string dir = fresh_dir();
  write_file(dir + "/story.ryl", "x");
  write_file(dir + "/notes.txt", "x");
  Result r = run(bin("seekwell"), {"find", "story", "missing", "notes.txt"}, dir, clean_env());
  // The missing name stands between two that exist: it makes the status 1, yet the name after it
  // is still looked up and printed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "./story.ryl\n./notes.txt\n");
  // Both path entries lead to the same directory, once as "." and once by its full name, so --all
  // lists the one file twice, in path order.
  r = run(bin("seekwell"), {"find", "--all", "story"}, dir,
          clean_env({{"RYLINPUTS", ".;" + dir}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "./story.ryl\n" + dir + "/story.ryl\n");
}

TEST(SeekwellCli, ExpansionCommands) {
  // The second case shows that a tilde after the first character stays as it is while $V is
  // replaced; the third, that a leading one becomes HOME. In the last, W_other wins over W because
  // the program name is given as "other".
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out;
  } cases[] = {
      {{"braces", "{a,b}/x;c"}, {}, "a/x;b/x;c\n"},
      {{"expand", "$V/~"}, {{"V", "v"}}, "v/~\n"},
      {{"expand", "~/in"}, {{"HOME", "/home/q"}}, "/home/q/in\n"},
      {{"path", "ryl"}, {{"RYLINPUTS", "."}}, ".\n"},
      {{"--progname", "other", "var", "W"}, {{"W_other", "qualified"}, {"W", "plain"}},
       "qualified\n"},
  };
  for (auto& c : cases) {
    Result r = run(bin("seekwell"), c.args, fresh_dir(), clean_env(c.env));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

TEST(SeekwellCli, WarningsAndDebugLinesGoToStandardError) {
  Result r = run(bin("seekwell"), {"braces", "a{b"}, fresh_dir(), clean_env());
  // The unmatched brace is dropped and the rest still expanded, so the answer is usable despite
  // the warning.
  EXPECT_EQ(r.out, "ab\n");
  EXPECT_EQ(r.err, "warning: a{b: Unmatched {.\n");
  r = run(bin("seekwell"), {"--debug", "8", "path", "ryl"}, fresh_dir(),
          clean_env({{"RYLINPUTS", "."}}));
  EXPECT_EQ(r.out, ".\n");
  // Searched for rather than compared whole, so other debug lines may surround it; standard output
  // above must stay exact.
  EXPECT_NE(r.err.find("kdebug:Search path for ryl files (from RYLINPUTS environment variable)"),
            std::string::npos)
      << r.err;
}

TEST(SeekwellCli, UsageErrors) {
  Result r = run(bin("seekwell"), {"--help"}, fresh_dir(), clean_env());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("find [--kind TYPE] [--all] [--must-exist] NAME..."), std::string::npos);
  // In order: no command, an unknown command, find without a name, an unknown file type, and path
  // without its type. Unlike a name not found, which gives 1, these give 2 and print nothing on
  // standard output.
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate", "x"}, {"find"}, {"find", "--kind", "nosuch", "x"}, {"path"}}) {
    r = run(bin("seekwell"), args, fresh_dir(), clean_env());
    // The first list is empty, so args[0] may not be read for it.
    EXPECT_EQ(r.status, 2) << (args.empty() ? "-" : args[0]);
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
