// The ligature/kern lookup of the chief loop: for a program start and a right character,
// the instruction the program's scan (metricfile::lk_find) would stop at, found in
// constant time from a table built once per font.
#pragma once
#include <cstdint>
#include <vector>

namespace xryl {

// Forgets the table of font f (every font when f < 0): its program is being replaced.
void forgetligkern(int f);

// Builds the table of font f from its program (again, when one was built before).
void buildligkern(int f);

// One font's table. Each place a scan can start from (a character's first instruction,
// after a redirect, and the left boundary's program) has a row: a bit per right character
// that the scan from there stops for, and where those characters' instructions begin in
// at, in the order of their codes. A lookup is a bit test and a count of the bits below.
struct ligkerntable {
  struct row {
    uint64_t bits[4];    // bit r % 64 of word r / 64: the scan stops for right character r
    int32_t first;       // index in at of the row's lowest right character
    uint16_t before[4];  // the bits set in the words below each word
  };
  bool built = false;           // the fields below describe the font's program
  bool scan = false;            // the starts reach too many pairs: scan as the program reads
  int first = 0, count = 0;     // the program: fontinfo indices first .. first + count - 1
  std::vector<int16_t> rowof;   // per instruction: its row, or -1 when no scan starts there
  int16_t rowofrem[256] = {};   // when built: the row of the program whose first word is
                                // instruction rem (a redirect followed), or -1
  std::vector<row> rows;
  std::vector<int32_t> at;      // fontinfo indices of the instructions the rows lead to
};

extern std::vector<ligkerntable> ligkerntables;  // by font number; grown on demand

// The number of bits set in x, without a library call on processors the build does not
// assume to count them in one instruction.
inline int bitsset(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The scan from fontinfo index s for right character r bounded by font f's program.
int ligkernscan(int f, int s, int r);

// The fontinfo index where the program of a glyph word with remainder rem starts.
int ligkernstartofrem(int f, int rem);

// Row w's instruction for right character r (0 .. 255), or -1.
inline int ligkernrowfind(const ligkerntable& t, int w, int r) {
  const ligkerntable::row& row = t.rows[static_cast<std::size_t>(w)];
  const uint64_t bits = row.bits[r >> 6];
  const uint64_t bit = uint64_t{1} << (r & 63);
  if ((bits & bit) == 0) return -1;
  const int n = row.first + row.before[r >> 6] + bitsset(bits & (bit - 1));
  return t.at[static_cast<std::size_t>(n)];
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
  return ligkernrowfind(t, w, r);
}

// The same for the program of a character whose glyph word has the ligature tag and
// remainder byte rem: its first instruction is rem, or where that word redirects to. The
// chief loop asks this for the left character of every pair, so that the row comes from
// a small array instead of through the program's first word. Inline for that loop.
inline int ligkernofchar(int f, int rem, int r) {
  if (static_cast<unsigned>(r) > 255u) return -1;
  if (static_cast<std::size_t>(f) < ligkerntables.size()) {
    const ligkerntable& t = ligkerntables[static_cast<std::size_t>(f)];
    const int w = t.built ? t.rowofrem[rem & 255] : -1;
    if (w >= 0) return ligkernrowfind(t, w, r);
  }
  return ligkernfind(f, ligkernstartofrem(f, rem), r);
}

}  // namespace xryl
