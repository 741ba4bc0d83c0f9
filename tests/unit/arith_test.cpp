// Scaled arithmetic: the documented values of each operation, their overflow flags and
// remainders, and operands at the ends of the 32-bit range (run under the sanitizers).
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include "memory/arith.h"
#include "strings/print.h"

using namespace xryl;

namespace {

struct Case {
  int32_t a, b, c, d;  // operands (unused ones 0)
  int32_t result;
  bool error;
  int32_t remainder;  // checked where the operation leaves one
};

}  // namespace

TEST(Arith, Half) {
  const int32_t cases[][2] = {{-3, -1}, {3, 2}, {-4, -2}, {4, 2}, {0, 0}, {1, 1}, {-1, 0},
                              {INT_MAX, 1073741824}, {INT_MIN, -1073741824}};
  for (auto& c : cases) EXPECT_EQ(half(c[0]), c[1]) << c[0];
}

TEST(Arith, RoundDecimals) {
  struct {
    const char* digits;
    scaled value;
  } cases[] = {
      {"5", 32768},       // 0.5pt
      {"00001", 1},       // 0.00001pt is 0.65536 units
      {"99999", 65535},   // 0.99999pt is 65535.34 units
      {"33333", 21845},
      {"", 0},
      {"25", 16384},
      {"99999999999999999", 65536},  // as many digits as the buffer allows: rounds up to 1pt
  };
  for (auto& c : cases) {
    int k = static_cast<int>(std::strlen(c.digits));
    for (int i = 0; i < k; ++i) dig[i] = static_cast<unsigned char>(c.digits[i] - '0');
    EXPECT_EQ(rounddecimals(k), c.value) << "0." << c.digits;
  }
}

TEST(Arith, MultAndAdd) {
  const Case cases[] = {
      {2, 536870912, 0, max_dimen, 0, true, 0},
      {2, 536870912, 0, max_integer, 1073741824, false, 0},
      {3, 100, 7, max_dimen, 307, false, 0},
      {-3, 100, 7, max_dimen, -293, false, 0},
      {0, 123456, 99, max_dimen, 99, false, 0},
      {1, max_dimen, 0, max_dimen, max_dimen, false, 0},
      {1, max_dimen, 1, max_dimen, 0, true, 0},
      {-1, -max_dimen, 0, max_dimen, max_dimen, false, 0},
      // Operands whose negation has no 32-bit value.
      {-1, INT_MIN, 0, max_integer, 0, true, 0},
      {INT_MIN, 1, 0, max_integer, 0, true, 0},
      {INT_MIN, 0, 5, max_integer, 5, false, 0},
      {INT_MAX, INT_MAX, INT_MAX, max_integer, 0, true, 0},
  };
  for (auto& c : cases) {
    aritherror = false;
    EXPECT_EQ(multandadd(c.a, c.b, c.c, c.d), c.result) << c.a << "*" << c.b << "+" << c.c;
    EXPECT_EQ(aritherror, c.error) << c.a << "*" << c.b << "+" << c.c;
  }
  aritherror = false;
  EXPECT_EQ(nx_plus_y(-2, 3, 10), 4);
  EXPECT_EQ(mult_integers(65536, 32767), 2147418112);
  EXPECT_FALSE(aritherror);
  EXPECT_EQ(nx_plus_y(65536, 32768, 0), 0);
  EXPECT_TRUE(aritherror);
}

TEST(Arith, XOverN) {
  const Case cases[] = {
      {7, -2, 0, 0, -3, false, 1},
      {-7, 2, 0, 0, -3, false, -1},
      {-7, -2, 0, 0, 3, false, -1},
      {7, 2, 0, 0, 3, false, 1},
      {5, 0, 0, 0, 0, true, 5},
      {INT_MIN, 1, 0, 0, INT_MIN, false, 0},
      {INT_MIN, INT_MIN, 0, 0, 1, false, 0},
      {INT_MIN, -1, 0, 0, 0, true, 0},  // the quotient 2^31 has no 32-bit value
      {65536 * 18 + 5, 18, 0, 0, 65536, false, 5},
  };
  for (auto& c : cases) {
    aritherror = false;
    rylremainder = 12345;
    EXPECT_EQ(xovern(c.a, c.b), c.result) << c.a << "/" << c.b;
    EXPECT_EQ(aritherror, c.error) << c.a << "/" << c.b;
    EXPECT_EQ(rylremainder, c.remainder) << c.a << "/" << c.b;
  }
}

TEST(Arith, XNOverD) {
  const Case cases[] = {
      {1073741823, 1, 1, 0, 1073741823, false, 0},
      {1073741824, 1, 1, 0, 0, true, 0},  // result value unchecked on overflow
      {-10, 1, 3, 0, -3, false, -1},
      {10, 1, 3, 0, 3, false, 1},
      {-7, 3, 2, 0, -10, false, -1},
      {0, 65535, 7, 0, 0, false, 0},
      // Multipliers above 2^15 (used by the scanners and fonts) are exact too.
      {1073741823, 65535, 65536, 0, 1073725439, false, 1},
      {-1073741823, 65535, 65536, 0, -1073725439, false, -1},
      {INT_MIN, 1, 4, 0, -536870912, false, 0},
      {INT_MIN, 1, 2, 0, 0, true, 0},
      {655360, 7227, 7200, 0, 657817, false, 4320},
  };
  for (auto& c : cases) {
    aritherror = false;
    scaled r = xnoverd(c.a, c.b, c.c);
    EXPECT_EQ(aritherror, c.error) << c.a << "*" << c.b << "/" << c.c;
    if (!c.error) {
      EXPECT_EQ(r, c.result) << c.a << "*" << c.b << "/" << c.c;
      EXPECT_EQ(rylremainder, c.remainder) << c.a << "*" << c.b << "/" << c.c;
    }
  }
  aritherror = false;
  xnoverd(5, 1, 0);  // a zero divisor is refused, never divided by
  EXPECT_TRUE(aritherror);
}

TEST(Arith, Badness) {
  const int32_t cases[][3] = {
      {0, 0, 0},          {0, 100, 0},       {1, 0, 10000},      {5, -3, 10000},
      {100, 100, 100},    {200, 100, 800},   {50, 100, 12},      {1290, 297, 8189},
      {1291, 297, 10000},  // the ratio passes 1290/297: "infinitely bad"
      {434, 100, 8151},   {435, 100, 10000},
      // Large needs divide the available stretch first.
      {8000000, 8000000, 100}, {7230585, 1000000, 10000}, {INT_MAX, INT_MAX, 100},
  };
  for (auto& c : cases) EXPECT_EQ(badness(c[0], c[1]), c[2]) << c[0] << " over " << c[1];
}

TEST(Arith, ZRound) {
  const struct {
    double r;
    int32_t n;
  } cases[] = {{2.5, 3},   {-2.5, -3},          {0.49, 0},           {-0.49, 0},
               {1e10, INT_MAX}, {-1e10, -INT_MAX}, {2147483647.0, INT_MAX},
               {65535.5, 65536}, {0.0, 0}};
  for (auto& c : cases) EXPECT_EQ(zround(c.r), c.n) << c.r;
}
