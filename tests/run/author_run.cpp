// End-to-end cases of the author's front end: the program under its own name (xryl) with
// standard input closed reports every error as FILE:LINE:, goes on, writes the pages and
// fails; xvirryl keeps the classic messages and stops at the first error that wants an
// answer. At a terminal (a pseudo-terminal here) a missing file can be skipped, and the
// interrupt key at that prompt interrupts the run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <map>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

// No generation: a missing font stays missing, quickly.
std::map<std::string, std::string> env_for(const std::string& dir) {
  return isolated_env(dir, {{"MKRYLGLY", "0"}});
}

void write_files(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) run("/bin/mkdir", {"-p", name.substr(0, slash)}, dir);
    write_file(dir + "/" + name, text);
  }
}

// True when some line of text begins with start.
bool line_begins(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || has(text, "\n" + start);
}

struct ErrorCase {
  const char* name;
  std::map<std::string, std::string> files;  // doc.ryl and what it reads
  const char* located;   // the line xryl reports, from its start
  const char* classic;   // what xvirryl prints instead
  int classic_status;    // and its exit status
};

// Each document has text before its fault, so a page exists when the run goes on.
const std::vector<ErrorCase> error_cases = {
    {"misspelled command", {{"doc.ryl", "Some text.\n\\centreline{x}\n\\bye\n"}},
     "doc.ryl:2: Undefined control sequence.", "! Undefined control sequence.", 1},
    {"unclosed brace", {{"doc.ryl", "Some text.\n\n{\\bf bold\n\nstill bold\n\\bye\n"}},
     "doc.ryl:3: simple group (level 1) is still open",
     "### simple group (level 1) opened at line 3 in doc.ryl", 0},
    {"unclosed conditional", {{"doc.ryl", "Some text.\n\\iftrue yes\n\\bye\n"}},
     "doc.ryl:2: (\\stop came when \\iftrue on line 2 was incomplete)",
     "(\\stop came when \\iftrue on line 2 was incomplete)", 0},
    {"runaway argument", {{"doc.ryl", "Some text.\n\\section{Title\n\nText.\n\\bye\n"}},
     "doc.ryl:2: Unfinished macro argument?",  // where it began; the error is at line 3
     "! Paragraph ended before \\section was complete.", 1},
    {"missing input file", {{"doc.ryl", "Some text.\n\\input nosuch\nMore.\n\\bye\n"}},
     "doc.ryl:2: Cannot find the file \"nosuch\".", "! Cannot find the file \"nosuch\"", 1},
    // Looking for "at" after the name reads the next line; the error is still the font's.
    {"missing font", {{"doc.ryl", "Some text.\n\\font\\x=nosuchfont\nMore.\n\\bye\n"}},
     "doc.ryl:2: Font \\x=nosuchfont cannot be loaded", "! Font \\x=nosuchfont cannot be loaded", 1},
    // Nothing more can come from the terminal: xryl stops as \bye would.
    {"no \\bye", {{"doc.ryl", "Some text.\n"}},
     "<terminal>: The input ended without a stop command.", "! Emergency stop.", 1},
    {"two inputs deep",
     {{"doc.ryl", "Some text.\n\\input part\n\\bye\n"},
      {"part.ryl", "Part.\n\\input sub/chapter\n"},
      {"sub/chapter.ryl", "Chapter.\n\n\\oops\n"}},
     "sub/chapter.ryl:3: Undefined control sequence.", "! Undefined control sequence.", 1},
};

}  // namespace

TEST(AuthorRun, WithoutATerminalXrylLocatesEveryErrorGoesOnAndFails) {
  for (const ErrorCase& c : error_cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_dir();
    write_files(dir, c.files);
    Result r = run(bin("xryl"), {"doc"}, dir, env_for(dir));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(line_begins(r.out, c.located)) << r.out;
    EXPECT_TRUE(line_begins(transcript(dir), c.located)) << transcript(dir);
    EXPECT_FALSE(line_begins(r.out, "! ")) << r.out;
    EXPECT_TRUE(has(r.out, "Output written on doc.pdf")) << r.out;
  }
}

TEST(AuthorRun, XvirrylKeepsTheClassicMessagesAndStopsAtTheTerminalsEnd) {
  for (const ErrorCase& c : error_cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_dir();
    write_files(dir, c.files);
    Result r = run(bin("xvirryl"), {"doc"}, dir, env_for(dir));
    EXPECT_EQ(r.status, c.classic_status);
    EXPECT_TRUE(line_begins(r.out, c.classic)) << r.out;
    EXPECT_FALSE(has(r.out, "doc.ryl:")) << r.out;
    // An error wants an answer, and the closed input ends the run before any page.
    if (c.classic_status == 1) {
      EXPECT_TRUE(line_begins(r.out, "! Emergency stop.")) << r.out;
      EXPECT_TRUE(has(transcript(dir), "End of file on the terminal")) << transcript(dir);
      EXPECT_FALSE(file_exists(dir + "/doc.dvi"));
    }
  }
}

