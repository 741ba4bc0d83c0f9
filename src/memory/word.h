// The memory word and the basic scalar types every subsystem shares.
// A memory word is 64 bits seen through overlaid views; format files store it as is.
#pragma once
#include <cstdint>
#include <cstring>

namespace xryl {

using scaled = int32_t;       // fixed point, 16 fraction bits: 65536 is one point
using halfword = int32_t;     // legal values min_halfword .. max_halfword
using quarterword = uint16_t; // the type and subtype fields
using pointer = halfword;     // an index into mem
using str_number = int32_t;   // 0 .. 65535; 0 .. 255 are the single characters
using pool_pointer = int32_t; // a position in the string pool

constexpr halfword min_halfword = -0x0FFFFFFF;
constexpr halfword max_halfword = 0x0FFFFFFF;
constexpr pointer null = min_halfword;     // never a valid index
constexpr halfword free_mark = max_halfword; // link of a free variable-size block
constexpr scaled max_dimen = 07777777777;  // 2^30 - 1

// Bit layout: info in the low 32 bits, link (and the integer view) in the high 32 bits;
// inside info, subtype in the low 16 bits and type in the high 16 bits; the four
// 8-bit quarters lie in the high half with b0 most significant; the glue ratio is
// a double over all 64 bits.
union memory_word {
  uint64_t bits;
  double gr;
  struct {
    int32_t lh;  // info, the left half
    int32_t rh;  // link, the right half; also the integer view
  } hh;
  struct {
    uint16_t subtype;
    uint16_t type;
    int32_t rh;
  } qq;
  struct {
    uint32_t lh;
    uint8_t b3, b2, b1, b0;
  } qqqq;
};
static_assert(sizeof(memory_word) == 8, "a memory word is 64 bits");

// A word of two halves (hash entries: next in the left half, text in the right half).
struct two_halves {
  int32_t lh;
  int32_t rh;
};

extern memory_word* mem;  // the dynamic memory, indices memmin .. memmax

// Field access of mem goes through these; offset arithmetic lives in one place.
inline halfword& link(pointer p) { return mem[p].hh.rh; }
inline halfword& info(pointer p) { return mem[p].hh.lh; }
inline quarterword& type(pointer p) { return mem[p].qq.type; }
inline quarterword& subtype(pointer p) { return mem[p].qq.subtype; }
inline int32_t& intval(pointer p) { return mem[p].hh.rh; }
inline double& glueratio(pointer p) { return mem[p].gr; }

// The fixed glue specifications at the bottom of mem (never freed).
constexpr pointer zero_glue_spec = 0;            // 0 plus 0 minus 0
constexpr pointer fil_glue_spec = 4;             // stretch 1.0 of order 1
constexpr pointer fill_glue_spec = 8;            // stretch 1.0 of order 2
constexpr pointer stretch_shrink_glue_spec = 12; // stretch and shrink 1.0 of order 1
constexpr pointer negative_fil_glue_spec = 16;   // stretch -1.0 of order 1

// A glue specification's reference count: null plus (references - 1).
inline halfword& glue_ref_count(pointer p) { return link(p); }
// A shared token list's reference count node: info is null plus (references - 1).
inline halfword& token_ref_count(pointer p) { return info(p); }

}  // namespace xryl
