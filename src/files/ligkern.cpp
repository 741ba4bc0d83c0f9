// The ligature/kern lookup: each place a program's scan can start from (a character's
// first instruction, after a restart, and the left boundary's program) is walked once when
// the font is loaded, and every right character the walk meets first is entered in an
// open-addressing table keyed by (start, right). A lookup is then one or two probes
// instead of a scan to the pair's instruction, or to the program's end when there is none.
#include "files/ligkern.h"

#include <cstdint>
#include <vector>

#include "files/fonts.h"

namespace xryl {

namespace {

struct table {
  bool built = false;
  bool scan = false;            // the starts reach too many pairs: scan as the program reads
  int first = 0, count = 0;     // the program: fontinfo indices first .. first + count - 1
  std::vector<uint8_t> start;   // per instruction: whether a scan can start there
  std::vector<uint32_t> keys;   // (start - first) * 256 + right + 1; 0 marks a free slot
  std::vector<int32_t> at;      // the instruction's fontinfo index
  uint32_t mask = 0;
};

std::vector<table> tables;

// The scan of the chief loop from fontinfo index k for right character r, bounded by the
// program's end (the load checks keep every skip inside it).
int scanfrom(int k, int r, int end) {
  while (k < end) {
    const font_word w = fontinfo[k];
    if (next_char(w) == r && skip_byte(w) <= stop_flag) return k;
    if (skip_byte(w) >= stop_flag) return -1;
    k += skip_byte(w) + 1;
  }
  return -1;
}

inline uint32_t slotof(uint32_t key, uint32_t mask) { return (key * 2654435761u) >> 7 & mask; }

void insert(table& t, uint32_t key, int32_t k) {
  for (uint32_t h = slotof(key, t.mask);; h = (h + 1) & t.mask) {
    if (t.keys[h] == 0) {
      t.keys[h] = key;
      t.at[h] = k;
      return;
    }
    if (t.keys[h] == key) return;  // the first instruction for the pair wins
  }
}

table& tableof(int f) {
  if (f >= static_cast<int>(tables.size())) tables.resize(static_cast<std::size_t>(f) + 1);
  return tables[static_cast<std::size_t>(f)];
}

}  // namespace

void forgetligkern(int f) {
  if (f < 0) {
    tables.clear();
  } else if (f < static_cast<int>(tables.size())) {
    tables[static_cast<std::size_t>(f)] = table{};
  }
}

void buildligkern(int f) {
  table& t = tableof(f);
  t = table{};
  t.built = true;
  t.first = ligkernbase[f];
  t.count = kernbase[f] + 256 * kern_flag - ligkernbase[f];  // the kerns follow the program
  if (t.count <= 0) return;
  const int end = t.first + t.count;
  t.start.assign(static_cast<std::size_t>(t.count), 0);
  auto mark = [&](int k) {
    if (k >= t.first && k < end) t.start[static_cast<std::size_t>(k - t.first)] = 1;
  };
  for (int c = fontbc[f]; c <= fontec[f]; ++c) {
    const font_word ci = fontinfo[charbase[f] + c];
    if (!char_exists(ci) || char_tag(ci) != lig_tag) continue;
    int k = t.first + rem_byte(ci);
    if (k >= end) continue;
    if (skip_byte(fontinfo[k]) > stop_flag) k = ligkernrestart(f, fontinfo[k]);
    mark(k);
  }
  if (bcharlabel[f] != non_address) mark(bcharlabel[f]);
  // The pairs each start reaches: one per instruction walked, the first for each right
  // character kept. Programs that share their tails could reach many more pairs than they
  // have instructions; past four times the program's size the scan stays as it is.
  std::vector<int32_t> pairs;  // (start index, right, instruction)
  const std::size_t limit = 4 * static_cast<std::size_t>(t.count) + 256;
  for (int s = 0; s < t.count; ++s) {
    if (!t.start[static_cast<std::size_t>(s)]) continue;
    bool seen[256] = {};
    for (int k = t.first + s; k < end;) {
      const font_word w = fontinfo[k];
      if (skip_byte(w) <= stop_flag && !seen[next_char(w)]) {
        seen[next_char(w)] = true;
        pairs.insert(pairs.end(), {s, next_char(w), k});
        if (pairs.size() / 3 > limit) {
          t.scan = true;
          t.start.clear();
          return;
        }
      }
      if (skip_byte(w) >= stop_flag) break;
      k += skip_byte(w) + 1;
    }
  }
  uint32_t size = 16;
  while (size < pairs.size() / 3 * 2) size *= 2;
  t.mask = size - 1;
  t.keys.assign(size, 0);
  t.at.assign(size, -1);
  for (std::size_t i = 0; i < pairs.size(); i += 3)
    insert(t, uint32_t(pairs[i]) * 256 + uint32_t(pairs[i + 1]) + 1, pairs[i + 2]);
}

int ligkernfind(int f, int s, int r) {
  if (f >= static_cast<int>(tables.size()) || !tables[static_cast<std::size_t>(f)].built)
    buildligkern(f);
  if (r < 0 || r > 255) return -1;  // no instruction names a non-character
  const table& t = tables[static_cast<std::size_t>(f)];
  const int i = s - t.first;
  if (t.scan || i < 0 || i >= t.count || !t.start[static_cast<std::size_t>(i)])
    return scanfrom(s, r, t.first + t.count);
  const uint32_t key = uint32_t(i) * 256 + uint32_t(r) + 1;
  for (uint32_t h = slotof(key, t.mask);; h = (h + 1) & t.mask) {
    if (t.keys[h] == key) return t.at[h];
    if (t.keys[h] == 0) return -1;
  }
}

}  // namespace xryl
