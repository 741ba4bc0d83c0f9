// mkrylgly: turning font units into the metric file's fix-words and packing a font's many
// dimensions into the few table entries the format allows. Standalone; shared by the text
// and the math generators.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mkrylgly {

constexpr int design_size_pt = 10;
constexpr int32_t unity = 1 << 20;              // one design unit as a fix-word
constexpr int32_t fix_limit = 16 * unity - 1;   // largest legal dimension

// Font units as a fix-word of the design size (the em), rounded and kept legal.
inline int32_t fix_of(double units, int upem) {
  double v = std::nearbyint(units * unity / upem);
  return int32_t(std::clamp(v, double(-fix_limit), double(fix_limit)));
}

// Builds a table of at most limit + 1 entries, entry 0 being 0, for values, and sets each
// value's index. With zero_own, a value of 0 gets an entry of its own (widths: index 0
// means "no character"); else it takes entry 0. When there are more distinct values than
// room, neighbouring values share the midpoint of their group, the groups chosen so that
// the largest error is as small as it can be.
inline void make_table(const std::vector<int32_t>& values, int limit, bool zero_own,
                       std::vector<uint32_t>& table, std::vector<int>& index) {
  std::vector<int32_t> v;
  for (int32_t x : values)
    if (x != 0 || zero_own) v.push_back(x);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  // Groups of values lying within 2*delta of their smallest one.
  auto groups = [&](int64_t delta, std::vector<int32_t>* reps) {
    int count = 0;
    for (size_t i = 0; i < v.size();) {
      size_t j = i;
      while (j + 1 < v.size() && int64_t(v[j + 1]) - v[i] <= 2 * delta) j++;
      if (reps) reps->push_back(int32_t((int64_t(v[i]) + v[j]) / 2));
      count++;
      i = j + 1;
    }
    return count;
  };
  std::vector<int32_t> reps;
  if (int(v.size()) <= limit) {
    reps = v;
  } else {
    int64_t lo = 0, hi = int64_t(v.back()) - v.front();
    while (lo < hi) {
      int64_t mid = (lo + hi) / 2;
      if (groups(mid, nullptr) <= limit) hi = mid;
      else lo = mid + 1;
    }
    groups(lo, &reps);
  }
  table.assign(1, 0);
  for (int32_t r : reps) table.push_back(uint32_t(r));
  index.clear();
  for (int32_t x : values) {
    if (x == 0 && !zero_own) { index.push_back(0); continue; }
    // The nearest representative.
    int best = 1;
    for (size_t t = 1; t < table.size(); t++)
      if (std::llabs(int64_t(int32_t(table[t])) - x) < std::llabs(int64_t(int32_t(table[best])) - x))
        best = int(t);
    index.push_back(best);
  }
}

}  // namespace mkrylgly
