// The printers: numbers, two-caret notation and line wrapping, captured from the terminal.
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
    static unsigned char pool[200000];
    static pool_pointer starts[20000];
    static memory_word table[eqtb_fixed_top + 1];
    strpool = pool;
    strstart = starts;
    poolsize = sizeof pool - 1;
    maxstrings = 19999;
    poolptr = 0;
    strptr = 0;
    strstart[0] = 0;
    for (int k = 0; k < 256; ++k) {
      append_char(k);
      makestring();
    }
    for (auto t : pool_texts) {
      for (char c : t) append_char(static_cast<unsigned char>(c));
      makestring();
    }
    eqtb = table;
    for (int k = 0; k < 256; ++k) {
      xchr[k] = static_cast<unsigned char>(k);
      isprintable[k] = k >= 32 && k < 127;
    }
    int_par(escape_character) = '\\';
    int_par(newline_character) = -1;
    capture = std::tmpfile();
    termout = capture;
    selector = sel_terminal;
    termoffset = fileoffset = tally = 0;
    maxprintline = 79;
  }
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
