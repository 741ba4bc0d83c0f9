// End-to-end cases of reading a document file: the job name taken from the first file,
// the transcript and its header line, the file shown on the terminal, and a missing file
// asked for again or fatal, by the interaction mode. A run reads its first file and ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

// "This is Xryl, Version ...(initialising variant)  D MON YYYY HH:MM" with the day of the
// month, three capitals of a month, the year, and a two-digit hour and minute.
bool header_line_is_good(const std::string& line) {
  const std::string variant = " (initialising variant)  ";
  const size_t v = line.find(variant);
  if (line.rfind("This is Xryl, Version ", 0) != 0 || v == std::string::npos) return false;
  int day = 0, year = 0, hour = 0, minute = 0, used = 0;
  char month[4] = {};
  const std::string date = line.substr(v + variant.size());
  if (std::sscanf(date.c_str(), "%d %3[A-Z] %d %d:%d%n", &day, month, &year, &hour, &minute,
                  &used) != 5)
    return false;
  const std::string months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  return used == int(date.size()) && months.find(month) % 3 == 0 &&
         months.find(month) != std::string::npos && day >= 1 && day <= 31 && hour < 24 &&
         minute < 60 && date[date.size() - 3] == ':' && date[date.size() - 6] == ' ';
}

TEST(FilesRun, TheFirstFileNamesTheJobAndItsTranscript) {
  struct Case {
    const char* first_line;  // the command line
    const char* file;        // the document, relative to the run's directory
    const char* shown;       // the name after "(" on the terminal
    const char* job;         // the transcript is job.log in the run's directory
  } cases[] = {
      {"story", "story.ryl", "story.ryl", "story"},
      {"story.ryl", "story.ryl", "story.ryl", "story"},
      {"sub/chap", "sub/chap.ryl", "sub/chap.ryl", "chap"},  // the area is not in the job name
      {"two.parts.ryl", "two.parts.ryl", "two.parts.ryl", "two.parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const std::string dir = fresh_dir();
    mkdir((dir + "/sub").c_str(), 0777);
    write_file(dir + "/" + c.file, "Once upon a time\n\\stop\n");
    Result r = run(bin("xiniryl"), {c.first_line}, dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, std::string("(") + c.shown)) << r.out;
    const std::string log = dir + "/" + c.job + ".log";
    ASSERT_TRUE(file_exists(log)) << r.out;
    EXPECT_FALSE(file_exists(dir + "/xrylput.log"));
    EXPECT_TRUE(has(r.out, std::string(c.job) + ".log")) << r.out;  // named at the end
    // The header line, the first line after its marker, then the file opened.
    const std::string text = read_file(log);
    EXPECT_TRUE(header_line_is_good(text.substr(0, text.find('\n')))) << text;
    EXPECT_TRUE(has(text, std::string("\n**") + c.first_line + "\n(" + c.shown)) << text;
  }
}

TEST(FilesRun, AMissingFileIsAskedForAgainInScrollMode) {
  const std::string dir = fresh_dir();
  write_file(dir + "/found.ryl", "\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=scrollmode", "lost"}, dir, {}, "found\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The error names the file, then a prompt is answered and the new name is read.
  const size_t err = r.out.find("! ");
  ASSERT_NE(err, std::string::npos) << r.out;
  EXPECT_TRUE(has(r.out.substr(err, r.out.find('\n', err) - err), "lost")) << r.out;
  const size_t found = r.out.find(": (found.ryl");
  EXPECT_NE(found, std::string::npos) << r.out;
  EXPECT_LT(err, found);
  // The answer names the job.
  EXPECT_TRUE(file_exists(dir + "/found.log")) << r.out;
  EXPECT_FALSE(file_exists(dir + "/lost.log"));
}

TEST(FilesRun, AMissingFileIsFatalInNonStopMode) {
  for (const char* mode : {"-interaction=nonstopmode", "-interaction=batchmode"}) {
    SCOPED_TRACE(mode);
    const std::string dir = fresh_dir();
    write_file(dir + "/found.ryl", "\\stop\n");
    // An answer is ready on the terminal, but no one may be asked.
    Result r = run(bin("xiniryl"), {mode, "lost"}, dir, {}, "found\n");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(has(r.out, "(found.ryl")) << r.out;
    // No file fixed the job name, so the transcript has the default one and tells why.
    const std::string log = transcript(dir, "xrylput");
    EXPECT_TRUE(has(log, "**lost\n")) << log;
    EXPECT_TRUE(has(log, "\n! ")) << log;
    EXPECT_FALSE(has(log, "(found.ryl")) << log;
  }
}

TEST(FilesRun, AFirstLineBeginningWithTheEscapeCharacterReadsNoFile) {
  const std::string dir = fresh_dir();
  Result r = run(bin("xiniryl"), {"\\relax"}, dir, {}, "\\stop\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "\n(")) << r.out;
  EXPECT_FALSE(has(r.out, ".ryl")) << r.out;
  // The transcript is still opened at the end, under the default job name.
  EXPECT_TRUE(has(transcript(dir, "xrylput"), "**\\relax\n"));
}

TEST(FilesRun, TheFontCharacterTestLooksInTheFont) {
  // xrtext has "a" but nothing at 200; the null font has no characters at all.
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2 \\font\\rm=xrtext\n"
             "\\message{[\\iffontchar\\rm`a yes\\else no\\fi][\\iffontchar\\rm 200 yes\\else no\\fi]"
             "[\\iffontchar\\nullfont`a yes\\else no\\fi]}\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "*doc"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "[yes][no][no]")) << r.out;
}

}  // namespace

namespace {

// The openness policy vets the name the search will look for: a "~" or a variable that
// expands to an absolute name is refused like the absolute name itself, for a document
// file and for a read stream alike. With every name allowed the same lines read the file.
TEST(FilesRun, TheReadingPolicyVetsNamesAfterExpansion) {
  const char* const names[] = {"~/secret", "$HOME/secret", "${HOME}/secret"};
  for (const char* name : names) {
    for (const char* policy : {"p", "a"}) {
      SCOPED_TRACE(std::string(name) + " under openin_any=" + policy);
      const std::string dir = fresh_dir();
      ASSERT_EQ(mkdir((dir + "/home").c_str(), 0755), 0);
      write_file(dir + "/home/secret.ryl", "\\message{SECRET-TEXT}\n");
      write_file(dir + "/doc.ryl",
                 "\\categorycode`\\{=1 \\categorycode`\\}=2\n"
                 "\\openread1=" + std::string(name) + " \\ifendoffile1 \\message{[closed]}"
                 "\\else\\message{[open]}\\fi\n\\input " + name + " \\stop\n");
      const bool allowed = std::string(policy) == "a";
      Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir,
                     {{"HOME", dir + "/home"}, {"openin_any", policy}});
      EXPECT_TRUE(has(r.out, allowed ? "[open]" : "[closed]")) << r.out;
      EXPECT_EQ(has(r.out, "SECRET-TEXT"), allowed) << r.out;
      EXPECT_EQ(r.status, allowed ? 0 : 1) << r.out;
    }
  }
}

}  // namespace
