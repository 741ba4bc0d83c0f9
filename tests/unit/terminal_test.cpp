// The terminal: the first line from the command line or the "**" prompt, the transcript
// echo of terminal lines, and the character tables with translation files.
#include <gtest/gtest.h>
#include "testdirs.h"
#include <cstdlib>
#include <string>
#include "engine_state.h"
#include "frame/charset.h"

using namespace xryl;
using enginestate::EngineState;
using enginestate::pooltext;

namespace {

struct Terminal : EngineState {
  std::string line() { return std::string(reinterpret_cast<char*>(buffer + first), size_t(last - first)); }
};

TEST_F(Terminal, CommandLineWordsBecomeTheFirstLine) {
  char w1[] = "\\input", w2[] = "story", w3[] = " ";
  char* words[] = {w1, w2, w3};
  termwords = words;
  termwordcount = 3;
  first = 4;
  xord['s'] = 'S';
  EXPECT_TRUE(initterminal());
  EXPECT_EQ(line(), "\\input Story");  // blanks at the end go, xord applies
  EXPECT_EQ(curinput.loc, 4);
  EXPECT_EQ(termwordcount, 0);  // only once per run
  EXPECT_EQ(terminal(), "");
}

TEST_F(Terminal, CommandLineTooLongForTheBuffer) {
  std::string big(30, 'x');
  char* words[] = {big.data()};
  termwords = words;
  termwordcount = 1;
  bufsize = 30;  // 30 bytes and their space do not fit below bufsize + 1 entries
  EXPECT_EXIT(topenin(), ::testing::ExitedWithCode(1), "Unable to read an entire line---bufsize=30");
}

TEST_F(Terminal, PromptRepeatsUntilALineHasText) {
  termwordcount = 0;
  answer("\n   \n  story\n");
  EXPECT_TRUE(initterminal());
  EXPECT_EQ(terminal(),
            "**Please type the name of your input file.\n"
            "**Please type the name of your input file.\n**");
  EXPECT_EQ(line(), "  story");
  EXPECT_EQ(curinput.loc, first + 2);
}

TEST_F(Terminal, EndOfFileBeforeAFirstLine) {
  termwordcount = 0;
  answer("  \n");
  EXPECT_FALSE(initterminal());
  EXPECT_EQ(terminal(),
            "**Please type the name of your input file.\n**\n! End of file on the terminal... why?\n");
}

TEST_F(Terminal, TerminalLineGoesToTheTranscriptOnly) {
  answer("yes please\n");
  terminput();
  EXPECT_EQ(line(), "yes please");
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(transcript(), "yes please\n");
  EXPECT_EQ(selector, sel_terminal_and_log);
}

TEST_F(Terminal, EndOfFileDuringTheRunIsFatal) {
  answer("");
  EXPECT_EXIT(terminput(), ::testing::ExitedWithCode(1), "");
}

// Character tables and translation files.
struct Charset : EngineState {
  std::string dir;
  void SetUp() override {
    EngineState::SetUp();
    dir = testdirs::make("xlt");
  }
  void TearDown() override {
    std::free(translate_filename);
    translate_filename = nullptr;
    EngineState::TearDown();
  }
  // Writes the file and sets it up as the translation file; returns standard error.
  std::string load(const std::string& file, const std::string& text, const std::string& asked) {
    std::FILE* f = std::fopen((dir + "/" + file).c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    translate_filename = strdup((dir + "/" + asked).c_str());
    ::testing::internal::CaptureStderr();
    setupcharset();
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(Charset, IdentityWithoutATranslationFile) {
  setupcharset();  // the tests run in the "C" locale: nothing above 126 is printable
  for (int c : {0, 31, 127, 128, 200, 255}) EXPECT_FALSE(isprintable[c]) << c;
  for (int c : {32, 65, 126}) EXPECT_TRUE(isprintable[c]) << c;
  for (int c : {0, 65, 200}) EXPECT_EQ(xord[c], c);
}

TEST_F(Charset, TranslationFileLines) {
  std::string err = load("cp.xlt",
                         "0x41 0x61  % A comes in as a\n"
                         "200\r\n"
                         "% only a comment\r"
                         "   \n"
                         "300 1\n"
                         "066 0400\n"
                         "-1\n"
                         "junk here\n"
                         "0102 0142",
                         "cp");
  std::string path = dir + "/cp.xlt";
  EXPECT_STREQ(translate_filename, path.c_str());
  EXPECT_EQ(xord[0x41], 0x61);
  EXPECT_EQ(xchr[0x61], 0x41);
  EXPECT_TRUE(isprintable[0x61]);
  EXPECT_TRUE(isprintable[200]);
  EXPECT_EQ(xord[200], 200);
  EXPECT_EQ(xord[1], 1);
  EXPECT_EQ(xord[066], 066);  // second number out of range: the line is ignored
  EXPECT_EQ(xord[0102], 0142);  // octal, and a last line without its end
  EXPECT_EQ(err, path + ":5: Destination charcode 300 <0 or >255.\n" +
                     path + ":6: Destination charcode 256 <0 or >255.\n" +
                     path + ":7: Destination charcode -1 <0 or >255.\n" +
                     path + ":8: Expected numeric constant, not `junk here'.\n");
}

TEST_F(Charset, LaterLinesOverrideEarlierOnes) {
  load("a.map", "65 97\n65 98\n", "a.map");
  EXPECT_EQ(xord[65], 98);
}

TEST_F(Charset, MissingFileWarnsAndKeepsTheIdentity) {
  std::string err = load("other.xlt", "65 97\n", "none");
  EXPECT_EQ(err, "warning: Could not open char translation file `" + dir + "/none.xlt'\n");
  EXPECT_EQ(translate_filename, nullptr);
  EXPECT_EQ(xord[65], 65);
}

TEST_F(Charset, NameShownAfterTheBanner) {
  load("cp.xlt", "", "cp");
  selector = sel_terminal;
  printtranslatefilename();
  EXPECT_EQ(terminal(), "(" + dir + "/cp.xlt)\n");
}

}  // namespace
