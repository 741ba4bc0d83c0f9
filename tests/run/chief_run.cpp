// End-to-end cases of the chief loop: the README's main job, the stop command inside a
// box, illegal commands through the program, and command tracing in the transcript.
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude = "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n";

TEST(ChiefRun, TheMainJobRunsToItsEnd) {
  // The example is set in an installed font whose metric file is made on demand.
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  const std::string dir = fresh_dir();
  write_file(dir + "/hello.ryl", read_file(std::string(XRYL_SOURCE_DIR) + "/examples/hello.ryl"));
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "hello"}, dir,
                 {{"XDG_CACHE_HOME", dir + "/cache"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "(hello.ryl")) << r.out;
  EXPECT_TRUE(has(r.out, "Transcript written on hello.log.")) << r.out;
  EXPECT_FALSE(has(r.out, "\n! ")) << r.out;  // no error message (they begin a line)
  const std::string log = transcript(dir, "hello");
  // The pages are named in the transcript; the transcript's own name only on the terminal,
  // after the transcript is closed.
  EXPECT_TRUE(has(log, "\nOutput written on hello.dvi (")) << log;
  EXPECT_FALSE(has(log, "Transcript written on")) << log;
}

TEST(ChiefRun, CommandsOutOfPlaceAreReportedAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"shift in a vertical list", "\\moveup 2pt\n", "! Command \\moveup is not allowed in vertical mode."},
      {"parameter character in a paragraph", "a#\n", "! Command "},
      {"math-only command outside math", "\\categorycode`\\^=7 ^\n", "! Missing math shift inserted."},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", prelude + c.body + "\\stop\n");
    Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
  }
}

TEST(ChiefRun, TracingNamesTheModeWhenItChanges) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude + "\\tracecommandexecution=1\n\\relax A\\relax\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "{vertical mode: \\relax}\n{letter A}\n{horizontal mode: letter A}\n{\\relax}"))
      << log;
  EXPECT_TRUE(has(log, "{vertical mode: \\stop}")) << log;
}

}  // namespace

namespace {

// The stop inside a group and a conditional: the file's parenthesis is closed, and the open
// group and the unfinished conditional (with the line it began on) are each reported.
TEST(ChiefRun, TheEndReportsOpenGroupsAndConditionals) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude + "{\\begingroup\n\\iftrue\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "(doc.ryl )")) << log;
  EXPECT_TRUE(has(log, "(\\stop came inside a group at level 2)")) << log;
  EXPECT_TRUE(has(log, "(\\stop came when \\iftrue on line 3 was incomplete)")) << log;
  EXPECT_EQ(r.status, 0) << r.out;  // warnings only
}

}  // namespace
