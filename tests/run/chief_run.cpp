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

namespace {

// Runs body after the prelude in the initialising variant (args before the file name) and
// returns the transcript.
std::string run_log(const std::string& body, const std::string& file = "doc") {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             prelude + "\\boxdisplaydepth=10 \\boxdisplaybreadth=100\n" + body + "\\stop\n");
  run(bin("xiniryl"), {"-interaction=nonstopmode", file}, dir);
  return transcript(dir);
}

// The space after a sentence: at a space factor of 2000 and above the font's extra space
// (here 2pt) widens the space (3pt), the stretch (1pt) grows by the factor and the shrink
// (1pt) by its inverse; just below, the extra space stays out.
TEST(ChiefRun, TheExtraSpaceStartsAtASpaceFactorOf2000) {
  const std::string font =
      "\\font\\f=xrtext \\f \\fontdimension2\\f=3pt \\fontdimension3\\f=1pt "
      "\\fontdimension4\\f=1pt \\fontdimension7\\f=2pt\n";
  struct Case {
    const char* factor;
    const char* glue;
  } cases[] = {
      {"2000", "\n.\\glue 5.0 plus 2.0 minus 0.5\n"},
      {"4000", "\n.\\glue 5.0 plus 4.0 minus 0.25\n"},
      {"1999", "\n.\\glue 3.0 plus 1.999 minus 0.50024\n"},
  };
  for (const Case& c : cases) {
    const std::string log = run_log(font + "\\setbox1\\hbox{a\\spacefactor=" + c.factor +
                                    "{} b}\\showbox1\n");
    EXPECT_TRUE(has(log, c.glue)) << c.factor << "\n" << log;
  }
}

// A paragraph's end puts the hanging indentation back: \hangingafterlines is 1 again and the
// indentation 0pt, after each paragraph, whatever the paragraph set.
TEST(ChiefRun, EachParagraphEndResetsTheHangingIndentation) {
  const std::string log = run_log(
      "\\font\\f=xrtext \\f \\linewidth=100pt\n"
      "\\hangingafterlines=-2 \\hangingindentation=10pt a\\endpar\n"
      "\\message{[\\the\\hangingafterlines,\\the\\hangingindentation]}\n"
      "b\\hangingafterlines=3 \\hangingindentation=-5pt \\endpar\n"
      "\\message{[\\the\\hangingafterlines,\\the\\hangingindentation]}\n");
  EXPECT_EQ(occurrences(log, "[1,0.0pt]"), 2) << log;
}

// Box registers above 255 exist in extended mode only.
TEST(ChiefRun, BoxRegister256NeedsExtendedMode) {
  const std::string body = "\\setbox256\\hbox{\\kern3pt}\\showbox256\n";
  const std::string extended = run_log(body, "*doc");
  EXPECT_TRUE(has(extended, "> \\box256=\n\\hbox(0.0+0.0)x3.0\n.\\kern 3.0\n")) << extended;
  EXPECT_FALSE(has(extended, "Registers are numbered")) << extended;
  const std::string classic = run_log(body);
  EXPECT_TRUE(has(classic, "! Bad register number (256).\n")) << classic;
  EXPECT_TRUE(has(classic, "> \\box0=\n")) << classic;  // register 0 is used instead
}

// \fontname names the size only when it is not the design size.
TEST(ChiefRun, TheFontNameShowsOnlyASizeOtherThanTheDesignSize) {
  const std::string log = run_log(
      "\\font\\a=xrtext \\font\\b=xrtext at 10pt \\font\\c=xrtext scaled 1200\n"
      "\\message{[\\fontname\\a][\\fontname\\b][\\fontname\\c]}\n");
  EXPECT_TRUE(has(log, "[xrtext][xrtext][xrtext at 12.0pt]")) << log;
}

}  // namespace
