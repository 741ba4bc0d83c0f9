// Tests of the token-list builders: values and conversions read back as characters, and
// lines of the read streams taken as characters.
#include <cstdio>
#include "frame/lineinput.h"
#include "scan_fixture.h"

namespace scantest {

struct TokLists : ScanFixture {
  // The tokens of a text taken as other characters and spaces.
  static std::vector<halfword> chars(const std::string& s) {
    std::vector<halfword> v;
    for (unsigned char c : s) v.push_back(c == ' ' ? space_token : 3072 + c);
    return v;
  }
};

TEST_F(TokLists, TheGivesTheValueAsCharacters) {
  define("count", cmd_register, register_int);
  define("dimenpar", cmd_assign_dimen, dimen_base + line_width);
  count(7) = -42;
  dimen_par(line_width) = 98304;
  struct C {
    const char* input;
    const char* text;
  } cases[] = {{"\\count7 ", "-42"}, {"\\dimenpar", "1.5pt"}};
  for (const C& c : cases) {
    feed(c.input);
    curchr = the_code;
    thetoks();
    EXPECT_EQ(listed(link(scratch_list_head())), chars(c.text)) << c.input;
    flushlist(link(scratch_list_head()));
  }
}

TEST_F(TokLists, ConversionsAreReadNext) {
  struct C {
    int code;
    const char* input;
    const char* text;
  } cases[] = {{number_code, "-0012 ", "-12"},
               {roman_numeral_code, "1984 ", "mcmlxxxiv"},
               {roman_numeral_code, "0 ", ""}};
  for (const C& c : cases) {
    feed(c.input);
    curchr = c.code;
    convtoks();
    EXPECT_EQ(rest(), chars(c.text)) << c.input;
  }
}

TEST_F(TokLists, StrtoksTakesThePoolEndAndCutsItBack) {
  const pool_pointer b = poolptr;
  for (char c : std::string("a b")) append_char(c);
  const pointer last_node = strtoks(b);
  EXPECT_EQ(poolptr, b);
  EXPECT_EQ(info(last_node), 3072 + 'b');
  EXPECT_EQ(listed(link(scratch_list_head())), chars("a b"));
}

TEST_F(TokLists, ReadingLinesAsCharacters) {
  std::FILE* f = std::tmpfile();
  std::fputs("a {b\n", f);
  std::rewind(f);
  readfile[3] = f;
  readopen[3] = read_just_open;
  const int r = define("macro", cmd_relax, 0);
  readtoks(3, r, 1);
  std::vector<halfword> want = {end_match_token};
  for (halfword t : chars("a {b\r")) want.push_back(t);  // braces count for nothing here
  EXPECT_EQ(listed(link(curval)), want);
  EXPECT_EQ(readopen[3], read_normal);
  flushlist(curval);
  // Past the end: an empty line (just the end-of-line character), and the stream closes.
  readtoks(3, r, 1);
  EXPECT_EQ(listed(link(curval)), (std::vector<halfword>{end_match_token, 3072 + '\r'}));
  EXPECT_EQ(readopen[3], read_closed);
  EXPECT_EQ(readfile[3], nullptr);
  flushlist(curval);
}

}  // namespace scantest
