// Scaled arithmetic: halving, decimal fractions, products and quotients with an overflow
// flag and a remainder, the badness function and the rounding of glue ratios.
// Relies on nothing but the shared scalar types; every result is bit-identical across hosts.
#pragma once
#include "memory/word.h"

namespace xryl {

extern bool aritherror;       // set by an operation here that overflowed; callers clear it
extern int32_t rylremainder;  // the remainder left by the last xovern or xnoverd

constexpr scaled unity = 0200000;          // one point
constexpr int inf_bad = 10000;                 // "infinitely bad"
constexpr int32_t max_integer = 017777777777;  // 2^31 - 1

// x/2 rounded, halves going up: half(3) = 2, half(-3) = -1.
int32_t half(int32_t x);

// The scaled fraction for the decimal digits dig[0 .. k-1] (the printer's digit buffer),
// rounded to the nearest unit. Assumes 0 <= k <= 17 and digits 0 .. 9.
scaled rounddecimals(int k);

// n*x + y, or 0 with aritherror set when the magnitude would exceed maxanswer.
int32_t multandadd(int32_t n, int32_t x, int32_t y, int32_t maxanswer);

// A dimension or glue component times an integer, plus y; the cap is max_dimen.
inline scaled nx_plus_y(int32_t n, scaled x, scaled y) { return multandadd(n, x, y, max_dimen); }
// An integer times an integer; the cap is 2^31 - 1.
inline int32_t mult_integers(int32_t n, int32_t x) { return multandadd(n, x, 0, max_integer); }

// x div n truncated toward zero, the remainder (sign of x) in rylremainder; n = 0 sets
// aritherror, gives 0 and leaves x as the remainder.
scaled xovern(scaled x, int32_t n);

// x*n/d truncated toward zero with the remainder in rylremainder, exact for every x and
// 0 <= n, 0 < d; a result of 2^30 or more in magnitude sets aritherror.
scaled xnoverd(scaled x, int32_t n, int32_t d);

// About 100*(t/s)^3, never above 10000: the badness of stretching or shrinking s by t.
int32_t badness(scaled t, scaled s);

// The sum of dimensions a + b (a list's natural size, the page's totals). One that leaves
// the 32-bit range, which only a list of huge items can reach, is held at +-max_dimen, so
// that differences of such sums still fit.
inline scaled capsum(int64_t v) {
  if (v > max_integer) return max_dimen;
  if (v < -int64_t{max_integer}) return -max_dimen;
  return static_cast<scaled>(v);
}
inline void addto(scaled& a, int64_t b) { a = capsum(a + b); }

// The integer nearest r, halves away from zero, saturated at +-(2^31 - 1).
int32_t zround(double r);

}  // namespace xryl
