// The string pool: loading the pool file, making, comparing and searching strings.
#include "fresh_state.h"
#include "testdirs.h"
#include "search/ryl-file.h"
#include <gtest/gtest.h>
#include "memory/eqtb.h"
#include "search/seekwell.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"

using namespace xryl;

namespace {

struct PoolFixture : ::testing::Test {
  std::string dir;
  void SetUp() override {
    freshstate::fresh_run_state();
    static unsigned char pool[200001];
    static pool_pointer starts[20001];
    static unsigned char buf[1000];
    static memory_word table[eqtb_fixed_top + 1];  // the printer reads two parameters
    eqtb = table;
    int_par(newline_character) = -1;
    int_par(escape_character) = '\\';
    strpool = pool;
    strstart = starts;
    buffer = buf;
    poolsize = 200000;
    maxstrings = 20000;
    stringvacancies = 8000;
    initstrptr = 0;
    initpoolptr = 0;
    for (int k = 0; k < 256; ++k) xord[k] = xchr[k] = static_cast<unsigned char>(k);
    dir = testdirs::make("xryl-pool");
    skw_forget_all();  // the search for the pool file must not remember an earlier test's
    setenv("RYLPOOL", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("RYLPOOL");
    skw_forget_all();
  }
  void write_pool(const std::string& text) {
    std::ofstream(dir + "/xryl.pool", std::ios::binary) << text;
  }
  static std::string sum_line() {
    char line[16];
    std::snprintf(line, sizeof line, "*%09d\n", static_cast<int>(pool_checksum()));
    return line;
  }
  static std::string text(str_number s) {
    return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
  }
  // Appends the bytes of t as the string under construction.
  static void build(const std::string& t) {
    for (char c : t) append_char(static_cast<unsigned char>(c));
  }
};

}  // namespace

TEST_F(PoolFixture, SingleCharactersThenOneStringPerLine) {
  write_pool("00\n05ab\n03xyzEXTRA\n" + sum_line());
  ASSERT_TRUE(getstringsstarted());
  EXPECT_EQ(strptr, 256 + 3);
  for (int k : {0, 65, 255}) {
    EXPECT_EQ(length(k), 1);
    EXPECT_EQ(strpool[strstart[k]], k);
  }
  EXPECT_EQ(text(256), "");
  EXPECT_EQ(text(257), "ab   ");  // a short line is padded with spaces
  EXPECT_EQ(text(258), "xyz");    // bytes after the length are ignored
}

TEST_F(PoolFixture, LineCutByEndOfFileIsPaddedThenTheCheckSumIsMissing) {
  write_pool("04ab");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(getstringsstarted());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "! ryl.pool has no check sum.\n");
  EXPECT_EQ(text(256), "ab  ");
}

TEST_F(PoolFixture, ThePoolFileOfTheBuildMatchesTheTable) {
  unsetenv("RYLPOOL");  // the runtime tree beside the built programs
  skw_set_program_name(XRYL_BIN_DIR "/xryl", nullptr);
  ASSERT_TRUE(getstringsstarted());
  EXPECT_EQ(strptr, pool_string_end);
  EXPECT_EQ(text(s_roman_digits), pool_texts[s_roman_digits - 256]);
  EXPECT_EQ(length(s_empty), 0);
}

TEST_F(PoolFixture, SearchAndSlowMake) {
  write_pool("00\n05hello\n01a\n" + sum_line());
  ASSERT_TRUE(getstringsstarted());
  str_number top = strptr;
  pool_pointer end = poolptr;

  build("hello");
  EXPECT_EQ(slowmakestring(), 257);  // the older equal string, nothing kept
  EXPECT_EQ(strptr, top);
  EXPECT_EQ(poolptr, end);

  build("a");
  str_number a = makestring();
  EXPECT_EQ(searchstring(a), 258);  // the pool's "a", never the single character 97
  flush_string();

  build("q");
  a = makestring();
  EXPECT_EQ(searchstring(a), 0);  // only the single character q is equal
  flush_string();

  str_number e = makestring();
  EXPECT_EQ(searchstring(e), s_empty);
  flush_string();

  build("world");
  EXPECT_EQ(slowmakestring(), top);  // a new string is kept
  EXPECT_EQ(strptr, top + 1);
}

TEST_F(PoolFixture, Comparisons) {
  write_pool("00\n03abc\n03abd\n02ab\n03abc\n" + sum_line());
  ASSERT_TRUE(getstringsstarted());
  EXPECT_TRUE(streqstr(257, 260));
  EXPECT_FALSE(streqstr(257, 258));
  EXPECT_FALSE(streqstr(257, 259));  // a prefix is not equal
  std::memcpy(buffer + 10, "xabcx", 5);
  EXPECT_TRUE(streqbuf(257, 11));
  EXPECT_FALSE(streqbuf(258, 11));
  EXPECT_TRUE(streqbuf(256, 0));  // the empty string equals anything
}

TEST_F(PoolFixture, MakeStringAtTheLimitStopsTheRun) {
  write_pool("00\n" + sum_line());
  ASSERT_TRUE(getstringsstarted());
  maxstrings = strptr;
  EXPECT_EXIT(makestring(), ::testing::ExitedWithCode(1), "");
}
