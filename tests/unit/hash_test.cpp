// The hash: the hash function, chains, where new slots come from, names made while a string
// is under construction, the capacity overflows, and primitive's entry of names.
#include <cstdio>
#include <cstdlib>
#include "tables_fixture.h"

namespace tables_test {
namespace {

struct Hash : TablesFixture {
  void SetUp() override { start(0); }
};

// Values worked by hand from h := b1; h := 2h + b, reduced below 8501.
TEST_F(Hash, HashFunction) {
  const struct { const char* name; int h; } cases[] = {
      {"ab", 2 * 97 + 98},                     // 292
      {"ad", 294}, {"bb", 294},                // 2 * 97 + 100 = 2 * 98 + 98
      {"abcdefg", 3938},                       // reduced along the way
      {"zzzzzzzzzzzzzzzzzzzz", 3102},          // many reductions
  };
  for (auto k : cases) {
    put(k.name);
    EXPECT_EQ(hashcode(first, static_cast<int>(std::string(k.name).size())), k.h) << k.name;
  }
}

TEST_F(Hash, TwoNamesThatHashAlikeShareAChain) {
  const int p = make("ad");
  EXPECT_EQ(p, hash_base + 294);
  const int q = make("bb");
  EXPECT_EQ(q, frozen_control_sequence - 1);  // just below the last slot handed out
  EXPECT_EQ(next(p), q);
  EXPECT_EQ(find("ad"), p);
  EXPECT_EQ(find("bb"), q);
  EXPECT_EQ(str(text(q)), "bb");
  EXPECT_EQ(cscount, 2);
  // The next collision, on another chain, gets the slot below.
  make("ab");
  EXPECT_EQ(make("b`"), q - 1);
}

TEST_F(Hash, UnknownNamesAreNotCreatedWhileForbidden) {
  const str_number before = strptr;
  EXPECT_EQ(find("nothere"), undefined_control_sequence);
  EXPECT_EQ(strptr, before);
  EXPECT_EQ(cscount, 0);
}

TEST(HashExtra, ExtraSlotsAreUsedFirst) {
  struct F : TablesFixture {
    void TestBody() override {}
  } f;
  f.start(2);
  // 2h + b: "ad", "bb" and "c`" collide at 294; so do "ab" and "b`" at 292.
  const int head = f.make("ad");
  EXPECT_EQ(head, hash_base + 294);
  EXPECT_EQ(f.make("bb"), eqtb_fixed_top + 1);
  EXPECT_EQ(f.make("c`"), eqtb_fixed_top + 2);
  EXPECT_EQ(hashhigh, 2);
  f.make("ab");
  EXPECT_EQ(f.make("b`"), frozen_control_sequence - 1);  // extras spent: the main area
  EXPECT_EQ(f.find("bb"), eqtb_fixed_top + 1);
  EXPECT_EQ(f.find("c`"), eqtb_fixed_top + 2);
  EXPECT_EQ(f.str(text(eqtb_fixed_top + 2)), "c`");
}

TEST_F(Hash, NameMadeWhileAStringIsUnderConstruction) {
  for (char c : std::string("partial")) append_char(c);
  const int p = make("freshname");
  EXPECT_EQ(str(text(p)), "freshname");
  EXPECT_EQ(cur_length(), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(strpool + strstart[strptr]), 7), "partial");
  append_char('!');  // the string continues undisturbed after the new name
  const str_number s = makestring();
  EXPECT_EQ(str(s), "partial!");
  EXPECT_EQ(find("freshname"), p);
}

// Distinct two- and three-letter names, in order: "aa", "ab", ...
std::string nth_name(int n) {
  std::string s;
  s.push_back(static_cast<char>('a' + n % 26));
  n /= 26;
  s.push_back(static_cast<char>('a' + n % 26));
  n /= 26;
  s.push_back(static_cast<char>('a' + n % 26));
  return s;
}

struct HashFull : TablesFixture, ::testing::WithParamInterface<int> {
  void TestBody() override {}
};

TEST_P(HashFull, NameBeyondTheCapacityStopsTheRun) {
  const int extra = GetParam();
  EXPECT_EXIT(
      {
        start(extra);
        termout = stderr;
        jobname = s_empty;  // a job name: the fatal end opens no transcript here
        for (int n = 0; n < hash_size + extra; ++n)
          if (make(nth_name(n)) == undefined_control_sequence) std::exit(2);
        if (cscount != hash_size + extra || find(nth_name(0)) != hash_base + hashcode(first, 3))
          std::exit(3);
        std::fputs("all fit\n", stderr);
        make("onetoomany");
        std::exit(4);
      },
      ::testing::ExitedWithCode(1),
      "all fit\n(.|\n)*hash size=" + std::to_string(hash_size + extra));
}
INSTANTIATE_TEST_SUITE_P(Extra, HashFull, ::testing::Values(0, 3));

TEST_F(Hash, PrimitiveKeepsItsPoolStringAsTheName) {
  nonewcontrolsequence = false;
  const str_number before = strptr;
  const pool_pointer pool_before = poolptr;
  const int p = primitive(s_prim_relax, cmd_relax, relax_code);
  EXPECT_EQ(strptr, before);
  EXPECT_EQ(poolptr, pool_before);
  EXPECT_EQ(text(p), s_prim_relax);
  EXPECT_EQ(eq_type(p), cmd_relax);
  EXPECT_EQ(eq_level(p), 1);
  EXPECT_EQ(equiv(p), relax_code);
  EXPECT_EQ(find("relax"), p);
  // Entering the same name again changes its meaning and leaves every string alone.
  EXPECT_EQ(primitive(s_prim_relax, cmd_let, 0), p);
  EXPECT_EQ(strptr, before);
  EXPECT_EQ(eq_type(p), cmd_let);
  // A one-character name has its fixed location.
  EXPECT_EQ(primitive('/', cmd_ital_corr, 0), single_base + '/');
  EXPECT_EQ(eq_type(single_base + '/'), cmd_ital_corr);
}

TEST_F(Hash, PrimitiveNameLongerThanTheBufferStopsTheRun) {
  EXPECT_EXIT(
      {
        termout = stderr;
        jobname = s_empty;  // a job name: the fatal end opens no transcript here
        nonewcontrolsequence = false;
        first = bufsize - 3;  // "relax" needs five bytes
        primitive(s_prim_relax, cmd_relax, relax_code);
        std::exit(4);
      },
      ::testing::ExitedWithCode(1), "buffer size=500");
}

}  // namespace
}  // namespace tables_test
