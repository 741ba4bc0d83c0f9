// The pool-string constants and texts, from the one table pooltable.def, and the check
// sum that ties the pool file, the program and every format to that table.
#pragma once
#include <cstdint>
#include <string_view>

namespace xryl {

enum pool_string : int {
  pool_before_first_ = 255,
#define X(name, text) name,
#include "strings/pooltable.def"
#undef X
  pool_string_end
};

inline constexpr std::string_view pool_texts[] = {
#define X(name, text) std::string_view(text),
#include "strings/pooltable.def"
#undef X
};

constexpr int pool_string_count = pool_string_end - 256;
static_assert(sizeof(pool_texts) / sizeof(pool_texts[0]) == pool_string_count);

constexpr bool pool_texts_fit() {
  for (auto t : pool_texts)
    if (t.size() > 99) return false;
  return true;
}
static_assert(pool_texts_fit(), "a pool text is longer than 99 bytes");

// FNV-1a over every text and its length, in table order, folded to nine decimal digits.
// Any change of a text or of the order changes it.
constexpr int32_t pool_checksum() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (auto t : pool_texts) {
    mix(static_cast<uint8_t>(t.size()));
    for (char c : t) mix(static_cast<uint8_t>(c));
  }
  return static_cast<int32_t>(h % 1000000000ull);
}

}  // namespace xryl
