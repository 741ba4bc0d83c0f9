// mkrylgly: the math fonts made from an OpenType font's MATH table (letters, symbols,
// extension), in the layouts of mathlayout.h. Relies on HarfBuzz's math API and on
// glyformat.h; mkrylgly.cpp finds the font, writes the files and reports.
#pragma once
#include <hb.h>
#include <cstdint>
#include <string>
#include <vector>

#include "glyformat.h"

namespace mkrylgly {

enum class MathKind { none, letters, symbols, extension };

// The kind of math font a metric name asks for ("NAME-letters", "NAME-symbols",
// "NAME-extension"), with NAME, the font's own name, in base; none for any other name.
MathKind math_kind_of(const std::string& name, std::string& base);

// Where a code's glyph is drawn: its glyph id, how far (in font units, right and up) its
// origin lies from the character's reference point, and the character it stands for.
struct GlyphPlace {
  int code;
  uint32_t glyph;
  int dx, dy;
  uint32_t ch;
};

// A made math font: the metric file, the glyph of each code, and what the generator
// could not do as the font has it (one line each).
struct MathMade {
  glyformat::Gly gly;
  std::vector<GlyphPlace> places;
  std::vector<std::string> notes;
};

// Builds the math font of kind from font (whose scale is its units per em), with check
// sum sum. False with a reason in why when the font has no MATH table.
bool make_math_font(hb_font_t* font, MathKind kind, uint32_t sum, MathMade& made, std::string& why);

}  // namespace mkrylgly
