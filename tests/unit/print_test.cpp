// The printers: numbers, two-caret notation and line wrapping, captured from the terminal.
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

using namespace xryl;

namespace {

// Sets up the least state printing needs: a pool holding the single characters and the
// table's strings, an equivalents table with the escape character, printable ASCII.
struct PrintFixture : ::testing::Test {
  std::FILE* capture = nullptr;
  void SetUp() override {
    freshstate::fresh_run_state();
    freshstate::fresh_pool();
    freshstate::fresh_eqtb();
    int_par(escape_character) = '\\';
    // No character code equals -1, so no printed character ends a line until a test sets this
    // parameter.
    int_par(newline_character) = -1;
    capture = std::tmpfile();
    termout = capture;
    selector = sel_terminal;
    // Wrapping depends on the columns already used, so offsets left by an earlier test would move
    // the breaks.
    termoffset = fileoffset = tally = 0;
    maxprintline = 79;
  }
  // Closes the capture file and points termout back at stdout, so a test can call this once, after
  // the last text it prints to the terminal.
  std::string output() {
    std::fflush(capture);
    std::rewind(capture);
    std::string s;
    int c;
    while ((c = std::getc(capture)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(capture);
    termout = stdout;
    return s;
  }
};

}  // namespace

TEST_F(PrintFixture, Numbers) {
  printint(-2147483647 - 1);
  printchar(' ');
  printint(0);
  printchar(' ');
  // One unit is 1/65536, about 0.0000153, and the printer gives just enough digits to read the
  // same value back: 0.00002 times 65536 rounds to 1.
  printscaled(-1);
  printchar(' ');
  printscaled(0);
  printchar(' ');
  printscaled(6553600);
  printchar(' ');
  printscaled(32768);
  printchar(' ');
  printromanint(1984);
  printchar(' ');
  printhex(0);
  EXPECT_EQ(output(), "-2147483648 0 -0.00002 0.0 100.0 0.5 mcmlxxxiv \"0");
}

TEST_F(PrintFixture, TwoCaretNotation) {
  // Codes 0 and 13 show as the character 64 higher and 127 as the one 64 lower; 200 gets its two
  // lowercase hex digits, c8.
  printchar(0);
  printchar(13);
  printchar(127);
  printchar(200);
  EXPECT_EQ(output(), "^^@^^M^^?^^c8");
}

TEST_F(PrintFixture, TerminalLinesWrapAtMaxPrintLine) {
  for (int i = 0; i < 200; ++i) printchar('x');
  EXPECT_EQ(output(), std::string(79, 'x') + "\n" + std::string(79, 'x') + "\n" + std::string(42, 'x'));
}

TEST_F(PrintFixture, TerminalAndTranscriptBreakApart) {
  std::FILE* log = std::tmpfile();
  logfile = log;
  for (int i = 0; i < 10; ++i) printchar('t');  // terminal only: the transcript is behind
  // The two outputs count their columns separately. The terminal has 79 - 10 = 69 columns left, so
  // it breaks after 69 b's and carries 31; the transcript starts at column 0, breaks after 79 and
  // carries 21.
  selector = sel_terminal_and_log;
  for (int i = 0; i < 100; ++i) printchar('b');
  selector = sel_terminal;
  std::string term = output();
  std::fflush(log);
  std::rewind(log);
  std::string text;
  for (int c; (c = std::getc(log)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(log);
  logfile = nullptr;
  EXPECT_EQ(term, std::string(10, 't') + std::string(69, 'b') + "\n" + std::string(31, 'b'));
  EXPECT_EQ(text, std::string(79, 'b') + "\n" + std::string(21, 'b'));
}

TEST_F(PrintFixture, ControlSequenceNames) {
  static two_halves names[eqtb_fixed_top + 2];
  hash = names;
  // The category decides what follows a one-character name: printcs adds a space after a letter
  // (11) but not after category 12, and sprintcs adds none even after the letter.
  cat_code('a') = 11;
  cat_code('1') = 12;
  printcs(single_base + 'a');
  printchar('|');
  printcs(single_base + '1');
  printchar('|');
  sprintcs(single_base + 'a');
  printchar('|');
  printcs(active_base + '~');
  printchar('|');
  text(hash_base + 7) = s_roman_digits;
  printcs(hash_base + 7);
  printchar('|');
  text(hash_base + 8) = strptr + 5;
  printcs(hash_base + 8);
  printchar('|');
  printcs(undefined_control_sequence + 1);
  printchar('|');
  printcs(0);
  EXPECT_EQ(output(), "\\a |\\1|\\a|~|\\m2d5c2l5x2v5i |\\NONEXISTENT.|\\IMPOSSIBLE.|\\IMPOSSIBLE.");
}

TEST_F(PrintFixture, NewLineCharacterEndsLinesButIsStoredInStrings) {
  int_par(newline_character) = 10;
  printchar('a');
  printchar(10);
  printchar('b');
  selector = sel_new_string;
  str_number before = strptr;
  pool_pointer start = poolptr;
  printchar(10);
  EXPECT_EQ(poolptr, start + 1);
  EXPECT_EQ(strpool[start], 10);
  poolptr = start;
  EXPECT_EQ(strptr, before);
  selector = sel_terminal;
  EXPECT_EQ(output(), "a\nb");
}

TEST_F(PrintFixture, PlaceholdersAndSmallPrinters) {
  print(strptr);       // no such string
  print(-1);
  printchar(' ');
  printtwo(7);
  // Two digits of the absolute value modulo 100: 7 gives 07 and -123 gives 23.
  printtwo(-123);
  printchar(' ');
  printhex(0xBEEF);
  printchar(' ');
  printscaled(-2147483647 - 1);  // the most negative value negates without overflow
  printchar(' ');
  printscaled(1);
  printchar(' ');
  printscaled(65536);
  EXPECT_EQ(output(), "?????? 0723 \"BEEF -32768.0 0.00002 1.0");
}

TEST_F(PrintFixture, PrintNlStartsAFreshLineOnlyWhenNeeded) {
  // The first call finds column 0 and the last one follows println, so neither adds a line break;
  // the second finds 'a' on the line and does.
  printnl('a');
  printnl('b');
  println();
  printnl('c');
  EXPECT_EQ(output(), "a\nb\nc");
}
