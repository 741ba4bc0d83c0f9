// The program frame alone: the option parser, sizes and their checks, checked closing,
// the exit status and the statistics lines.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "control/nest.h"
#include "files/fonts.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "memory/hash.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"

using namespace xryl;

namespace {

// Parses words as a command line of program xryl.
void parse(std::vector<std::string> words) {
  // The options live in globals, so without this reset a setting from an earlier parse would show
  // up in the next one.
  resetrunsettings();
  // Both vectors are static so that the words outlive this call: the tests look at the option
  // strings after parse has returned. They last only until the next parse.
  static std::vector<std::string> keep;
  keep = std::move(words);
  keep.insert(keep.begin(), "xryl");
  static std::vector<char*> av;
  av.clear();
  for (auto& w : keep) av.push_back(w.data());
  // As in main, the argument vector ends in a null pointer that the count leaves out.
  av.push_back(nullptr);
  scan_command_options(static_cast<int>(keep.size()), av.data());
}

std::string str(const char* s) { return s ? s : "(none)"; }

}  // namespace

TEST(Options, ValuesPrefixesAndTheFirstNonOption) {
  // One or two dashes both work, names may be shortened, and a value follows either an equals sign
  // or as the next word. The program name is word 0, so "doc" is word 6.
  parse({"--ini", "-inter=scrollmode", "-progn", "bar", "--xfmt=foo", "doc", "-ini"});
  EXPECT_TRUE(iniversion);
  EXPECT_EQ(interactionoption, scrollmode);
  EXPECT_EQ(str(program_name_option), "bar");
  EXPECT_EQ(str(format_name_choice), "foo");
  EXPECT_TRUE(dumpoption);
  EXPECT_EQ(firstnonoption, 6);  // "doc": the rest is the first line, options or not

  // With no program name given, the format name serves as one, whereas above "bar" won over "foo".
  // The word "--" ends the options and is itself skipped: it is word 8, so the first non-option is
  // "-x" at 9.
  parse({"-xfmt", "foo", "-sub", "-shell", "-debug-format", "-translate-file", "cp", "--", "-x"});
  EXPECT_EQ(str(program_name_option), "foo");
  EXPECT_TRUE(subrylp);
  EXPECT_TRUE(shellenabledp);
  EXPECT_TRUE(debugformatfile);
  EXPECT_EQ(str(translate_filename), "cp");
  EXPECT_EQ(firstnonoption, 9);

  // A lone dash counts as a non-option, here word 3.
  parse({"-interaction=batchmode", "-interaction=Batchmode", "-"});
  EXPECT_EQ(interactionoption, batchmode);  // the wrong case is ignored
  EXPECT_EQ(firstnonoption, 3);
}

TEST(Options, OutputCommentKeeps255Bytes) {
  // The lengths sit at the limit, one above it and well beyond: 300 bytes are cut to 255, not
  // refused.
  for (size_t n : {255u, 256u, 300u}) {
    parse({"-output-comment=" + std::string(n, 'c')});
    EXPECT_EQ(str(outputcomment), std::string(n < 255 ? n : 255, 'c'));
  }
}

TEST(Sizes, ClampsAndBadValues) {
  // Sizes come from environment variables; four of these five values lie outside their range and
  // are pulled to the nearest limit, such as 100 up to 500 for buf_size.
  setenv("buf_size", "100", 1);
  setenv("font_max", "5000", 1);
  setenv("hash_extra", "-3", 1);
  setenv("extra_mem_top", "1000", 1);
  setenv("error_line", "900", 1);
  readsizes(true);
  EXPECT_EQ(bufsize, 500);
  EXPECT_EQ(fontmax, 2000);
  EXPECT_EQ(hashextra, 0);
  EXPECT_EQ(extramemtop, 0);  // no extra memory in the initialising variant
  EXPECT_EQ(errorline, 255);
  readsizes(false);
  EXPECT_EQ(extramemtop, 1000);
  // The environment belongs to the whole process, so leftover values would spoil the defaults
  // checked next and in later tests.
  for (const char* v : {"buf_size", "font_max", "hash_extra", "extra_mem_top", "error_line"}) unsetenv(v);
  readsizes(true);
  EXPECT_EQ(memtop, 250000);
  EXPECT_EQ(memmin, 0);
  EXPECT_EQ(memmax, memtop);
  EXPECT_EQ(consistencycheck(), 0);
}

