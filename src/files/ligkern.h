// The ligature/kern lookup of the chief loop: for a program start and a right character,
// the instruction the program's scan (metricfile::lk_find) would stop at, found in
// constant time from a table built once per font.
#pragma once
#include <cstdint>
#include <vector>

#include "files/fonts.h"

namespace xryl {

// Forgets the table of font f (every font when f < 0): its program is being replaced.
void forgetligkern(int f);

// Builds the table of font f from its program (again, when one was built before).
void buildligkern(int f);

// One font's table. Each place a scan can start from (a character's first instruction,
// after a redirect, and the left boundary's program) has a row: a bit per right character
// that the scan from there stops for, and for each eight codes how many of the row's
// characters come before them; the instructions follow in at, in the order of their right
// characters. A lookup is a bit test and a count of the bits below, all in one cache line.
struct ligkerntable {
  struct alignas(64) row {
    uint8_t bits[32];  // bit r % 8 of byte r / 8: the scan stops for right character r
    uint8_t rank[32];  // the bits set in the bytes below byte r / 8
  };
  bool built = false;           // the fields below describe the font's program
  bool scan = false;            // the starts reach too many pairs: scan as the program reads
  int first = 0, count = 0;     // the program: fontinfo indices first .. first + count - 1
  std::vector<int16_t> rowof;   // per instruction: its row, or -1 when no scan starts there
  int16_t rowofrem[256] = {};   // when built: the row of the program whose first word is
                                // instruction rem (a redirect followed), or -1
  std::vector<row> rows;
  std::vector<int32_t> rowfirst;  // per row: where its instructions begin in at and atk
  std::vector<font_word> at;      // the instructions the rows lead to (what the character
                                  // loop reads, four bytes each)
  std::vector<int32_t> atk;       // their fontinfo indices
};

extern std::vector<ligkerntable> ligkerntables;  // by font number; grown on demand

// The number of bits set in each byte value.
struct bytebits {
  uint8_t n[256];
  constexpr bytebits() : n() {
    for (int b = 0; b < 256; ++b) n[b] = static_cast<uint8_t>((b & 1) + (b >> 1 & 1) + (b >> 2 & 1) + (b >> 3 & 1) + (b >> 4 & 1) + (b >> 5 & 1) + (b >> 6 & 1) + (b >> 7 & 1));
  }
};
inline constexpr bytebits bitsinbyte{};

// The scan from fontinfo index s for right character r bounded by font f's program.
int ligkernscan(int f, int s, int r);

// The fontinfo index where the program of a glyph word with remainder rem starts.
int ligkernstartofrem(int f, int rem);

// Where row w's instruction for right character r (0 .. 255) stands in at, or -1.
inline int ligkernrowfind(const ligkerntable& t, int w, int r) {
  const ligkerntable::row& row = t.rows[static_cast<std::size_t>(w)];
  const unsigned byte = row.bits[r >> 3];
  const unsigned below = byte & ((1u << (r & 7)) - 1);
  if (((byte >> (r & 7)) & 1) == 0) return -1;
  return t.rowfirst[static_cast<std::size_t>(w)] + row.rank[r >> 3] + bitsinbyte.n[below];
}

// The fontinfo index of the first instruction for right character r in font f's program
// scanned from fontinfo index s, or -1 when the scan ends without one. Builds f's table on
// first use.
inline int ligkernfind(int f, int s, int r) {
  if (static_cast<unsigned>(r) > 255u) return -1;  // no instruction names a non-character
  if (static_cast<std::size_t>(f) >= ligkerntables.size() ||
      !ligkerntables[static_cast<std::size_t>(f)].built)
    buildligkern(f);
  const ligkerntable& t = ligkerntables[static_cast<std::size_t>(f)];
  const int i = s - t.first;
  if (t.scan || i < 0 || i >= t.count) return ligkernscan(f, s, r);
  const int w = t.rowof[static_cast<std::size_t>(i)];
  if (w < 0) return ligkernscan(f, s, r);
  const int n = ligkernrowfind(t, w, r);
  return n < 0 ? -1 : t.atk[static_cast<std::size_t>(n)];
}

// Whether the program of a character whose glyph word has the ligature tag and remainder
// byte rem (its first instruction is rem, or where that word redirects to) has an
// instruction for right character r; w receives it. The chief loop asks this for the left
// character of every pair, so the row comes from a small array and the instruction from
// the table, not through the program's words. Inline for that loop.
inline bool ligkernofchar(int f, int rem, int r, font_word& w) {
  if (static_cast<unsigned>(r) > 255u) return false;
  if (static_cast<std::size_t>(f) < ligkerntables.size()) {
    const ligkerntable& t = ligkerntables[static_cast<std::size_t>(f)];
    const int row = t.built ? t.rowofrem[rem & 255] : -1;
    if (row >= 0) {
      const int n = ligkernrowfind(t, row, r);
      if (n < 0) return false;
      w = t.at[static_cast<std::size_t>(n)];
      return true;
    }
  }
  const int k = ligkernfind(f, ligkernstartofrem(f, rem), r);
  if (k >= 0) w = fontinfo[k];
  return k >= 0;
}
// The same as a fontinfo index, or -1.
inline int ligkernofchar(int f, int rem, int r) {
  if (static_cast<unsigned>(r) > 255u) return -1;
  return ligkernfind(f, ligkernstartofrem(f, rem), r);
}

}  // namespace xryl
