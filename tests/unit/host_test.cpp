// Host services: the openness policy, sizes from the configuration, opening input and
// output files by kind and with the output-directory fallback, the editor command and
// the editor call, shell-escape commands, and the interrupt handler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/runsteps.h"
#include "search/seekwell.h"
#include "search_fixture.h"
#include "strings/error.h"
#include "strings/pool.h"

using namespace xryl;

namespace {

// Anything stat can reach counts, directories included; a failed stat for whatever reason reads as
// absent.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives the empty string, so a missing file and an empty one look
// alike to the caller.
std::string slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(f);
  }
  return s;
}

// Unset before and after each test, so that neither the caller's environment nor an earlier test
// decides a result. Several tests rely on the defaults that apply when these are absent.
const char* const host_vars[] = {"openin_any", "openout_any", "RYLZOOUTPUT", "RYLEDIT",
                                 "main_memory", "extra_mem_top", "MISSFONT_LOG"};

// Adds to the search fixture what the host calls read from the process: the environment variables
// above, the current directory, the character mapping and the shell flag. Tests change these
// freely, and TearDown puts them back.
struct HostServices : skwtest::SearchTest {
  std::string oldcwd;
  void SetUp() override {
    SearchTest::SetUp();
    for (const char* v : host_vars) unsetenv(v);
    char buf[4096];
    oldcwd = getcwd(buf, sizeof buf) ? buf : "/";
    // Each code maps to itself, so expected names can be written as plain literals.
    for (int c = 0; c < 256; ++c) xchr[c] = static_cast<unsigned char>(c);
    // With 1 a failed search may run a generator, with 0 it may not; ReadStreamsNeverGenerate
    // tries both.
    rylinputtype = 1;
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so it is restored first. ADD_FAILURE is
    // used because an ASSERT would return here and skip the rest of the cleanup.
    if (chdir(oldcwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldcwd;
    for (const char* v : host_vars) unsetenv(v);
    shellenabledp = false;
    skw_make_ryl_forget();
    SearchTest::TearDown();
  }
  // Fills nameoffile, which open_input and open_output read and, on success, may replace with the
  // path they opened. A failed open leaves it alone, so the same name can be tried again without
  // another call.
  void name(const std::string& n) { setnameoffile(n.data(), n.size()); }
};

// A name is refused when a whole component is "..", with either slash as separator; "a/..b/c"
// passes because "..b" is an ordinary name. An absolute name must lie below RYLZOOUTPUT at a
// component boundary: "/srv/outer/x.txt" fails although it begins with "/srv/out".
TEST_F(HostServices, OpenOutPolicyByDefault) {
  setenv("RYLZOOUTPUT", "/srv/out/", 1);  // the trailing separator does not count
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"plain.txt", true},       {"sub/dir/x.txt", true},    {"a..b", true},
      {"a/..b/c", true},         {"../x", false},            {"..\\x", false},
      {"a/../b", false},         {"a\\..\\b", false},        {"/etc/passwd", false},
      {"/srv/out/x.txt", true},  {"/srv/outer/x.txt", false}, {"/srv/out/../x", false},
      {"/srv/out/a/../../x", false},
  };
  for (auto& c : cases) EXPECT_EQ(openoutnameok(c.name), c.ok) << c.name;
}

TEST_F(HostServices, AbsoluteNamesNeedTheOutputDirectory) {
  EXPECT_FALSE(openoutnameok("/tmp/x.txt"));  // RYLZOOUTPUT unset
  // An empty value counts as no directory at all, not as a prefix that every absolute name would
  // match.
  setenv("RYLZOOUTPUT", "", 1);
  EXPECT_FALSE(openoutnameok("/tmp/x.txt"));
  setenv("RYLZOOUTPUT", "/tmp", 1);
  EXPECT_TRUE(openoutnameok("/tmp/x.txt"));
}

TEST_F(HostServices, PolicyValues) {
  // openin_any defaults to "a": everything may be read.
  EXPECT_TRUE(openinnameok("../x"));
  EXPECT_TRUE(openinnameok("/etc/x"));
  // Each of these opens both directions, "n" and "0" included. Output is restricted when
  // openout_any is unset, as the two tests above show, whereas input needs the explicit "p" below.
  for (const char* v : {"a", "y", "1", "r", "n", "0", "all"}) {
    setenv("openin_any", v, 1);
    setenv("openout_any", v, 1);
    EXPECT_TRUE(openinnameok("../x")) << v;
    EXPECT_TRUE(openoutnameok("/etc/x")) << v;
  }
  setenv("openin_any", "p", 1);
  EXPECT_FALSE(openinnameok("a/../b"));
  EXPECT_TRUE(openinnameok("a/b"));
}

