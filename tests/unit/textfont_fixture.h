// The xrtext fixture font loaded by the real loader for the tests of packaging and the
// page writer: font arrays with room for many fonts, the null font, and loading helpers.
// Its metrics are in tests/fixtures/fonts/xrtext.txt (a 10pt font; digits 5pt wide).
#pragma once
#include <gtest/gtest.h>
#include "files/fonts.h"
#include "frame/run.h"
#include "memory/eqtb.h"
#include "strings/pooltable.h"

namespace textfont {

using namespace xryl;

constexpr int test_font_max = 300;

// Gives the font arrays room for test_font_max fonts (allocating them again when another
// fixture has replaced them) and leaves only the null font; substitution off.
inline void resetfonts() {
  static font_word* ours = nullptr;
  fontmemsize = 200000;
  fontmax = test_font_max;
  fontptr = null_font;
  if (fontinfo == nullptr || fontinfo != ours) {
    allocfontarrays();
    ours = fontinfo;
  }
  initnullfont();
  for (int f = 0; f <= test_font_max; ++f) fontused[f] = false;
  subrylenabledp = false;
  int_par(default_hyphen_character) = '-';
  int_par(default_skew_character) = -1;
}

// Loads xrtext at its design size as a new font; null_font when it cannot be loaded.
inline int loadtextfont() {
  str_number name = s_empty, area = s_empty;
  for (char c : std::string("xrtext")) append_char(static_cast<unsigned char>(c));
  name = makestring();
  for (char c : std::string(XRYL_SHARE_DIR "/fonts/")) append_char(static_cast<unsigned char>(c));
  area = makestring();
  return readfontinfo(single_base + 'f', name, area, -1000);
}

// The width, height and depth of character c of f as loaded (no substitution).
inline scaled wd(int f, int c) { return charwidth(f, raw_glyph_info(f, c)); }
inline scaled ht(int f, int c) { return charheight(f, height_depth(raw_glyph_info(f, c))); }
inline scaled dp(int f, int c) { return chardepth(f, height_depth(raw_glyph_info(f, c))); }

}  // namespace textfont