TEST(Sizes, ConsistencyChecksReportTheLastFailure) {
  struct Case {
    // Each row gives five sizes and the code expected. Where several checks fail, the
    // highest-numbered of them is returned here: 40, 50, 59, 1001 breaks rules 1, 2 and 3 and
    // gives 3. For an error line of 79 the half line may reach 79 - 15 = 64.
    int errline, halfline, printline, dvibuf, hashx, expected;
  } cases[] = {
      {79, 50, 79, 16384, 0, 0},
      {40, 50, 79, 16384, 0, 1},
      {79, 29, 79, 16384, 0, 1},
      {79, 65, 79, 16384, 0, 1},   // more than error_line - 15
      {79, 64, 79, 16384, 0, 0},
      {79, 50, 59, 16384, 0, 2},
      {79, 50, 79, 1001, 0, 3},
      {40, 50, 59, 1001, 0, 3},
      {79, 50, 79, 16384, 268435455, 21},
  };
  readsizes(true);
  for (auto& c : cases) {
    errorline = c.errline;
    halferrorline = c.halfline;
    maxprintline = c.printline;
    dvibufsize = c.dvibuf;
    hashextra = c.hashx;
    EXPECT_EQ(consistencycheck(), c.expected) << c.errline << " " << c.halfline;
  }
  // The last row leaves unusable sizes in the globals, so the defaults are read again.
  readsizes(true);
}

TEST(Host, FailedWritesAreErrorsNotSuccess) {
  history = run_clean;
  // On Linux each write to this device fails for lack of space. The short text fits in the stdio
  // buffer, so fputs can succeed and the failure shows only when closing flushes it.
  std::FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("some text", f);
  testing::internal::CaptureStderr();
  aclose(f, "writefile");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(history, run_errors);
  EXPECT_EQ(err.rfind("xryl: writefile: ", 0), 0u) << err;  // then the host's error text

  history = run_clean;
  f = std::tmpfile();
  aclose(f);
  EXPECT_EQ(history, run_clean);
  // The first close set f to null, which is what makes a second call harmless.
  aclose(f);  // closing a closed file does nothing
}

TEST(Run, ExitStatusFollowsTheHistory) {
  // Indexed by the history value: the two mildest outcomes exit with 0, the two gravest with 1.
  const int expected[] = {0, 0, 1, 1};
  for (int h = run_clean; h <= run_fatal; ++h) {
    history = h;
    EXPECT_EQ(exitstatus(), expected[h]);
  }
  history = run_fatal;
}

TEST(Run, StatisticsLines) {
  // Static, because strpool and strstart still point at these arrays after the test ends.
  static unsigned char pool[100];
  static pool_pointer starts[400];
  strpool = pool;
  strstart = starts;
  readsizes(true);
  // The report counts only what was added since the initial marks: 301 - 300 = 1 string and 47 -
  // 40 = 7 characters.
  initstrptr = 300;
  initpoolptr = 40;
  strptr = 301;
  poolptr = 47;
  // The report adds a margin to some stacks: 12 is printed as 13b, and a save stack of 0 as 6s.
  maxbufstack = 12;
  cscount = fmemptr = fontptr = hyphcount = 0;  // nothing else used yet
  maxinstack = maxneststack = maxparamstack = maxsavestack = 0;
  logfile = std::tmpfile();
  printstatistics();
  std::rewind(logfile);
  std::string text;
  for (int c; (c = std::getc(logfile)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(logfile);
  logfile = nullptr;
  std::vector<std::string> lines;
  for (size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1)
    lines.push_back(text.substr(p, e - p));
  // An assertion that ends the test, since the checks below index up to lines[8].
  ASSERT_EQ(lines.size(), 9u) << text;
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], "Here is how much of Ryl's memory you used:");
  EXPECT_EQ(lines[2], " 1 string out of 14700");  // singular for exactly one
  EXPECT_EQ(lines[3], " 7 string characters out of 199960");
  EXPECT_EQ(lines[5], " 0 multiletter control sequences out of 10000+0");
  EXPECT_EQ(lines[6], " 0 words of font info for 0 fonts, out of 100000 for 500");
  EXPECT_EQ(lines[7], " 0 hyphenation exceptions out of 659");
  EXPECT_EQ(lines[8], " 0i,0n,0p,13b,6s stack positions out of 300i,50n,60p,3000b,4000s");
  strptr = 303;
  initstrptr = initpoolptr = 0;
}
