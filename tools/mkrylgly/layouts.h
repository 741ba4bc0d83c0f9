// mkrylgly: the 256-code layouts beside the text layout (encoding.h): Central European
// Latin, Greek and Cyrillic. Codes 0-127 are the text layout's in every layout (ASCII,
// the ligatures, quotes and dashes); codes 128-255 hold the layout's letters, each with
// its lower-case and upper-case partner. Standalone; used by mkrylgly, the renderer, the
// engine's UTF-8 input, its case changes and hyphenation, and mkrylhyph.
#pragma once
#include <cstdint>
#include <cstring>

#include "encoding.h"

namespace mkrylgly {

// The layouts by number: a companion face's metric file is its face's name with
// "-NAME" added (plain-serif-cyrillic), and the engine's marker code of a layout's
// character is its number.
enum : int { layout_text = 0, layout_central = 1, layout_greek = 2, layout_cyrillic = 3 };
constexpr int layout_count = 4;
inline constexpr const char* layout_names[layout_count] = {"text", "centraleuropean", "greek",
                                                          "cyrillic"};

// A letter pair of a layout: the capital's and the small letter's code points and codes.
// A letter without a partner in its layout has 0 for that side's code point and names
// the partner's code where it lies in the shared ASCII half (dotted I -> i).
struct CasePair {
  uint32_t upper_u, lower_u;
  int upper, lower;
};

// Central European Latin: Latin Extended-A as the languages of Central and Eastern Europe
// use it (Polish, Czech, Slovak, Hungarian, Slovene, Croatian, Romanian, the Baltic
// languages, Turkish), with the Latin-1 letters they share kept at their Latin-1 codes so
// that a word is in one face. Capitals at 128-159 and 192-223, each small letter 32 above.
inline constexpr CasePair central_pairs[] = {
    // Latin-1 letters at their own codes.
    {0xC1, 0xE1, 193, 225}, {0xC2, 0xE2, 194, 226}, {0xC4, 0xE4, 196, 228},
    {0xC7, 0xE7, 199, 231}, {0xC9, 0xE9, 201, 233}, {0xCB, 0xEB, 203, 235},
    {0xCD, 0xED, 205, 237}, {0xCE, 0xEE, 206, 238}, {0xD3, 0xF3, 211, 243},
    {0xD4, 0xF4, 212, 244}, {0xD5, 0xF5, 213, 245}, {0xD6, 0xF6, 214, 246},
    {0xDA, 0xFA, 218, 250}, {0xDC, 0xFC, 220, 252}, {0xDD, 0xFD, 221, 253},
    // Latin Extended-A, in code point order.
    {0x100, 0x101, 128, 160}, {0x102, 0x103, 129, 161}, {0x104, 0x105, 130, 162},
    {0x106, 0x107, 131, 163}, {0x10A, 0x10B, 132, 164}, {0x10C, 0x10D, 133, 165},
    {0x10E, 0x10F, 134, 166}, {0x110, 0x111, 135, 167}, {0x112, 0x113, 136, 168},
    {0x116, 0x117, 137, 169}, {0x118, 0x119, 138, 170}, {0x11A, 0x11B, 139, 171},
    {0x11E, 0x11F, 140, 172}, {0x120, 0x121, 141, 173}, {0x122, 0x123, 142, 174},
    {0x126, 0x127, 143, 175}, {0x12A, 0x12B, 144, 176}, {0x12E, 0x12F, 145, 177},
    {0x136, 0x137, 146, 178}, {0x139, 0x13A, 147, 179}, {0x13B, 0x13C, 148, 180},
    {0x13D, 0x13E, 149, 181}, {0x141, 0x142, 150, 182}, {0x143, 0x144, 151, 183},
    {0x145, 0x146, 152, 184}, {0x147, 0x148, 153, 185}, {0x14C, 0x14D, 154, 186},
    {0x150, 0x151, 155, 187}, {0x154, 0x155, 156, 188}, {0x156, 0x157, 157, 189},
    {0x158, 0x159, 158, 190}, {0x15A, 0x15B, 159, 191}, {0x15E, 0x15F, 192, 224},
    {0x160, 0x161, 195, 227}, {0x162, 0x163, 197, 229}, {0x164, 0x165, 198, 230},
    {0x16A, 0x16B, 200, 232}, {0x16E, 0x16F, 202, 234}, {0x170, 0x171, 204, 236},
    {0x172, 0x173, 207, 239}, {0x179, 0x17A, 208, 240}, {0x17B, 0x17C, 209, 241},
    {0x17D, 0x17E, 210, 242}, {0x16C, 0x16D, 215, 247},
    // Romanian's comma-below letters (Latin Extended-B).
    {0x218, 0x219, 216, 248}, {0x21A, 0x21B, 217, 249},
    // Turkish dotted capital I and dotless small i: partners in ASCII.
    {0x130, 0, 219, 'i'}, {0, 0x131, 'I', 251},
};

// Greek, monotonic: the letters at the codes of their Unicode position less 0x2D0 (so
// alpha is 225 and capital alpha 193), the accented vowels beside them, final sigma at
// 242 (its capital is sigma's), and the tonos and dialytika tonos signs.
inline constexpr CasePair greek_pairs[] = {
    {0x391, 0x3B1, 193, 225}, {0x392, 0x3B2, 194, 226}, {0x393, 0x3B3, 195, 227},
    {0x394, 0x3B4, 196, 228}, {0x395, 0x3B5, 197, 229}, {0x396, 0x3B6, 198, 230},
    {0x397, 0x3B7, 199, 231}, {0x398, 0x3B8, 200, 232}, {0x399, 0x3B9, 201, 233},
    {0x39A, 0x3BA, 202, 234}, {0x39B, 0x3BB, 203, 235}, {0x39C, 0x3BC, 204, 236},
    {0x39D, 0x3BD, 205, 237}, {0x39E, 0x3BE, 206, 238}, {0x39F, 0x3BF, 207, 239},
    {0x3A0, 0x3C0, 208, 240}, {0x3A1, 0x3C1, 209, 241}, {0x3A3, 0x3C3, 211, 243},
    {0x3A4, 0x3C4, 212, 244}, {0x3A5, 0x3C5, 213, 245}, {0x3A6, 0x3C6, 214, 246},
    {0x3A7, 0x3C7, 215, 247}, {0x3A8, 0x3C8, 216, 248}, {0x3A9, 0x3C9, 217, 249},
    {0x3AA, 0x3CA, 218, 250}, {0x3AB, 0x3CB, 219, 251},  // with dialytika
    {0x386, 0x3AC, 182, 220}, {0x388, 0x3AD, 184, 221}, {0x389, 0x3AE, 185, 222},
    {0x38A, 0x3AF, 186, 223}, {0x38C, 0x3CC, 188, 252}, {0x38E, 0x3CD, 190, 253},
    {0x38F, 0x3CE, 191, 254},  // with tonos
    {0, 0x3C2, 211, 242},      // final sigma
    {0, 0x390, 0, 192},        {0, 0x3B0, 0, 224},  // iota and upsilon with dialytika and tonos
};

// Cyrillic: the 32 letters of Russian at 192-255 (capitals first, as in Unicode), the
// letters of Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian at 128-159 (U+0400 ..
// U+040F and their small letters 16 above), and the Ukrainian G with upturn.
inline constexpr CasePair cyrillic_extra_pairs[] = {
    {0x490, 0x491, 160, 161},
};

// The signs a layout adds besides its letters (code, code point).
struct Sign {
  int code;
  uint32_t u;
};
inline constexpr Sign greek_signs[] = {{180, 0x384}, {181, 0x385}, {183, 0x387}};
inline constexpr Sign cyrillic_signs[] = {{162, 0x2116}};  // numero sign

// Everything a layout says about its codes 128-255, built once from the lists above.
struct LayoutTable {
  uint32_t point[256] = {};  // the character of each code; 0 where the layout has none
  uint8_t lower[256] = {};   // \lowercasecode-like: 0 for a non-letter
  uint8_t upper[256] = {};   // \uppercasecode-like: 0 where case changing leaves the code
};

namespace detail {
inline void add_pairs(LayoutTable& t, const CasePair* p, int n) {
  for (int i = 0; i < n; ++i) {
    const CasePair& q = p[i];
    if (q.upper_u != 0) {
      t.point[q.upper] = q.upper_u;
      t.lower[q.upper] = uint8_t(q.lower);
      t.upper[q.upper] = uint8_t(q.upper);
    }
    if (q.lower_u != 0) {
      t.point[q.lower] = q.lower_u;
      t.lower[q.lower] = uint8_t(q.lower);
      t.upper[q.lower] = uint8_t(q.upper);
    }
  }
}
inline LayoutTable make_table(int layout) {
  LayoutTable t;
  switch (layout) {
    case layout_central:
      add_pairs(t, central_pairs, int(sizeof central_pairs / sizeof central_pairs[0]));
      break;
    case layout_greek:
      add_pairs(t, greek_pairs, int(sizeof greek_pairs / sizeof greek_pairs[0]));
      for (const Sign& s : greek_signs) t.point[s.code] = s.u;
      break;
    case layout_cyrillic: {
      CasePair p;
      for (int i = 0; i < 32; ++i) {
        p = {uint32_t(0x410 + i), uint32_t(0x430 + i), 192 + i, 224 + i};
        add_pairs(t, &p, 1);
      }
      // U+040D and U+045D (I with grave) are Bulgarian and Macedonian; every code of
      // the row is a letter.
      for (int i = 0; i < 16; ++i) {
        p = {uint32_t(0x400 + i), uint32_t(0x450 + i), 128 + i, 144 + i};
        add_pairs(t, &p, 1);
      }
      add_pairs(t, cyrillic_extra_pairs, 1);
      for (const Sign& s : cyrillic_signs) t.point[s.code] = s.u;
      break;
    }
    default:
      break;
  }
  return t;
}
}  // namespace detail

// The table of layout L (1 .. 3); the text layout's upper half is encoding.h's.
inline const LayoutTable& layout_table(int layout) {
  static const LayoutTable tables[layout_count] = {
      LayoutTable{}, detail::make_table(layout_central), detail::make_table(layout_greek),
      detail::make_table(layout_cyrillic)};
  return tables[layout >= 0 && layout < layout_count ? layout : 0];
}

// The layout named name ("cyrillic"), or -1.
inline int layout_by_name(const char* name) {
  for (int l = 0; l < layout_count; ++l)
    if (std::strcmp(name, layout_names[l]) == 0) return l;
  return -1;
}

// The characters of code c of layout L into text (0-ended), and the ligature fallback, as
// slot_of does for the text layout; false when c is unused in L.
inline bool slot_in(int layout, int c, uint32_t text[4], uint32_t& fallback) {
  if (layout == layout_text || c < 128) return slot_of(c, text, fallback);
  fallback = 0;
  if (c > 255 || layout < 0 || layout >= layout_count) return false;
  text[0] = layout_table(layout).point[c];
  text[1] = 0;
  return text[0] != 0;
}

// The code of character u in layout L, or -1. The ligature codes are never the answer:
// a ligature is typed as its letters.
inline int code_in(int layout, uint32_t u) {
  if (u == 0) return -1;
  if (layout != layout_text) {
    if (layout < 0 || layout >= layout_count) return -1;
    const LayoutTable& t = layout_table(layout);
    for (int c = 128; c < 256; ++c)
      if (t.point[c] == u) return c;
  }
  // The text layout, and the lower half every layout shares.
  if (u >= 32 && u <= 126) return int(u);
  if (layout == layout_text && u >= 0xA0 && u <= 0xFF) return int(u);
  for (const Slot& s : extra_slots) {
    if (s.text[1] != 0 || s.text[0] != u) continue;
    if (layout == layout_text || s.code < 128) return s.code;
  }
  return -1;
}

// The lower-case and upper-case codes of code c (128-255) of layout L (1 .. 3), as the
// engine uses them for the layout's letters: lower is 0 for a code that is no letter;
// upper is 0 where a case change leaves the code as it is.
inline int lower_in(int layout, int c) { return c >= 128 && c < 256 ? layout_table(layout).lower[c] : 0; }
inline int upper_in(int layout, int c) { return c >= 128 && c < 256 ? layout_table(layout).upper[c] : 0; }

}  // namespace mkrylgly
