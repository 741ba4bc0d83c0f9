// Tests of the token-list builders: values and conversions read back as characters, and
// lines of the read streams taken as characters.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include "frame/lineinput.h"
#include "scan_fixture.h"

using namespace std::string_literals;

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

namespace scantest {

// Token values of macro lists: a match token per parameter of the parameter text, the end
// of the parameter text, and a parameter reference of the body.
constexpr halfword match_hash = 13 * 256 + '#';
constexpr halfword out_param(int n) { return 5 * 256 + n; }
constexpr halfword left_brace = 256 + '{';

struct Definitions : TokLists {
  int mac = 0;
  void SetUp() override {
    TokLists::SetUp();
    mac = define("mac", cmd_relax, 0);
    curcs = mac;  // the name a definition command has just read
  }
  // Reads a definition of the fed text; the list after the reference count.
  std::vector<halfword> define_from(const std::string& text, bool xpand = false) {
    feed(text);
    curcs = mac;
    const pointer last_node = scantoks(true, xpand);
    EXPECT_EQ(link(last_node), null);
    EXPECT_EQ(scannerstatus, ss_normal);
    return listed(link(defref));
  }
  std::vector<halfword> join(std::initializer_list<std::vector<halfword>> parts) {
    std::vector<halfword> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  }
};

TEST_F(Definitions, ParameterTextAndBody) {
  const std::vector<halfword> nine(9, match_hash);
  struct C {
    const char* text;
    std::vector<halfword> want;
    int errors;
    const char* message;  // the error shown, or null
  };
  const C cases[] = {
      // #1 .. #9, referred to from the body in any order; ## is one parameter character.
      {"#1#2#3#4#5#6#7#8#9{#9#1##}",
       join({nine, {end_match_token, out_param(9), out_param(1), 6 * 256 + '#'}}), 0, nullptr},
      // A tenth: reported, and the token after the parameter character stays a delimiter.
      {"#1#2#3#4#5#6#7#8#9#0{x}", join({nine, {3072 + '0', end_match_token, 2816 + 'x'}}), 1,
       "More than nine parameters"},
      // 1 then 3: the second counts as 2 and the 3 is read again as a delimiter, so #2 is
      // a legal reference and #3 is not (the parameter character and the 3 stay).
      {"#1#3{#2#3}",
       {match_hash, match_hash, 3072 + '3', end_match_token, out_param(2), 6 * 256 + '#',
        3072 + '3'},
       2,
       "Parameters must be numbered in order"},
      // Delimiters, and a letter after a parameter character in the body.
      {"a#1.{#x}",
       {2816 + 'a', match_hash, 3072 + '.', end_match_token, 6 * 256 + '#', 2816 + 'x'},
       1,
       "Bad parameter number in the definition of "},
      // #{ : the brace ends the parameter text and is also the last token of the body.
      {"#1#{x}", {match_hash, left_brace, end_match_token, 2816 + 'x', left_brace}, 0, nullptr},
      // An end-group character in the parameter text: missing brace, empty body.
      {"#1}",
       {match_hash, end_match_token},
       1,
       "A left brace is missing before the body of the definition"},
  };
  for (const C& c : cases) {
    fresh();
    mac = define("mac", cmd_relax, 0);
    const int balance = alignstate;
    EXPECT_EQ(define_from(c.text), c.want) << c.text;
    EXPECT_EQ(errorcount, c.errors) << c.text;
    if (c.message != nullptr) {
      EXPECT_TRUE(shows(c.message)) << c.text;
    }
    if (std::string(c.text) == "#1}") {
      EXPECT_EQ(alignstate, balance);  // the brace read, then the repair, leave it even
    }
    EXPECT_FALSE(left()) << c.text;
  }
}

TEST_F(Definitions, TheIllegalParameterErrorNamesTheMacro) {
  define_from("{#1}");
  EXPECT_NE(output().find("Bad parameter number in the definition of \\mac"s), std::string::npos);
}

// An expanding definition: conversions are carried out, a protected macro and the value
// the-command gives are stored as they are.
TEST_F(Definitions, AnExpandedBodyKeepsProtectedMacrosAndTokenValues) {
  define("number", cmd_convert, number_code);
  define("the", cmd_the, the_code);
  define("toks", cmd_toks_register, 0);
  const int keep = define("keep", cmd_call, list({protected_token, end_match_token}, true));
  // The token register holds \number 7, which must stay as it is.
  const int number = lookup("number");
  equiv(toks_base + 0) = list({cs_token_flag + number, 3072 + '7', space_token}, true);
  const auto body = define_from("{\\number 12 \\keep\\the\\toks0 }", true);
  EXPECT_EQ(body, (std::vector<halfword>{end_match_token, 3072 + '1', 3072 + '2',
                                         cs_token_flag + keep, cs_token_flag + number,
                                         3072 + '7', space_token}));
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Definitions, AnExpandedBodyExpandsMacros) {
  const int m = define("mm", cmd_call, list({end_match_token, 2816 + 'a', 2816 + 'b'}, true));
  EXPECT_EQ(define_from("{\\mm c}", true),
            (std::vector<halfword>{end_match_token, 2816 + 'a', 2816 + 'b', 2816 + 'c'}));
  EXPECT_EQ(define_from("{\\mm c}", false),
            (std::vector<halfword>{end_match_token, cs_token_flag + m, 2816 + 'c'}));
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Definitions, ABalancedTextNeedsItsBrace) {
  feed("x{a}b}c");
  scantoks(false, false);
  EXPECT_EQ(errorcount, 1);  // the x is no brace: one is assumed, and x read again
  EXPECT_EQ(listed(link(defref)), (std::vector<halfword>{2816 + 'x', left_brace, 2816 + 'a',
                                                         512 + '}', 2816 + 'b'}));
  EXPECT_EQ(rest(), tokens("c"));
}

// Read streams: a line taken through the categories, and more lines while a group is open.
struct Reading : TokLists {
  int r = 0;
  void SetUp() override {
    TokLists::SetUp();
    r = define("macro", cmd_relax, 0);
  }
  void open(int n, const char* text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    readfile[n] = f;
    readopen[n] = read_just_open;
  }
  std::vector<halfword> read(int n) {
    readtoks(n, r, 0);
    auto v = listed(link(curval));
    flushlist(curval);
    return v;
  }
  std::vector<halfword> line(const std::string& s) {
    auto v = tokens(s);
    v.insert(v.begin(), end_match_token);
    return v;
  }
};

TEST_F(Reading, AGroupOpenAtTheEndOfALineTakesTheNextLine) {
  open(2, "a{b\nc}d\ne\n");
  const int balance = alignstate;
  EXPECT_EQ(read(2), line("a{b c}d "));  // each end of line is a space
  EXPECT_EQ(read(2), line("e "));
  EXPECT_EQ(alignstate, balance);
  EXPECT_EQ(readopen[2], read_normal);
  EXPECT_EQ(errorcount, 0);
  // Past the end: an empty line, which is a paragraph end, and the stream is closed.
  auto past = read(2);
  EXPECT_EQ(past, (std::vector<halfword>{end_match_token, static_cast<halfword>(partoken)}));
  EXPECT_EQ(readopen[2], read_closed);
  EXPECT_EQ(readfile[2], nullptr);
}

TEST_F(Reading, AFileEndingInsideAGroupIsReported) {
  open(4, "a{b\n");
  const int balance = alignstate;
  auto v = read(4);
  // What was read stays; the empty line the end gives is a paragraph end.
  auto want = line("a{b ");
  want.push_back(partoken);
  EXPECT_EQ(v, want);
  EXPECT_EQ(errorcount, 1);
  EXPECT_TRUE(shows("The file ended inside "));
  EXPECT_EQ(readopen[4], read_closed);
  EXPECT_EQ(alignstate, balance);
  EXPECT_EQ(scannerstatus, ss_normal);
}

TEST_F(Reading, AnExtraRightBraceDropsTheRestOfTheLine) {
  open(1, "a}b c\nnext\n");
  EXPECT_EQ(read(1), line("a"));
  EXPECT_EQ(read(1), line("next "));
}

TEST_F(Reading, AClosedStreamAsksTheTerminal) {
  reads_terminal = true;
  terminal("x{y\nz}\n");
  EXPECT_EQ(read(7), line("x{y z} "));
  // The first line is asked for by the macro's name, the continuation with no prompt.
  const std::string out = output();
  const size_t ask = out.find("\\macro=");
  ASSERT_NE(ask, std::string::npos);
  EXPECT_EQ(out.find("\\macro=", ask + 1), std::string::npos);
  // A negative stream number is the terminal too, with no prompt at all.
  std::fclose(termin);
  termin = std::tmpfile();
  terminal("w\n");
  EXPECT_EQ(read(-1), line("w "));
  EXPECT_EQ(output().find("\\macro=", ask + 1), std::string::npos);
}

TEST_F(Reading, TheTerminalMayNotBeReadInNonstopMode) {
  reads_terminal = true;  // (in the child only)
  interaction = nonstopmode;
  char name[] = "/tmp/readtest-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        termout = std::fopen(name, "wb");
        readtoks(16, r, 0);
      },
      ::testing::ExitedWithCode(1), "");
  std::FILE* f = std::fopen(name, "rb");
  ASSERT_NE(f, nullptr);
  const std::string said = enginestate::slurp(f);
  std::fclose(f);
  std::remove(name);
  EXPECT_NE(said.find("Emergency stop"s), std::string::npos) << said;
  // The same in the parent, up to the fatal error: nothing was read.
  EXPECT_EQ(std::ftell(termin), 0);
}

TEST_F(TokLists, StringAndMeaningConversions) {
  define("mm", cmd_call, list({match_hash, end_match_token, 2816 + 'a', out_param(1)}, true));
  define("mac", cmd_relax, 0);
  struct C {
    int code;
    const char* input;
    std::string text;
  } cases[] = {
      {string_code, "\\mac", "\\mac"},
      {string_code, "a", "a"},
      {string_code, "\x01", "\x01"},  // printed into the pool: the character itself
      {string_code, "\\ ", "\\ "},
      {meaning_code, "\\relax", "\\relax"},
      {meaning_code, "\\undefinedname", "undefined"s},
      {meaning_code, "\\mm", "macro:#1->a#1"s},
  };
  for (const C& c : cases) {
    feed(c.input);
    curchr = c.code;
    convtoks();
    EXPECT_EQ(rest(), chars(c.text)) << c.input;
  }
  int_par(escape_character) = -1;  // no escape character: the name alone
  feed("\\mac");
  curchr = string_code;
  convtoks();
  EXPECT_EQ(rest(), chars("mac"));
}

}  // namespace scantest
