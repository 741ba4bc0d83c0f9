// Seekwell's on-demand generation: the program run with the requested name as one
// argument, what its output means, recording in the database, and the missing-font log.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include "search_fixture.h"
#include "search/ryl-make.h"

using namespace xryl;
using skwtest::take;

namespace {

// Adds to the search fixture a private bin folder at the front of PATH, for generation scripts,
// and an empty working directory inside the temporary tree, where logs and stray files end up.
// Tests write a script, make a request and then read root/calls to learn whether and how the
// script ran.
struct Generation : skwtest::SearchTest {
  std::string oldpath, oldcwd;
  void SetUp() override {
    // The base set-up comes first because at() needs the temporary root it creates. The two
    // variables below are not in its list, so they are cleared here.
    SearchTest::SetUp();
    unsetenv("MISSFONT_LOG");
    unsetenv("RYLZOOUTPUT");
    oldpath = std::getenv("PATH");
    // The old PATH stays behind our folder because the scripts use ordinary commands such as
    // mkdir.
    setenv("PATH", (at("bin") + ":" + oldpath).c_str(), 1);
    char buf[4096];
    oldcwd = getcwd(buf, sizeof buf) ? buf : "/";
    mkdirs("work");
    if (chdir(at("work").c_str()) != 0) ADD_FAILURE() << "no work directory";
    setenv("RYLINPUTS", at("docs").c_str(), 1);
    setenv("GLYFONTS", at("fonts").c_str(), 1);
    mkdirs("docs");
    mkdirs("fonts");
  }
  void TearDown() override {
    skw_make_ryl_forget();
    setenv("PATH", oldpath.c_str(), 1);
    // The process has to leave the temporary tree before the base tear-down deletes it.
    if (chdir(oldcwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldcwd;
    unsetenv("MISSFONT_LOG");
    unsetenv("RYLZOOUTPUT");
    SearchTest::TearDown();
  }
  // A generation program of ours: body is the shell script after the first line. Each
  // run also appends its arguments, one a line after their count, to root/calls.
  void script(const std::string& program, const std::string& body) {
    // The count comes before the arguments so that a name split in two would show: "two words"
    // must log 1 and then the whole name. Appending keeps the record of earlier runs within a
    // test.
    write("bin/" + program, "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> " +
                                at("calls") + "\n" + body);
    // Files from write() have no execute permission, and the program could not be run without it.
    chmod(at("bin/" + program).c_str(), 0755);
  }
  std::string calls() { return read(at("calls")); }
  // A file that cannot be opened reads as empty text, so tests use exists() to tell "never ran"
  // from "wrote nothing".
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
};

TEST_F(Generation, DocumentsAreNotGeneratedByDefault) {
  script("mkrylryl", "exit 1\n");
  EXPECT_EQ(take(skw_find_file("absent", skw_ryl_format, true)), "<null>");
  EXPECT_FALSE(exists(at("calls")));
  // Document generation is off at the start, so the command-line switch is needed before any
  // script runs.
  skw_makeryl_option("RYL", true);
  capture();
  EXPECT_EQ(take(skw_find_file("absent", skw_ryl_format, true)), "<null>");
  EXPECT_EQ(take(skw_find_file("other", skw_ryl_format, true)), "<null>");
  EXPECT_EQ(take(skw_find_file("other", skw_ryl_format, false)), "<null>");  // no must-exist
  std::string err = stop_capture();
  // "other" was requested twice but appears once: the request without must-exist did not start the
  // program.
  EXPECT_EQ(calls(), "1\nabsent\n1\nother\n");
  EXPECT_EQ(err, "seekwell: Running mkrylryl  'absent'\nseekwell: Running mkrylryl  'other'\n");
}

// Success needs both a zero exit status and output naming a file that can be read. Trailing line
// ends, including "\r", are trimmed first, so output made of nothing else counts as none and gives
// no warning. A readable name printed before "exit 2" is ignored silently.
TEST_F(Generation, TheOutputDecides) {
  skw_makeryl_option("ryl", true);
  write("made/real.ryl", "text");
  struct Case {
    std::string body;
    std::string result;
    std::string warning;
  } cases[] = {
      {"exit 0\n", "<null>", ""},
      {"printf '\\n\\r\\n'\n", "<null>", ""},
      {"echo /no/such/file.ryl\n", "<null>",
       "warning: seekwell: mkrylpk output `/no/such/file.ryl' instead of a filename.\n"},
      {"printf '%s\\r\\n\\n' " + at("made/real.ryl") + "\n", at("made/real.ryl"), ""},
      // A program that failed has failed, whatever it printed.
      {"echo " + at("made/real.ryl") + "; exit 2\n", "<null>", ""},
  };
  for (auto& c : cases) {
    script("mkrylryl", c.body);
    capture();
    std::string r = take(skw_make_ryl(skw_ryl_format, "real"));
    std::string err = stop_capture();
    EXPECT_EQ(r, c.result) << c.body;
    EXPECT_EQ(err, "seekwell: Running mkrylryl  'real'\n" + c.warning) << c.body;
  }
}

TEST_F(Generation, TheNameIsOneUnchangedArgument) {
  skw_makeryl_option("ryl", true);
  script("mkrylryl", "exit 1\n");
  const char* names[] = {"two words", "it's", "a\"b", "x;touch hacked", "`touch hacked`",
                         "$(touch hacked)", "a\\b$HOME*"};
  std::string expected;
  capture();
  // The script always fails, so no result matters here; the record of its arguments is what is
  // compared, byte for byte.
  for (const char* n : names) {
    EXPECT_EQ(take(skw_make_ryl(skw_ryl_format, n)), "<null>");
    expected += std::string("1\n") + n + "\n";
  }
  std::string err = stop_capture();
  EXPECT_EQ(calls(), expected);
  // Had a shell interpreted one of the names, touch would have made this file in the working
  // directory.
  EXPECT_FALSE(exists(at("work/hacked")));
  // The line shown (and logged for later) is safe to paste: quoted, with no command
  // substitution left in it.
  EXPECT_NE(err.find("seekwell: Running mkrylryl  'it'\\''s'\n"), std::string::npos) << err;
  // In the line shown, a backquote, and a dollar sign before a parenthesis, become "#". The script
  // itself still received the original characters, as the record above proves.
  EXPECT_NE(err.find("seekwell: Running mkrylryl  '#touch hacked#'\n"), std::string::npos);
  EXPECT_NE(err.find("seekwell: Running mkrylryl  '#(touch hacked)'\n"), std::string::npos);
}

TEST_F(Generation, MadeFilesJoinTheDatabase) {
  // A tree with a listing: the disk is not searched there without must-exist.
  write("tree/ls-R", "% ls-R -- listing\n./:\nold.ryl\n");
  write("tree/old.ryl", "x");
  setenv("RYLZODBS", at("tree").c_str(), 1);
  setenv("RYLINPUTS", at("tree").c_str(), 1);
  skw_makeryl_option("ryl", true);
  script("mkrylryl", "echo new > " + at("tree/new.ryl") + "\necho " + at("tree/new.ryl") + "\n");
  // The listing does not know the name and must-exist is off, so this returns nothing and runs
  // nothing.
  EXPECT_EQ(take(skw_find_file("new", skw_ryl_format, false)), "<null>");
  capture();
  EXPECT_EQ(take(skw_find_file("new", skw_ryl_format, true)), at("tree/new.ryl"));
  stop_capture();
  // The script never touches ls-R, so this name can only be known because the library recorded the
  // file it was given. The single entry in the record confirms that the program did not run again.
  EXPECT_EQ(take(skw_find_file("new", skw_ryl_format, false)), at("tree/new.ryl"));
  EXPECT_EQ(calls(), "1\nnew\n");
}

TEST_F(Generation, AFolderMadeByTheProgramIsSearchedNextTime) {
  // The cache folder on the path does not exist at the first search; the program makes
  // it. A second request in the same run finds the file and runs nothing.
  setenv("GLYFONTS", (at("fonts") + ";" + at("cache/new")).c_str(), 1);
  // No switch is needed, since generation of metric files is on from the start.
  script("mkrylgly", "mkdir -p " + at("cache/new") + "\necho made > " + at("cache/new/cmz.gly") +
                         "\necho " + at("cache/new/cmz.gly") + "\n");
  capture();
  EXPECT_EQ(take(skw_find_file("cmz", skw_gly_format, true)), at("cache/new/cmz.gly"));
  EXPECT_EQ(take(skw_find_file("cmz", skw_gly_format, true)), at("cache/new/cmz.gly"));
  // With the suffix already given and must-exist off, the same file is found, so its name and
  // folder are both known by now.
  EXPECT_EQ(take(skw_find_file("cmz.gly", skw_gly_format, false)), at("cache/new/cmz.gly"));
  std::string err = stop_capture();
  EXPECT_EQ(calls(), "1\ncmz\n");
  EXPECT_EQ(err, "seekwell: Running mkrylgly  'cmz'\n");
}

TEST_F(Generation, FailedFontsGoToTheMissingFontLog) {
  script("mkrylgly", "echo complaint >&2; exit 1\n");
  capture();
  EXPECT_EQ(take(skw_find_file("cmx", skw_gly_format, true)), "<null>");
  EXPECT_EQ(take(skw_find_file("cmy", skw_gly_format, true)), "<null>");
  std::string err = stop_capture();
  // The script's own complaint passes through to standard error. The notice about the log appears
  // only with the first failure, though both commands are added to the file.
  EXPECT_EQ(err,
            "seekwell: Running mkrylgly  'cmx'\ncomplaint\n"
            "seekwell: Appending font creation commands to missfont.log.\n"
            "seekwell: Running mkrylgly  'cmy'\ncomplaint\n");
  EXPECT_EQ(read(at("work/missfont.log")), "mkrylgly  'cmx'\nmkrylgly  'cmy'\n");
}

// The last line a failed program wrote on its error output is kept as the reason, without
// the program's name before it; it is kept also while errors are discarded (nothing shows
// then), and a request that succeeds, or a clear, leaves none.
TEST_F(Generation, AFailedProgramLeavesItsReason) {
  struct Case {
    std::string body;
    bool discard;
    std::string reason, shown;
  } cases[] = {
      {"echo 'mkrylgly: first' >&2; echo 'mkrylgly: no such family; did you mean \"Aa\"?' >&2; exit 1\n", false,
       "no such family; did you mean \"Aa\"?", "mkrylgly: first\nmkrylgly: no such family; did you mean \"Aa\"?\n"},
      {"echo 'other words' >&2; echo >&2; exit 1\n", false, "other words", "other words\n\n"},
      {"echo 'mkrylgly: quiet' >&2; exit 1\n", true, "quiet", ""},
      {"exit 1\n", false, "", ""},
  };
  setenv("MISSFONT_LOG", "0", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    script("mkrylgly", c.body);
    skw_make_ryl_discard_errors = c.discard;
    capture();
    EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "cmz")), "<null>");
    const std::string err = stop_capture();
    skw_make_ryl_discard_errors = false;
    EXPECT_EQ(skw_make_ryl_reason(), c.reason);
    EXPECT_EQ(err, c.discard ? "" : "seekwell: Running mkrylgly  'cmz'\n" + c.shown);
  }
  skw_make_ryl_reason_clear();
  EXPECT_STREQ(skw_make_ryl_reason(), "");
  script("mkrylgly", "echo 'mkrylgly: odd' >&2; exit 1\n");
  capture();
  take(skw_make_ryl(skw_gly_format, "cmz"));
  script("mkrylgly", "mkdir -p " + at("cache") + "\necho made > " + at("cache/cmz.gly") + "\necho " + at("cache/cmz.gly") + "\n");
  EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "cmz")), at("cache/cmz.gly"));
  stop_capture();
  EXPECT_STREQ(skw_make_ryl_reason(), "");
}

