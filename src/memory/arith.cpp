// Scaled arithmetic. Products and quotients are formed in 64 bits so that no operand
// can overflow a machine integer; where a 32-bit result exists it equals the one the
// 32-bit splitting method gives.
#include "memory/arith.h"
#include "strings/print.h"

namespace xryl {

bool aritherror = false;
int32_t rylremainder = 0;

int32_t half(int32_t x) {
  int64_t v = x;
  return static_cast<int32_t>((v & 1) ? (v + 1) / 2 : v / 2);
}

scaled rounddecimals(int k) {
  int32_t a = 0;
  while (k > 0) {
    --k;
    a = (a + dig[k] * 0400000) / 10;  // 0400000 = 2^17: two units per step, halved below
  }
  return (a + 1) / 2;
}

int32_t multandadd(int32_t n, int32_t x, int32_t y, int32_t maxanswer) {
  int64_t nn = n, xx = x;
  if (nn < 0) {
    nn = -nn;
    xx = -xx;
  }
  if (nn == 0) return y;
  const int64_t top = maxanswer;
  if (xx <= (top - y) / nn && -xx <= (top + y) / nn) return static_cast<int32_t>(nn * xx + y);
  aritherror = true;
  return 0;
}

scaled xovern(scaled x, int32_t n) {
  if (n == 0) {
    aritherror = true;
    rylremainder = x;
    return 0;
  }
  int64_t xx = x, nn = n;
  bool negative = false;
  if (nn < 0) {
    xx = -xx;
    nn = -nn;
    negative = true;
  }
  int64_t q, r;
  if (xx >= 0) {
    q = xx / nn;
    r = xx % nn;
  } else {
    q = -((-xx) / nn);
    r = -((-xx) % nn);
  }
  if (negative) r = -r;
  if (q > max_integer) {
    // Defensive: only -2^31 divided by -1 gets here; its quotient has no 32-bit value.
    aritherror = true;
    rylremainder = 0;
    return 0;
  }
  rylremainder = static_cast<int32_t>(r);
  return static_cast<scaled>(q);
}

scaled xnoverd(scaled x, int32_t n, int32_t d) {
  if (d <= 0) {
    // Defensive: callers never divide by zero or by a negative number.
    aritherror = true;
    rylremainder = 0;
    return 0;
  }
  bool positive = x >= 0;
  int64_t xx = positive ? int64_t{x} : -int64_t{x};
  int64_t nn = n;
  if (nn < 0) {
    positive = !positive;
    nn = -nn;
  }
  const int64_t prod = xx * nn;  // below 2^62
  int64_t u = prod / d;
  const int64_t rem = prod % d;
  if (u >= 010000000000) {
    // Overflow: the 32-bit method leaves its partial quotient x*n div 2^15 as the answer.
    aritherror = true;
    u = prod / 0100000;
    if (u > max_integer) u = max_integer;
  }
  rylremainder = static_cast<int32_t>(positive ? rem : -rem);
  return static_cast<scaled>(positive ? u : -u);
}

int32_t badness(scaled t, scaled s) {
  if (t == 0) return 0;
  if (s <= 0) return inf_bad;
  int64_t r;
  if (t <= 7230584)
    r = (int64_t{t} * 297) / s;  // 297^3 is about 100 * 2^18
  else if (s >= 1663497)
    r = t / (s / 297);
  else
    r = t;
  if (r > 1290) return inf_bad;  // 1290^3 is the largest cube below 2^31
  if (r < -1290) return -inf_bad;  // defensive: a negative need is outside the contract
  return static_cast<int32_t>((r * r * r + 0400000) / 01000000);
}

int32_t zround(double r) {
  if (r > 2147483647.0) return max_integer;
  if (r < -2147483647.0) return -max_integer;
  if (r != r) return 0;  // defensive: a glue ratio is never NaN
  if (r >= 0.0) return static_cast<int32_t>(r + 0.5);
  return static_cast<int32_t>(r - 0.5);
}

}  // namespace xryl
