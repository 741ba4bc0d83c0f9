// End-to-end case of xryl-watch: it typesets at once, again within 100 ms of a change to a
// file the document reads (saved in place or by renaming a new file over it), keeps going
// after a run with errors, and ends cleanly when told to stop.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <string>
#include "runcase.h"

using namespace runcase;
using Clock = std::chrono::steady_clock;

namespace {

struct Watch {
  pid_t pid = -1;
  int out = -1;
  std::string pending;

  explicit Watch(const std::string& dir) {
    int p[2];
    if (pipe(p) != 0) return;
    const auto env = isolated_env(dir, {{"MKRYLGLY", "0"}});
    pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      close(p[0]);
      if (chdir(dir.c_str()) != 0) _exit(127);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::string program = bin("xryl-watch");
      execl(program.c_str(), program.c_str(), "doc", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(p[1]);
    out = p[0];
  }
  ~Watch() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }

  // The next line printed, or "" after 5 seconds.
  std::string line() {
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return l;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd p = {out, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) return "";
      char buf[512];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return "";
      pending.append(buf, size_t(n));
    }
  }
};

// The milliseconds a summary line says its run took, or -1.
long run_ms(const std::string& summary) {
  size_t open = summary.rfind('(');
  long ms = -1;
  if (open == std::string::npos || std::sscanf(summary.c_str() + open, "(%ld ms)", &ms) != 1) return -1;
  return ms;
}

}  // namespace

TEST(WatchRun, ChangesToAnInputFileRebuildQuicklyAndErrorsStopNothing) {
  if (!file_exists(bin("xryl-watch"))) GTEST_SKIP() << "xryl-watch was not built";
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "Top.\n\\input part\n\\bye\n");
  write_file(dir + "/part.ryl", "Part one.\n");
  Watch w(dir);
  EXPECT_EQ(w.line().rfind("doc: 1 page, 0 errors (", 0), 0u);

  struct Step {
    const char* how;
    std::string text;
    std::vector<std::string> lines;  // what the run prints, the summary last
  } steps[] = {
      {"in place", "Part \\oops two.\n", {"part.ryl:1: Undefined control sequence.", "doc: 1 page, 1 error ("}},
      {"renamed", "Part three.\n", {"doc: 1 page, 0 errors ("}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.how);
    usleep(50000);  // the watch is waiting again
    const auto changed = Clock::now();
    if (std::string(s.how) == "renamed") {
      write_file(dir + "/part.new", s.text);
      ASSERT_EQ(std::rename((dir + "/part.new").c_str(), (dir + "/part.ryl").c_str()), 0);
    } else {
      write_file(dir + "/part.ryl", s.text);
    }
    std::string l;
    for (const std::string& expected : s.lines) {
      l = w.line();
      EXPECT_EQ(l.rfind(expected, 0), 0u) << l;
    }
    const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed).count());
    ASSERT_GE(run_ms(l), 0) << l;
    EXPECT_LT(took - run_ms(l), 100) << "the run started " << took - run_ms(l) << " ms after the change";
  }
  ASSERT_EQ(kill(w.pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(w.pid, &status, 0), w.pid);
  w.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