// The number is read as atol reads it: leading blanks and a plus sign are accepted and trailing
// letters ignored, so "  42xyz" gives 42. A negative value, or a zero where the default is not
// zero, keeps the default and warns.
TEST_F(HostServices, BoundVariables) {
  struct Case {
    const char* value;  // nullptr: not set
    int dflt;
    int expected;
    bool warns;
  } cases[] = {
      {nullptr, 250000, 250000, false}, {"0", 250000, 250000, true},
      {"-5", 250000, 250000, true},     {"0", 0, 0, false},
      {"  42xyz", 7, 42, false},         {"+300", 7, 300, false},
  };
  for (auto& c : cases) {
    if (c.value)
      setenv("main_memory", c.value, 1);
    else
      unsetenv("main_memory");
    // No case expects -1, so a call that left the variable unset would show.
    int var = -1;
    capture();
    setupboundvariable(&var, "main_memory", c.dflt);
    std::string err = stop_capture();
    EXPECT_EQ(var, c.expected) << (c.value ? c.value : "unset");
    // The message quotes the parsed number, not the variable's text.
    std::string warning = std::string(hostprogramname) + ": Bad value (" +
                          std::to_string(std::atol(c.value ? c.value : "0")) +
                          ") in rylzo.cnf for main_memory, keeping " +
                          std::to_string(c.dflt) + ".\n";
    EXPECT_EQ(err, c.warns ? warning : "") << (c.value ? c.value : "unset");
  }
}

TEST_F(HostServices, OpenInputByKind) {
  write("docs/story.ryl", "text\n");
  write("fonts/gly/plain.gly", "Qrest");
  setenv("RYLINPUTS", at("docs").c_str(), 1);
  // The double slash makes the search descend into subdirectories; plain.gly lies one level down,
  // in fonts/gly.
  setenv("GLYFONTS", at("fonts//").c_str(), 1);
  std::FILE* f = nullptr;

  name("story");
  ASSERT_TRUE(open_input(f, skw_ryl_format, "rb"));
  EXPECT_EQ(std::string(nameoffile), at("docs/story.ryl"));
  EXPECT_EQ(namelength, static_cast<int>(at("docs/story.ryl").size()));
  aclose(f);

  name("plain");
  // No byte read from a file can equal -2, so the check below proves that opening stored the first
  // byte here.
  glytemp = -2;
  ASSERT_TRUE(open_input(f, skw_gly_format, "rb"));
  EXPECT_EQ(glytemp, 'Q');
  EXPECT_EQ(std::getc(f), 'r');  // the byte read ahead is not read again
  aclose(f);

  name("absent");
  EXPECT_FALSE(open_input(f, skw_ryl_format, "rb"));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(std::string(nameoffile), "absent");

  // A negative kind opens the name as it stands, with no search and no suffix.
  ASSERT_EQ(chdir(at("docs").c_str()), 0);
  name("story");
  // Fails although story.ryl is in the current directory, since no suffix is tried.
  EXPECT_FALSE(open_input(f, -1, "rb"));
  name("story.ryl");
  ASSERT_TRUE(open_input(f, -1, "rb"));
  EXPECT_EQ(std::string(nameoffile), "story.ryl");
  aclose(f);
}

// Searching "." finds "./story.ryl", and the prefix that the search added is removed. When the
// requested name itself begins with "./", the prefix is kept.
TEST_F(HostServices, FoundPathsLoseALeadingDotSlash) {
  write("here/story.ryl", "text\n");
  ASSERT_EQ(chdir(at("here").c_str()), 0);
  setenv("RYLINPUTS", ".", 1);
  std::FILE* f = nullptr;
  name("story");
  ASSERT_TRUE(open_input(f, skw_ryl_format, "rb"));
  EXPECT_EQ(std::string(nameoffile), "story.ryl");
  aclose(f);
  name("./story");
  ASSERT_TRUE(open_input(f, skw_ryl_format, "rb"));
  EXPECT_EQ(std::string(nameoffile), "./story.ryl");
  aclose(f);
}

TEST_F(HostServices, ReadStreamsNeverGenerate) {
  // A generator that leaves a mark when it runs.
  write("bin/mkrylryl", "#!/bin/sh\necho ran >> " + at("marks") + "\n");
  chmod(at("bin/mkrylryl").c_str(), 0755);
  std::string path = at("bin") + ":" + std::getenv("PATH");
  // Copied into a string because setenv may invalidate the pointer getenv returned. PATH is not in
  // host_vars, so this test restores it itself.
  std::string oldpath = std::getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  setenv("RYLINPUTS", at("docs").c_str(), 1);
  // Generation is switched on for this kind, which leaves rylinputtype as the only thing that
  // differs between the two attempts.
  skw_set_program_enabled(skw_ryl_format, true, skw_src_cmdline);
  std::FILE* f = nullptr;
  capture();
  rylinputtype = 0;
  name("absent");
  EXPECT_FALSE(open_input(f, skw_ryl_format, "rb"));
  EXPECT_FALSE(exists(at("marks")));
  rylinputtype = 1;
  // The name is still "absent" from the failed attempt. This open fails too, because the script
  // only leaves its mark and makes no file.
  EXPECT_FALSE(open_input(f, skw_ryl_format, "rb"));
  stop_capture();
  setenv("PATH", oldpath.c_str(), 1);
  EXPECT_TRUE(exists(at("marks")));
}