TEST_F(Generation, MissingFontLogNames) {
  script("mkrylgly", "exit 1\n");
  // Unset or "1" selects the default name, an empty value or one starting with "0" turns the log
  // off, as "01" shows, and other text is used as the file name.
  struct Case {
    const char* value;  // nullptr: unset
    const char* file;   // in the work directory, or nullptr for no log
  } cases[] = {
      {nullptr, "missfont.log"}, {"", nullptr},        {"0", nullptr},
      {"01", nullptr},           {"1", "missfont.log"}, {"fonts-to-make", "fonts-to-make"},
  };
  for (auto& c : cases) {
    // The notice is printed once per log, so the state must be forgotten for each case to show its
    // own. The old file is removed because commands are appended to it.
    skw_make_ryl_forget();
    std::remove(at("work/missfont.log").c_str());
    if (c.value)
      setenv("MISSFONT_LOG", c.value, 1);
    else
      unsetenv("MISSFONT_LOG");
    capture();
    EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "cmz")), "<null>");
    std::string err = stop_capture();
    std::string label = c.value ? c.value : "unset";
    if (c.file) {
      EXPECT_EQ(read(at("work/") + c.file), "mkrylgly  'cmz'\n") << label;
      EXPECT_NE(err.find(std::string("Appending font creation commands to ") + c.file + ".\n"),
                std::string::npos)
          << label;
    } else {
      EXPECT_FALSE(exists(at("work/missfont.log"))) << label;
      EXPECT_EQ(err.find("Appending"), std::string::npos) << label;
    }
  }
}

