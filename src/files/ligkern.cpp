// The ligature/kern lookup: each place a program's scan can start from is walked once when
// the font is loaded (metricfile::lk_each_first), and the instruction the walk meets first
// for each right character is entered in that start's row. Memory: a row per start and a
// word per pair, bounded by a multiple of the program's size.
#include "files/ligkern.h"

#include "fileformats/metricfile.h"
#include "files/fonts.h"

namespace xryl {

std::vector<ligkerntable> ligkerntables;

namespace {

ligkerntable& tableof(int f) {
  if (f >= static_cast<int>(ligkerntables.size()))
    ligkerntables.resize(static_cast<std::size_t>(f) + 1);
  return ligkerntables[static_cast<std::size_t>(f)];
}

}  // namespace

int ligkernscan(int f, int s, int r) {
  const int end = kernbase[f] + 256 * kern_flag;  // the kerns follow the program
  return metricfile::lk_find(lkword_at, s, r, end);
}

int ligkernstartofrem(int f, int rem) {
  int k = ligkernbase[f] + rem;
  if (metricfile::lk_redirects(lkword_at(k))) k = ligkernrestart(f, fontinfo[k]);
  return k;
}

void forgetligkern(int f) {
  if (f < 0) {
    ligkerntables.clear();
  } else if (f < static_cast<int>(ligkerntables.size())) {
    ligkerntables[static_cast<std::size_t>(f)] = ligkerntable{};
  }
}

void buildligkern(int f) {
  ligkerntable& t = tableof(f);
  t = ligkerntable{};
  t.built = true;
  for (int16_t& w : t.rowofrem) w = -1;
  t.first = ligkernbase[f];
  t.count = kernbase[f] + 256 * kern_flag - ligkernbase[f];
  if (t.count <= 0) return;
  const int end = t.first + t.count;
  t.rowof.assign(static_cast<std::size_t>(t.count), -1);
  auto mark = [&](int k) {
    if (k >= t.first && k < end) t.rowof[static_cast<std::size_t>(k - t.first)] = 0;
  };
  for (int c = fontbc[f]; c <= fontec[f]; ++c) {
    const font_word ci = fontinfo[charbase[f] + c];
    if (!char_exists(ci) || char_tag(ci) != lig_tag) continue;
    if (t.first + rem_byte(ci) >= end) continue;
    mark(ligkernstartofrem(f, rem_byte(ci)));
  }
  if (bcharlabel[f] != non_address) mark(bcharlabel[f]);
  // Programs that share their tails could reach many more pairs than they have
  // instructions; past four times the program's size the scan stays as it is.
  const std::size_t limit = 4 * static_cast<std::size_t>(t.count) + 256;
  for (int s = 0; s < t.count; ++s) {
    int16_t& slot = t.rowof[static_cast<std::size_t>(s)];
    if (slot < 0) continue;
    slot = static_cast<int16_t>(t.rows.size());  // at most 257 starts
    ligkerntable::row row{};
    int32_t found[256];
    for (int& k : found) k = -1;
    metricfile::lk_each_first(lkword_at, t.first + s, end, [&](int k, metricfile::lkword w) {
      found[w.next] = k;
      row.bits[w.next >> 3] = static_cast<uint8_t>(row.bits[w.next >> 3] | 1u << (w.next & 7));
    });
    t.rowfirst.push_back(static_cast<int32_t>(t.at.size()));
    int below = 0;
    for (int q = 0; q < 32; ++q) {
      row.rank[q] = static_cast<uint8_t>(below);  // at most 248: eight codes are left
      below += bitsinbyte.n[row.bits[q]];
    }
    for (int r = 0; r < 256; ++r)
      if (found[r] >= 0) {
        t.at.push_back(fontinfo[found[r]]);
        t.atk.push_back(found[r]);
      }
    t.rows.push_back(row);
    if (t.at.size() > limit) {
      const int first = t.first, count = t.count;
      t = ligkerntable{};
      t.built = t.scan = true;
      for (int16_t& w : t.rowofrem) w = -1;
      t.first = first;
      t.count = count;
      return;
    }
  }
  // The characters' first words: a start of a row, directly or through a redirect.
  for (int rem = 0; rem < 256 && rem < t.count; ++rem) {
    const int k = ligkernstartofrem(f, rem);
    if (k >= t.first && k < end) t.rowofrem[rem] = t.rowof[static_cast<std::size_t>(k - t.first)];
  }
}

}  // namespace xryl