TEST_F(HostServices, OutputFallsBackToTheOutputDirectory) {
  mkdirs("gone");
  mkdirs("out");
  // A current directory that has been removed accepts no new files, even for root.
  ASSERT_EQ(chdir(at("gone").c_str()), 0);
  ASSERT_EQ(rmdir(at("gone").c_str()), 0);
  std::FILE* f = nullptr;
  name("job.log");
  // Shows that the removed directory really refuses the file, so the success below can only come
  // from the fallback.
  EXPECT_FALSE(open_output(f, "w"));  // no RYLZOOUTPUT
  setenv("RYLZOOUTPUT", at("out").c_str(), 1);
  ASSERT_TRUE(open_output(f, "w"));
  EXPECT_EQ(std::string(nameoffile), at("out") + "/job.log");
  std::fputs("logged\n", f);
  aclose(f);
  EXPECT_EQ(slurp(at("out/job.log")), "logged\n");
}

TEST_F(HostServices, OutputInTheCurrentDirectoryKeepsItsName) {
  ASSERT_EQ(chdir(root.c_str()), 0);
  // This directory does not exist, so success with an unchanged name shows that the current
  // directory is tried first.
  setenv("RYLZOOUTPUT", at("nowhere").c_str(), 1);
  std::FILE* f = nullptr;
  name("job.dvi");
  ASSERT_TRUE(open_output(f, "wb"));
  EXPECT_EQ(std::string(nameoffile), "job.dvi");
  aclose(f);
}

// The result is 0, or the letter of the placeholder that occurs twice. The name goes in single
// quotes, and a quote inside it becomes '\'' (close, escaped quote, reopen). Other percent signs
// are copied as they stand.
TEST_F(HostServices, EditorCommands) {
  struct Case {
    const char* tmpl;
    const char* name;
    int line;
    int result;
    const char* cmd;
  } cases[] = {
      {"vi +%d %s", "story.ryl", 12, 0, "vi +12 'story.ryl'"},
      {"ed", "story.ryl", 12, 0, "ed"},
      {"ed %s 100%", "a", 1, 0, "ed 'a' 100%"},
      {"ed %q%%", "a", 1, 0, "ed %q%%"},
      {"e %s", "a;touch x.ryl", 3, 0, "e 'a;touch x.ryl'"},
      {"e %s", "it's `x` $(y)", 3, 0, "e 'it'\\''s `x` $(y)'"},
      {"vi +%d %d %s", "a", 1, 'd', nullptr},
      {"vi %s +%d %s", "a", 1, 's', nullptr},
  };
  for (auto& c : cases) {
    std::string cmd;
    const auto* n = reinterpret_cast<const unsigned char*>(c.name);
    EXPECT_EQ(buildeditcommand(c.tmpl, n, static_cast<int>(std::strlen(c.name)), c.line, cmd),
              c.result)
        << c.tmpl;
    if (c.cmd) {
      EXPECT_EQ(cmd, c.cmd) << c.tmpl;
    }
  }
}

// Puts name into the pool as the file the dialogue asked to edit, at line.
void editrequest(const std::string& name, int line) {
  // Static because strpool still points here after the function returns. The name starts at byte 1
  // and has no terminator; editnamelength marks its end, and it must fit in 255 bytes.
  static unsigned char pool[256];
  strpool = pool;
  std::memcpy(pool + 1, name.data(), name.size());
  editnamestart = 1;
  editnamelength = static_cast<int>(name.size());
  editline = line;
}