TEST(AuthorRun, TheOptionsTurnLocationsOnAndOffForAnyProgramName) {
  const std::string plain_doc = "Text \\oops.\n\\bye\n";
  // Text read as a pseudo-file says so, with its own line (extended mode has the command).
  const std::string pseudo_doc = "\\categorycode`\\{=1 \\categorycode`\\}=2 \\newlinecharacter=`\\|\n"
                                 "\\inputtokens{first line|second \\oops}\n\\stop\n";
  struct Case {
    const char* program;
    std::vector<std::string> options;
    const std::string& doc;
    const char* job;
    const char* begins;
  } cases[] = {
      {"xryl", {"-no-file-line-error"}, plain_doc, "doc", "! Undefined control sequence."},
      {"xvirryl", {"-file-line-error", "-interaction=nonstopmode"}, plain_doc, "doc",
       "doc.ryl:1: Undefined control sequence."},
      {"xryl", {"-interaction=scrollmode"}, plain_doc, "doc", "doc.ryl:1: Undefined control sequence."},
      {"xiniryl", {"-file-line-error", "-interaction=nonstopmode"}, pseudo_doc, "*doc",
       "<pseudo-file>:2: Undefined control sequence."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (" " + c.options[0]));
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", c.doc);
    std::vector<std::string> args = c.options;
    args.push_back(c.job);
    Result r = run(bin(c.program), args, dir, env_for(dir));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(line_begins(r.out, c.begins)) << r.out;
  }
}

namespace {

// A run of xryl on a pseudo-terminal: what it printed, and its exit status.
struct Terminal {
  pid_t pid = -1;
  int fd = -1;
  std::string seen;

  Terminal(const std::string& dir, const std::vector<std::string>& args) {
    const auto env = env_for(dir);
    pid = forkpty(&fd, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv;
      std::string program = bin("xryl");
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (fd >= 0) close(fd);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Reads until text has been printed (true) or 20 seconds pass or the program ends.
  bool wait_for(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!has(seen, text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) return false;
      char buf[512];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, size_t(n));
    }
    return true;
  }
  void type(const std::string& text) { ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size())); }

  // Reads what is left and returns the exit status.
  int finish() {
    wait_for("\x01never printed");
    int st = 0;
    waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
};

const char* const prompt = "Please type another input file name (Enter or X skips it): ";

}  // namespace

TEST(AuthorRun, AtATerminalAMissingFileIsSkippedByEnterOrX) {
  for (const char* answer : {"\r", "x\r"}) {
    SCOPED_TRACE(answer[0] == 'x' ? "x" : "Enter");
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "Before.\n\\input nosuch\nAfter.\n\\bye\n");
    Terminal t(dir, {"doc"});
    ASSERT_TRUE(t.wait_for(prompt)) << t.seen;
    EXPECT_TRUE(has(t.seen, "doc.ryl:2: Cannot find the file \"nosuch\"")) << t.seen;
    t.type(answer);
    EXPECT_EQ(t.finish(), 1) << t.seen;
    EXPECT_TRUE(has(t.seen, "The file is skipped and the run goes on without it")) << t.seen;
    EXPECT_TRUE(has(t.seen, "Output written on doc.pdf (1 page")) << t.seen;
  }
}

TEST(AuthorRun, TheInterruptKeyAtTheFilePromptInterruptsTheRun) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "Before.\n\\input nosuch\nAfter.\n\\bye\n");
  Terminal t(dir, {"doc"});
  ASSERT_TRUE(t.wait_for(prompt)) << t.seen;
  t.type("\x03");  // the terminal turns it into the interrupt signal
  ASSERT_TRUE(t.wait_for("Interrupted.")) << t.seen;
  ASSERT_TRUE(t.wait_for("? ")) << t.seen;
  t.type("x\r");  // the dialogue's answer that ends the run
  EXPECT_EQ(t.finish(), 1) << t.seen;
  EXPECT_FALSE(has(t.seen, "Output written")) << t.seen;
}

// The format's layers use the scratch integers while it is made; a page's label shows the
// integers 0 to 9 that are not zero, so a document's first page must say just [1].
TEST(AuthorRun, ScratchIntegersLeftByTheFormatDoNotShowInThePageLabel) {
  for (const char* program : {"xryl", "xvirryl"}) {
    SCOPED_TRACE(program);
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "A page.\n\\bye\n");
    Result r = run(bin(program), {"-interaction=nonstopmode", "doc"}, dir, env_for(dir));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "(doc.ryl [1] )")) << r.out;
  }
}

// Macros can say where they are read, as the FILE:LINE: of errors does: \inputfilename
// is the name of the file being read (the innermost, also from inside a macro defined
// elsewhere), and \filelineerrors is 1 when errors begin with FILE:LINE:.
TEST(AuthorRun, MacrosKnowTheFileBeingReadAndTheErrorForm) {
  const std::map<std::string, std::string> files = {
      {"doc.ryl", "\\def\\where{[\\inputfilename:\\the\\inputlinenumber:\\the\\filelineerrors]}\n"
                  "\\message{\\where}\\input sub/part\n\\message{\\where}\\bye\n"},
      {"sub/part.ryl", "\n\\message{\\where}\n"}};
  struct Case {
    const char* program;
    std::vector<std::string> options;
    const char* mode;
  } cases[] = {{"xryl", {}, "1"},
               {"xvirryl", {}, "0"},
               {"xvirryl", {"-file-line-error"}, "1"},
               {"xryl", {"-no-file-line-error"}, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.options.empty() ? "" : " " + c.options[0]));
    const std::string dir = fresh_dir();
    write_files(dir, files);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-interaction=nonstopmode", "doc"});
    Result r = run(bin(c.program), args, dir, env_for(dir));
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string m = c.mode;
    for (const std::string& want : {"[doc.ryl:2:" + m + "]", "[sub/part.ryl:2:" + m + "]", "[doc.ryl:3:" + m + "]"})
      EXPECT_TRUE(has(r.out, want)) << want << "\n" << r.out;
  }
  // A line typed at the terminal is no file.
  const std::string dir = fresh_dir();
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode"}, dir, env_for(dir),
                 "\\message{[\\inputfilename]}\\bye\n");
  EXPECT_TRUE(has(r.out, "[<terminal>]")) << r.out;
}
