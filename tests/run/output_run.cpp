// End-to-end cases of finishing output files: the page file and the format reach their
// names whole or not at all. A write that fails (a file-size limit, a full device) is the
// engine's own error with exit status 1, no temporary is left behind, the file of an
// earlier run stays as it was, and "Output written" is said only of a file really written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude = "\\categorycode`\\{=1 \\categorycode`\\}=2\n";

// n pages of one small rule each: 400 pages make a page file of about 23 KiB.
std::string pages(int n) {
  std::string s = prelude;
  for (int k = 0; k < n; ++k) s += "\\shipout\\hbox{\\vrule width 1pt height 1pt}\n";
  return s + "\\stop\n";
}

// Runs xiniryl on doc in dir through the shell, after the shell command before (which
// may set a limit); the size signal keeps its default action, as in an author's shell.
Result run_after(const std::string& dir, const std::string& before, const std::string& job) {
  return run("/bin/sh", {"-c", before + "; exec \"$0\" -interaction=nonstopmode " + job, bin("xiniryl")},
             dir);
}

TEST(OutputRun, AFailedWriteKeepsThePreviousFileAndSaysWhy) {
  struct Case {
    const char* name;
    std::string before;  // shell command run first
    bool full;           // the page file is a link to the full device
    std::string job, written, reason;
  } cases[] = {
      {"page file beyond the size limit", "ulimit -f 8", false, "doc", "doc.dvi", std::strerror(EFBIG)},
      {"page file on a full device", "true", true, "doc", "doc.dvi", std::strerror(ENOSPC)},
      {"format beyond the size limit", "ulimit -f 8", false, "fmt", "fmt.xfmt", ""},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", pages(400));
    write_file(dir + "/fmt.ryl", "\\dumpformat\n");
    if (c.full)
      ASSERT_EQ(symlink("/dev/full", (dir + "/" + c.written).c_str()), 0);
    else
      write_file(dir + "/" + c.written, "the previous run's file");
    Result r = run_after(dir, c.before, c.job);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_FALSE(dir_has_name_containing(dir, ".tmp")) << c.name;
    EXPECT_FALSE(has(r.out, "Output written")) << c.name << "\n" << r.out;
    if (!c.full) {
      EXPECT_EQ(read_file(dir + "/" + c.written), "the previous run's file") << c.name;
    }
    if (c.job == "doc") {
      // The transcript is complete and tells what became of the page file.
      const std::string why = "No page file was written: doc.dvi could not be completed: " + c.reason;
      EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
      // Lines are wrapped at the margin: compare without the breaks.
      std::string log = transcript(dir);
      std::erase(log, '\n');
      EXPECT_TRUE(has(log, why)) << c.name << "\n" << log;
    } else {
      EXPECT_TRUE(has(r.err, "! Could not write ")) << c.name << "\n" << r.err;
    }
  }
}

// A complete run replaces the previous page file through a rename: a link to a page file
// elsewhere is followed (the link stays, the file it names gets the pages), and the file
// is made as readable as the creation mask allows, not as private as a temporary.
TEST(OutputRun, ACompleteRunReplacesThePageFileWhole) {
  const std::string dir = fresh_dir();
  ASSERT_EQ(mkdir((dir + "/elsewhere").c_str(), 0777), 0);
  write_file(dir + "/elsewhere/pages.dvi", "old");
  ASSERT_EQ(symlink("elsewhere/pages.dvi", (dir + "/doc.dvi").c_str()), 0);
  write_file(dir + "/doc.ryl", pages(2));
  Result r = run_after(dir, "umask 022", "doc");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "Output written on doc.dvi (2 pages, ")) << r.out;
  struct stat link_st, st;
  ASSERT_EQ(lstat((dir + "/doc.dvi").c_str(), &link_st), 0);
  EXPECT_TRUE(S_ISLNK(link_st.st_mode));
  ASSERT_EQ(stat((dir + "/elsewhere/pages.dvi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string file = read_file(dir + "/elsewhere/pages.dvi");
  ASSERT_GT(file.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 247u);  // the preamble's opcode
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
  EXPECT_FALSE(dir_has_name_containing(dir + "/elsewhere", ".tmp"));
}

// A run ended by the termination signal while it writes pages leaves no temporary, and the
// page file of the run before stays whole. The signal is sent once the temporary exists.
TEST(OutputRun, ATerminatedRunLeavesThePreviousPageFile) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude + "\\def\\a{\\shipout\\hbox{}\\a}\\a\n");
  write_file(dir + "/doc.dvi", "the previous run's file");
  Result r = run("/bin/sh",
                 {"-c",
                  "\"$0\" -interaction=batchmode doc >/dev/null & pid=$!; n=0; "
                  "until ls | grep -q 'doc.dvi.tmp' || [ $n -ge 600 ]; do sleep 0.05; n=$((n+1)); done; "
                  "kill -TERM $pid; wait $pid; echo status=$?",
                  bin("xiniryl")},
                 dir);
  EXPECT_TRUE(has(r.out, "status=143")) << r.out << r.err;
  EXPECT_EQ(read_file(dir + "/doc.dvi"), "the previous run's file");
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
}

}  // namespace
