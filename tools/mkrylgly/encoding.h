// mkrylgly: our 256-code layout for text fonts. Each code stands for one character (or,
// for the ligature codes, the ligature a short letter sequence makes); a code the font
// cannot give is left out of the metric file. Standalone; used by mkrylgly.cpp, the page
// renderer and the engine's UTF-8 input, and documented in the README ("Real fonts:
// mkrylgly").
#pragma once
#include <cstdint>

namespace mkrylgly {

// One code of the layout: the characters it stands for (one, or two or three for a
// ligature), ended by a 0.
struct Slot {
  int code;
  uint32_t text[4];
  uint32_t fallback;  // for a ligature: the compatibility character of its glyph, or 0
};

// Codes 0-10, 30, 31, 127 and 153-159 are unused. Printable ASCII sits at its own codes;
// 160-255 follow the Latin-1 block (accented letters of Western European languages and
// signs).
inline constexpr Slot extra_slots[] = {
    {11, {'f', 'f', 0}, 0xFB00},        {12, {'f', 'i', 0}, 0xFB01},
    {13, {'f', 'l', 0}, 0xFB02},        {14, {'f', 'f', 'i', 0}, 0xFB03},
    {15, {'f', 'f', 'l', 0}, 0xFB04},   {16, {0x2018, 0}, 0},  // left single quote
    {17, {0x2019, 0}, 0},  // right single quote, apostrophe
    {18, {0x201C, 0}, 0},  // left double quote
    {19, {0x201D, 0}, 0},  // right double quote
    {20, {0x201A, 0}, 0},  // low single quote
    {21, {0x201E, 0}, 0},  // low double quote
    {22, {0x2013, 0}, 0},  // en dash
    {23, {0x2014, 0}, 0},  // em dash
    {24, {0x2039, 0}, 0},  // single guillemets
    {25, {0x203A, 0}, 0},
    {26, {0x2026, 0}, 0},  // ellipsis
    {27, {0x2022, 0}, 0},  // bullet
    {28, {0x0131, 0}, 0},  // dotless i
    {29, {0x2212, 0}, 0},  // minus sign
    {128, {0x20AC, 0}, 0},  // euro
    {129, {0x0152, 0}, 0},  {130, {0x0153, 0}, 0},  // OE oe
    {131, {0x0160, 0}, 0},  {132, {0x0161, 0}, 0},  // S z with caron
    {133, {0x017D, 0}, 0},  {134, {0x017E, 0}, 0},
    {135, {0x0178, 0}, 0},  // Y with diaeresis
    {136, {0x2020, 0}, 0},  {137, {0x2021, 0}, 0},  // daggers
    {138, {0x2030, 0}, 0},  // per mille
    {139, {0x2122, 0}, 0},  // trade mark
    {140, {0x0141, 0}, 0},  {141, {0x0142, 0}, 0},  // L l with stroke
    {142, {0x02C6, 0}, 0},  {143, {0x02DC, 0}, 0},  // modifier circumflex, tilde
    // Accents the Latin-1 signs lack, for accented letters built from a letter and an accent.
    {144, {0x02D8, 0}, 0},  {145, {0x02C7, 0}, 0},  // breve, caron
    {146, {0x02DD, 0}, 0},  {147, {0x02DA, 0}, 0},  // double acute, ring
    {148, {0x02D9, 0}, 0},  {149, {0x02DB, 0}, 0},  // dot above, ogonek
    // The straight quote and grave, where the text faces turn 39 and 96 into curly quotes.
    {150, {0x0027, 0}, 0},  {151, {0x0060, 0}, 0},
    {152, {0x0237, 0}, 0},  // dotless j
};

// The characters of code c into text (0-ended, at most 3), and the fallback character;
// false when c is unused.
inline bool slot_of(int c, uint32_t text[4], uint32_t& fallback) {
  fallback = 0;
  text[1] = 0;
  if ((c >= 32 && c <= 126) || (c >= 160 && c <= 255)) {
    text[0] = uint32_t(c);
    return true;
  }
  for (const Slot& s : extra_slots) {
    if (s.code != c) continue;
    for (int i = 0; i < 4; i++) text[i] = s.text[i];
    fallback = s.fallback;
    return true;
  }
  return false;
}

}  // namespace mkrylgly
