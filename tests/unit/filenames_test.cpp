// File names and the transcript: the splits into area, name and extension, the end of a
// scanned name, the host name buffer, the header line, and the input primitive.
#include <cstdio>
#include "files_fixture.h"
#include "frame/terminal.h"

using namespace std::string_literals;

namespace {

using namespace xryl;

// Tests run on the FilesState fixture, whose set-up resets the current name parts to the empty
// string and makes a fresh temporary directory the working one.
struct FileNames : filestest::FilesState {
  // Splits text through beginname/morename/endname.
  void split(const std::string& text) {
    beginname();
    // The loop stops at the first character morename refuses, and the rest of the text is never
    // offered. With "two words" that is the space, so endname sees only "two".
    for (unsigned char c : text)
      if (!morename(c)) break;
    endname();
  }
};

TEST_F(FileNames, SplitsIntoAreaNameAndExtension) {
  struct Case {
    const char *text, *area, *name, *ext;
  };
  // The area runs through the last slash or backslash, and the extension starts at the last dot
  // after it. In "a.b/c.d/name.tar.gz" the dots inside the area do not count and only ".gz" is
  // split off; in "v1.0/readme" the one dot belongs to the area, so the extension is empty.
  const Case cases[] = {
      {"plain", "", "plain", ""},
      {"story.ryl", "", "story", ".ryl"},
      {"a.b/c.d/name.tar.gz", "a.b/c.d/", "name.tar", ".gz"},
      {"dir\\x.y", "dir\\", "x", ".y"},
      {"v1.0/readme", "v1.0/", "readme", ""},
      {".hidden", "", "", ".hidden"},
      {"two words", "", "two", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    split(c.text);
    EXPECT_EQ(str(curarea), c.area);
    EXPECT_EQ(str(curname), c.name);
    EXPECT_EQ(str(curext), c.ext);
  }
}

TEST_F(FileNames, NamesReadAgainReuseTheirStrings) {
  split("fonts/body.gly");
  // The numbers are copied because the next split overwrites the three globals. Equal numbers,
  // with strptr and poolptr unmoved, show that the second scan found the old strings and left
  // nothing new in the pool.
  const str_number area = curarea, name = curname, ext = curext;
  const int strings = strptr;
  const pool_pointer used = poolptr;
  split("fonts/body.gly");
  EXPECT_EQ(curarea, area);
  EXPECT_EQ(curname, name);
  EXPECT_EQ(curext, ext);
  EXPECT_EQ(strptr, strings);
  EXPECT_EQ(poolptr, used);
  split("fonts/other.gly");  // the area is shared, the rest moved down behind the old one
  EXPECT_EQ(curarea, area);
  EXPECT_EQ(str(curname), "other");
}

TEST_F(FileNames, AScannedNameEndsAtASpaceOrAtANonCharacter) {
  feed("  ab.c d");
  scanfilename();
  EXPECT_EQ(str(curname), "ab");
  EXPECT_EQ(str(curext), ".c");
  getxtoken();  // the space was consumed
  EXPECT_EQ(curchr, 'd');
  // feed resets the input stack, so nothing of the previous line is left over. The braces have
  // group category codes here and still stay in the name; only the command \z ends it.
  feed("a{b}\\z");
  scanfilename();
  EXPECT_EQ(str(curname), "a{b}");
  getxtoken();  // the non-character is read again
  EXPECT_EQ(curcmd, cmd_relax);
  EXPECT_FALSE(nameinprogress);
}

TEST_F(FileNames, PackingAndNameStrings) {
  packfilename(makestr("doc"), makestr("sub/"), makestr(".ryl"));
  EXPECT_STREQ(nameoffile, "sub/doc.ryl");
  // 4 characters of area, 3 of name and 4 of extension.
  EXPECT_EQ(namelength, 11);
  EXPECT_EQ(str(makenamestring()), "sub/doc.ryl");
  append_char('x');  // a string under construction: the name cannot be made now
  EXPECT_EQ(makenamestring(), '?');
  // Removes the pending x, so that the strings made below do not begin with it.
  flush_char();
  jobname = makestr("job");
  packjobname(s_ext_log);
  EXPECT_STREQ(nameoffile, "job.log");
}

// Puts the engine in the state before any transcript exists: a fixed date, a first input line in
// the buffer, no log file and no job name. A case calls openlogfile itself, then reads the written
// file back through logtext.
struct Transcript : FileNames {
  void SetUp() override {
    FileNames::SetUp();
    int_par(day_of_month) = 5;
    int_par(month_of_year) = 3;
    int_par(calendar_year) = 2001;
    // The time is kept in minutes since midnight, so 547 must print as 09:07.
    int_par(time_of_day) = 9 * 60 + 7;
    const char line[] = "first line";
    for (int k = 0; line[k]; ++k) buffer[1 + k] = static_cast<unsigned char>(line[k]);
    // The ten characters fill buffer[1] to buffer[10], so the limit is 11, where the line-end
    // character goes.
    curinput.limit = 11;
    buffer[11] = '\r';
    std::fclose(logfile);
    logfile = ownlog = nullptr;  // each case opens a transcript of its own
    logopened = false;
    jobname = 0;
  }
  void TearDown() override {
    // A case may leave logfile null, so the base tear-down is given a fresh temporary file.
    if (logfile == nullptr) logfile = std::tmpfile();
    FileNames::TearDown();
  }
  // Set jobfile and flush logfile before calling this, or buffered text may still be absent from
  // the disk.
  std::string logtext() { return runcase_read(dir + jobfile); }
  std::string jobfile;
  static std::string runcase_read(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "";
    std::string s = enginestate::slurp(f);
    std::fclose(f);
    return s;
  }
};

TEST_F(Transcript, HeaderLineDateAndFirstLine) {
  jobname = makestr("march");
  selector = sel_terminal;
  openlogfile();
  EXPECT_TRUE(logopened);
  EXPECT_EQ(selector, sel_terminal_and_log);
  EXPECT_EQ(str(rylzologname), "march.log");
  std::fflush(logfile);
  jobfile = "march.log";
  EXPECT_EQ(logtext(), std::string("This is Xryl, Version ") + XRYL_VERSION + build_ident +
                           "  5 MAR 2001 09:07\n**first line\n");
}

TEST_F(Transcript, AMonthOutsideTheYearPrintsQuestionMarks) {
  // 0 and 13 lie just outside the valid months, -40 far below. Each value gets its own job name
  // and so its own log file.
  for (int m : {0, 13, -40}) {
    int_par(month_of_year) = m;
    jobname = makestr("month" + std::to_string(m));
    openlogfile();
    std::fflush(logfile);
    jobfile = "month" + std::to_string(m) + ".log";
    EXPECT_NE(logtext().find("  5 ??? 2001 09:07\n"), std::string::npos) << m;
    std::fclose(logfile);
    // Clears the pointer to the closed file, so that TearDown opens a new one instead of passing a
    // closed stream on.
    logfile = nullptr;
  }
}

TEST_F(Transcript, TheDefaultJobNameWhenNoFileCameFirst) {
  openlogfile();
  EXPECT_EQ(str(jobname), "xrylput"s);
  EXPECT_EQ(str(rylzologname), "xrylput.log"s);
}

}  // namespace

namespace {

struct StartInput : Transcript {
  // Files go into the working directory, so the engine finds them by their bare names.
  void makefile(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
};

TEST_F(StartInput, TheFirstFileNamesTheJobAndReadsItsFirstLine) {
  makefile("story.ryl", "Once\nupon\n");
  first = 12;
  feed("story ");
  selector = sel_terminal;  // no transcript yet
  // A nonzero offset means the terminal line is already begun, which is why a space precedes the
  // parenthesis in the expected output.
  termoffset = 3;
  startinput();
  EXPECT_EQ(str(jobname), "story");
  EXPECT_TRUE(logopened);
  EXPECT_EQ(str(curinput.name), "story.ryl");
  EXPECT_EQ(line, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + curinput.start), 4), "Once");
  EXPECT_EQ(buffer[curinput.limit], '\r');
  // There is no closing parenthesis, as the file is still being read.
  EXPECT_EQ(terminal(), " (story.ryl");
  // A second file leaves the job name alone.
  makefile("b.ryl", "x\n");
  feed("b ");
  answer("");
  startinput();
  EXPECT_EQ(str(curinput.name), "b.ryl");
  EXPECT_EQ(str(jobname), "story");
}

TEST_F(StartInput, ALongNameNearTheMarginStartsANewLine) {
  // 30 letters and the added ".ryl" give the 34 characters in the sum below.
  const std::string name(30, 'n');
  makefile(name + ".ryl", "\n");
  jobname = makestr("j");
  logopened = true;
  logfile = std::tmpfile();
  feed(name + " ");
  termoffset = 50;  // 50 + 34 > 79 - 2
  startinput();
  EXPECT_EQ(terminal(), "\n(" + name + ".ryl");
}

TEST_F(StartInput, AMissingFileIsAskedForAgainInScrollMode) {
  makefile("found.ryl", "\n");
  jobname = makestr("j");
  logopened = true;
  logfile = std::tmpfile();
  // The reply is supplied before the call that will ask for it. Its leading spaces are skipped and
  // ".ryl" is added, as for a name from the input.
  answer("   found\n");
  feed("lost ");
  startinput();
  EXPECT_EQ(str(curinput.name), "found.ryl");
  const std::string term = terminal();
  EXPECT_EQ(term.find("! " + "Cannot find the file \"lost\""s), 0u) << term;
  EXPECT_NE(term.find("Please type another "s + "input file name: "s), std::string::npos);
}

TEST_F(StartInput, AMissingFileIsFatalInNonStopMode) {
  jobname = makestr("j");
  logopened = true;
  logfile = std::tmpfile();
  interaction = nonstopmode;
  feed("lost ");
  // The call runs in a child process, so its exit does not end the test program. The empty pattern
  // matches whatever is printed; only the exit status is checked.
  EXPECT_EXIT(startinput(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