TEST_F(Generation, MissingFontLogFallsBackToTheOutputDirectory) {
  script("mkrylgly", "exit 1\n");
  mkdirs("out");
  mkdirs("gone");
  // The process enters the folder and then removes it. Creating missfont.log there fails, which
  // forces the second choice, the folder in RYLZOOUTPUT.
  ASSERT_EQ(chdir(at("gone").c_str()), 0);
  ASSERT_EQ(rmdir(at("gone").c_str()), 0);  // no file can be made here
  setenv("RYLZOOUTPUT", at("out").c_str(), 1);
  capture();
  EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "cmz")), "<null>");
  std::string err = stop_capture();
  EXPECT_NE(err.find("Appending font creation commands to " + at("out") + "/missfont.log.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(read(at("out/missfont.log")), "mkrylgly  'cmz'\n");
}

TEST_F(Generation, BatchModeIsQuiet) {
  script("mkrylgly", "echo complaint >&2; exit 1\n");
  // This flag silences the library's lines and the script's own standard error alike, and no
  // missing-font log is written either.
  skw_make_ryl_discard_errors = true;
  capture();
  EXPECT_EQ(take(skw_find_file("cmx", skw_gly_format, true)), "<null>");
  std::string err = stop_capture();
  EXPECT_EQ(err, "");
  EXPECT_EQ(calls(), "1\ncmx\n");  // it did run
  EXPECT_FALSE(exists(at("work/missfont.log")));
}

TEST_F(Generation, AMissingProgramIsAFailure) {
  skw_makeryl_option("ryl", true);
  capture();
  EXPECT_EQ(take(skw_make_ryl(skw_ryl_format, "x")), "<null>");  // no mkrylryl on PATH
  std::string err = stop_capture();
  // Searching backwards from position 0 tests for a prefix. The reason after the program name is
  // left out of the comparison.
  EXPECT_EQ(err.rfind("seekwell: Running mkrylryl  'x'\nseekwell: mkrylryl: ", 0), 0u) << err;
}

TEST_F(Generation, AProgramNotAlongThePathIsTakenFromBesideOurs) {
  // The engine run by its path from a build folder that is not on PATH.
  script("mkrylgly", "echo made > " + at("fonts/cmq.gly") + "\necho " + at("fonts/cmq.gly") + "\n");
  // The script still works with this PATH because it names /bin/sh in full and its body needs only
  // echo.
  setenv("PATH", "/nonexistent", 1);
  const char* own = std::getenv("SELFAUTOLOC");
  std::string saved = own ? own : "";
  // SELFAUTOLOC holds the folder of the running program, which is tried after PATH has failed. The
  // old value is put back below, as the fixture's list does not include it.
  setenv("SELFAUTOLOC", at("bin").c_str(), 1);
  capture();
  EXPECT_EQ(take(skw_find_file("cmq", skw_gly_format, true)), at("fonts/cmq.gly"));
  std::string err = stop_capture();
  setenv("SELFAUTOLOC", saved.c_str(), 1);
  EXPECT_EQ(err, "seekwell: Running mkrylgly  'cmq'\n");
  EXPECT_EQ(calls(), "1\ncmq\n");
}

// The script always fails, so both requests return nothing; the record of calls is what tells a
// blocked run from a failed one. Only "b", requested after the command-line switch, reaches the
// script.
TEST_F(Generation, SwitchesAndPriorities) {
  script("mkrylgly", "exit 1\n");
  setenv("MKRYLGLY", "0", 1);  // the configuration's word beats the built-in default
  EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "a")), "<null>");
  EXPECT_FALSE(exists(at("calls")));
  skw_makeryl_option("gly", true);  // and the command line beats the configuration
  capture();
  EXPECT_EQ(take(skw_make_ryl(skw_gly_format, "b")), "<null>");
  stop_capture();
  EXPECT_EQ(calls(), "1\nb\n");
  unsetenv("MKRYLGLY");
}

}  // namespace