TEST_F(HostServices, EditorCallRunsOnlyTheEditor) {
  ASSERT_EQ(chdir(root.c_str()), 0);
  editrequest("a;touch x.ryl", 7);
  setenv("RYLEDIT", "echo %d %s > edited.txt", 1);
  // The call ends the process, so it runs in a child; the files it writes remain for the checks
  // below. Had the semicolon in the name reached the shell unquoted, x.ryl would exist.
  EXPECT_EXIT(calledit(), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(slurp(at("edited.txt")), "7 a;touch x.ryl\n");
  EXPECT_FALSE(exists(at("x.ryl")));
}

TEST_F(HostServices, EditorCallFailures) {
  editrequest("story.ryl", 7);
  // The editor's own status, 3, is only reported as trouble; the run still ends with 1.
  setenv("RYLEDIT", "exit 3; %s", 1);
  EXPECT_EXIT(calledit(), ::testing::ExitedWithCode(1),
              "^! Trouble executing `exit 3; 'story\\.ryl''\\.\n$");
  setenv("RYLEDIT", "vi +%d +%d %s", 1);
  EXPECT_EXIT(calledit(), ::testing::ExitedWithCode(1),
              "^" + std::string(hostprogramname) +
                  ": fatal: call_edit: `%d' appears twice in editor command\n$");
  setenv("RYLEDIT", "vi %s %s", 1);
  EXPECT_EXIT(calledit(), ::testing::ExitedWithCode(1),
              "call_edit: `%s' appears twice in editor command\n$");
}

TEST_F(HostServices, ShellEscapeOnlyWhenEnabled) {
  ASSERT_EQ(chdir(root.c_str()), 0);
  shellenabledp = false;
  shell_outcome off = runsystem("touch ran");
  EXPECT_FALSE(off.enabled);
  EXPECT_FALSE(off.ran);
  EXPECT_FALSE(exists(at("ran")));

  shellenabledp = true;
  shell_outcome on = runsystem("touch ran; exit 4");
  EXPECT_TRUE(on.enabled && on.ran);
  // The command's plain exit code, not the encoded status that wait returns.
  EXPECT_EQ(on.status, 4);
  EXPECT_TRUE(exists(at("ran")));

  capture();
  // The shell answers 127 when it cannot find a command, and that is reported as enabled but not
  // run.
  shell_outcome missing = runsystem("no-such-command-anywhere-xyz");
  stop_capture();
  EXPECT_TRUE(missing.enabled);
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.status, 127);
}

// Words split at blanks and tabs outside quotes, and a quoted part joins the text touching it: d'e
// f'g is the one word "de fg". Shell signs such as ";" and ">" are ordinary characters, and an
// unclosed quote is an error.
TEST_F(HostServices, RestrictedShellEscapeRunsListedProgramsWithoutAShell) {
  struct Case {
    const char* cmd;
    bool ok;
    std::vector<std::string> words;
  } cases[] = {
      {"touch a", true, {"touch", "a"}},
      {"  echo \"b  c\"\td'e f'g ", true, {"echo", "b  c", "de fg"}},
      {"echo x>y;z", true, {"echo", "x>y;z"}},
      {"", true, {}},
      {"echo \"open", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(shellwords(c.cmd, words), c.ok) << c.cmd;
    if (c.ok) {
      EXPECT_EQ(words, c.words) << c.cmd;
    }
  }
  // Blanks around an entry are dropped and the whole name must match, so neither the prefix "ech"
  // nor the path "/bin/echo" passes.
  setenv("shell_escape_commands", " echo ,touch", 1);
  EXPECT_TRUE(shellcommandallowed("echo"));
  EXPECT_TRUE(shellcommandallowed("touch"));
  EXPECT_FALSE(shellcommandallowed("ech"));
  EXPECT_FALSE(shellcommandallowed("/bin/echo"));
  EXPECT_FALSE(shellcommandallowed(""));

  ASSERT_EQ(chdir(root.c_str()), 0);
  shellenabledp = shellrestrictedp = true;
  shell_outcome listed = runsystem("touch 'made here'");
  EXPECT_TRUE(listed.allowed && listed.ran);
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(exists(at("made here")));
  shell_outcome refused = runsystem("rm 'made here'");
  EXPECT_FALSE(refused.allowed || refused.ran);
  EXPECT_TRUE(exists(at("made here")));
  unsetenv("shell_escape_commands");
  EXPECT_FALSE(runsystem("touch other").allowed);  // no list: nothing runs
  // TearDown resets only shellenabledp, so the restricted flag must be cleared here or it would
  // reach later tests.
  shellenabledp = shellrestrictedp = false;
}

TEST_F(HostServices, InterruptHandler) {
  int minutes, day, month, year;
  std::signal(SIGINT, SIG_IGN);
  get_date_and_time(&minutes, &day, &month, &year);
  // signal returns the previous handler, so this line both checks that SIGINT stayed ignored and
  // sets the default action, under which the next call installs the handler.
  EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_IGN);  // still ignored
  EXPECT_TRUE(minutes >= 0 && minutes < 24 * 60);
  EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2024);

  get_date_and_time(&minutes, &day, &month, &year);
  // If the first signal had put the default action back, the second raise would kill the test
  // process.
  for (int k = 0; k < 2; ++k) {  // the handler re-arms itself
    interrupt = 0;
    std::raise(SIGINT);
    EXPECT_EQ(interrupt, 1);
  }
  std::signal(SIGINT, SIG_DFL);
  interrupt = 0;
}

}  // namespace
