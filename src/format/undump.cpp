// Reading a format: every item in the order format/dump.cpp writes them, each size and
// pointer checked before it is used, so that a damaged or crafted file is refused and never
// makes the engine read or write outside its arrays. The tables are allocated here with the
// sizes the format records. Relies on the owners of every table for their layout.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>
#include "control/nest.h"
#include "files/fonts.h"
#include "format/dump.h"
#include "format/fmtcheck.h"
#include "frame/utf8input.h"
#include "format/fmtio.h"
#include "format/triecheck.h"
#include "frame/host.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"
#include "typeset/pagebuilder.h"
#include "typeset/trie.h"

namespace xryl {

bool formatloaded = false;

namespace {

constexpr int max_pool_total = 10000000;  // the largest pool any configuration allows
constexpr int max_string_total = 65535;   // string numbers are 16 bits in the fonts' arrays
constexpr int max_font_mem = 1000000;
constexpr int max_fonts = 2000;
constexpr int max_format_memtop = 8000000;  // the largest main_memory; no format has more
constexpr int kern_base_offset = 32768;     // 256 * kern_flag

void debugitem(const char* name, long value) {
  if (debugformatfile) std::fprintf(stderr, "fmtdebug:%s = %ld\n", name, value);
}

// A size beyond what the program can hold: says which limit, and the load fails.
bool mustincrease(const char* limit) {
  std::printf("---! Must increase the %s\n", limit);
  return false;
}

// A bad item of an array checked as it is read ends the process at once.
[[noreturn]] void baditem(long index, long value, const void* array, long lo, long hi,
                          bool twosided) {
  std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
  const auto where = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(array));
  if (twosided)
    std::fprintf(stderr, "Item %u (=%ld) of .fmt array at %lx <%ld or >%ld",
                 static_cast<unsigned>(index), value, where, lo, hi);
  else
    std::fprintf(stderr, "Item %u (=%ld) of .fmt array at %lx >%ld",
                 static_cast<unsigned>(index), value, where, hi);
  std::fputs(".\n", stderr);
  uexit(1);
}

// Reads an integer item that must lie in lo .. hi.
bool rangeint(int32_t& x, long lo, long hi) {
  x = undumpint();
  return x >= lo && x <= hi;
}

bool expectint(int32_t want) { return undumpint() == want; }

// Allocated zero-filled; mem is addressed memmin .. memmax.
template <class T>
T* zeroed(long n) {
  return zeroedarray<T>(static_cast<std::size_t>(n));
}

// Items 1 .. 11: the constants, and the sizes of the hash and memory, which are allocated.
bool undumpconstants() {
  int32_t x = undumpint();
  debugitem("string pool checksum", x);
  if (x != pool_checksum()) return false;
  if (!expectint(max_halfword)) return false;
  if (!rangeint(x, 0, 65535)) return false;
  hashhigh = x;
  if (hashextra < hashhigh) hashextra = hashhigh;
  eqtbtop = eqtb_fixed_top + hashextra;
  hashtop = hashextra == 0 ? undefined_control_sequence : eqtbtop;
  eqtb = zeroed<memory_word>(eqtbtop + 1L);
  hash = zeroed<two_halves>(hashtop + 2L);
  int_region_levels = zeroed<unsigned char>(eqtb_fixed_top + 1L);
  for (int k = int_base; k <= eqtb_fixed_top; ++k) int_region_levels[k] = level_one;

  if (!rangeint(x, 0, 1)) return false;
  Xrylmode = x;
  set_register_limit(Xrylmode == 1);

  x = undumpint();
  debugitem("mem_bot", x);
  if (x != 0) return false;
  x = undumpint();
  debugitem("mem_top", x);
  if (x < 1100 || x > max_format_memtop) return false;
  if (static_cast<int64_t>(x) + extramemtop > max_halfword) return false;
  memtop = x;
  memmin = -extramembot;
  memmax = memtop + extramemtop;
  mem = zeroed<memory_word>(static_cast<long>(memmax) - memmin + 1) - memmin;
  // The nest and the page builder start on lists at the top of memory: they move with it.
  initnest();
  initpagebuilder();

  if (!expectint(eqtb_size_fixed) || !expectint(hash_prime) || !expectint(hyph_prime) ||
      !expectint(fmt_magic))
    return false;
  if (!rangeint(x, 0, 1)) return false;
  if (x == 1) subrylenabledp = true;
  return true;
}

// Items 12 .. 15: the string pool, allocated with room for the strings still to come.
bool undumpstrings() {
  int32_t x = undumpint();
  debugitem("string pool size", x);
  if (x < 0) return false;
  if (x > max_pool_total - poolfree) return mustincrease("string pool size");
  poolptr = x;
  if (poolsize < poolptr + poolfree) poolsize = poolptr + poolfree;
  x = undumpint();
  debugitem("sup strings", x);
  if (x < 0) return false;
  if (x > max_string_total - stringsfree) return mustincrease("sup strings");
  // Every format of this program holds the texts of its own table.
  if (x < pool_string_end) return false;
  strptr = x;
  if (maxstrings < strptr + stringsfree) maxstrings = strptr + stringsfree;
  strstart = zeroed<pool_pointer>(maxstrings + 1L);
  strpool = zeroed<unsigned char>(poolsize + 1L);
  do_undump(strstart, 4, strptr + 1, fmtfile);
  for (int k = 0; k <= strptr; ++k) {
    if (strstart[k] < 0 || strstart[k] > poolptr)
      baditem(k, strstart[k], strstart, 0, poolptr, true);
    if (k > 0 && strstart[k] < strstart[k - 1]) return false;  // a string of negative length
  }
  do_undump(strpool, 1, poolptr, fmtfile);
  initstrptr = strptr;
  initpoolptr = poolptr;
  return true;
}

// Items 16 .. 23: the lower area block by block along the sorted ring of free blocks, then
// the one-word area.
bool undumpmemory() {
  int32_t x;
  if (!rangeint(x, 1019, memtop - 14L)) return false;
  lomemmax = x;
  if (!rangeint(x, first_free_block, lomemmax)) return false;
  rover = x;
  // A format of the compatibility mode has no sparse registers at all.
  for (pointer& root : saroot) root = null;
  if (Xrylmode == 1)
    for (int k = kind_int; k <= kind_toks; ++k) {
      if (!rangeint(x, null, lomemmax)) return false;
      saroot[k] = x;
    }
  pointer p = 0;
  pointer q = rover;
  do {
    // Each free block lies above the words already read and leaves room for its header.
    if (q < p || q + 1 >= lomemmax) return false;
    undumpwords(&mem[p], q + 2 - p);
    const int64_t end = static_cast<int64_t>(q) + node_size(q);
    if (node_size(q) < 2 || end > lomemmax) return false;
    p = static_cast<pointer>(end);
    const pointer r = rlink(q);
    if (r != rover && (r <= q || r > lomemmax)) return false;
    q = r;
  } while (q != rover);
  undumpwords(&mem[p], lomemmax + 1 - p);
  // The ring runs both ways.
  q = rover;
  do {
    if (llink(rlink(q)) != q) return false;
    q = rlink(q);
  } while (q != rover);
  if (!rangeint(x, lomemmax + 1L, memtop - 13L)) return false;
  himemmin = x;
  if (!rangeint(x, null, memtop)) return false;
  avail = x;
  memend = memtop;
  undumpwords(&mem[himemmin], memend + 1 - himemmin);
  varused = undumpint();
  dynused = undumpint();
  // The free one-word nodes form a list inside the upper area.
  int64_t room = static_cast<int64_t>(memtop) - himemmin + 1;
  for (pointer a = avail; a != null; a = link(a))
    if (a < himemmin || a > memtop || --room < 0) return false;
  return true;
}

// Items 24 .. 32: the equivalents in run-length coded blocks, then the hash.
bool undumpeqtbandhash() {
  int k = active_base;
  do {
    int32_t x = undumpint();
    if (x < 1 || static_cast<int64_t>(k) + x > eqtb_size_fixed + 1) return false;
    undumpwords(&eqtb[k], x);
    k += x;
    x = undumpint();
    if (x < 0 || static_cast<int64_t>(k) + x > eqtb_size_fixed + 1) return false;
    for (int j = k; j < k + x; ++j) eqtb[j] = eqtb[k - 1];
    k += x;
  } while (k <= eqtb_size_fixed);
  if (hashhigh > 0) undumpwords(&eqtb[eqtb_size_fixed + 1], hashhigh);
  int32_t x;
  if (!rangeint(x, hash_base, hashtop)) return false;
  parloc = x;
  partoken = cs_token_flag + parloc;
  if (!rangeint(x, hash_base, hashtop)) return false;
  writeloc = x;
  if (!rangeint(x, hash_base, frozen_control_sequence)) return false;
  hashused = x;
  int p = hash_base - 1;
  do {
    if (!rangeint(x, p + 1L, hashused)) return false;
    p = x;
    undumphashwords(&hash[p], 1);
  } while (p != hashused);
  undumphashwords(&hash[hashused + 1], undefined_control_sequence - 1 - hashused);
  if (hashhigh > 0) undumphashwords(&hash[eqtb_size_fixed + 1], hashhigh);
  // A name must be a string the pool holds.
  auto goodtext = [](int q) { return text(q) >= 0 && text(q) < strptr; };
  for (int q = hash_base; q < undefined_control_sequence; ++q)
    if (!goodtext(q)) return false;
  for (int q = eqtb_size_fixed + 1; q <= eqtb_size_fixed + hashhigh; ++q)
    if (!goodtext(q)) return false;
  // Every chain stays in the hash and ends: chains may join (a slot taken for one chain can
  // start another), but a cycle would make the name lookup loop. Slots are marked 1 while
  // on the walk in progress and 2 once known to lead to an end.
  std::vector<uint8_t> state(static_cast<std::size_t>(hashtop) + 1);
  for (int h = 0; h < hash_prime; ++h) {
    int q = hash_base + h;
    for (; q != 0 && state[q] == 0; q = next(q)) {
      state[q] = 1;
      if (next(q) != 0 && (next(q) < hash_base || next(q) > hashtop)) return false;
    }
    if (q != 0 && state[q] == 1) return false;
    for (q = hash_base + h; q != 0 && state[q] == 1; q = next(q)) state[q] = 2;
  }
  if (debugformatfile) {
    printcsnames(hash_base, undefined_control_sequence - 1);
    if (hashhigh > 0) printcsnames(eqtb_size_fixed + 1, eqtb_size_fixed + hashhigh);
  }
  cscount = undumpint();
  return true;
}

// A per-font array of items of size bytes, each checked against lo .. hi as it is read
// (one-sided: only hi).
enum class check { none, twosided, onesided };
template <class T>
void undumpfontarray(T* a, int size, check c = check::none, long lo = 0, long hi = 0) {
  for (int f = null_font; f <= fontptr; ++f) {
    long v;
    if (size == 4) {
      int32_t x;
      do_undump(&x, 4, 1, fmtfile);
      v = x;
    } else if (size == 2) {
      uint16_t x;
      do_undump(&x, 2, 1, fmtfile);
      v = x;
    } else {
      uint8_t x;
      do_undump(&x, 1, 1, fmtfile);
      v = x;
    }
    if (c == check::twosided && (v < lo || v > hi)) baditem(f, v, a, lo, hi, true);
    if (c == check::onesided && v > hi) baditem(f, v, a, lo, hi, false);
    a[f] = static_cast<T>(v);
  }
}

// Whether font f's tables lie inside fontinfo below fmemptr, in the order the metric
// loader lays them out, and whether every index stored in its glyph words, ligature/kern
// program and extensible recipes stays inside its own table, as the metric loader checks
// for a file.
bool fontfits(int f) {
  const int64_t pb = parambase[f];
  if (fontparams[f] < 0 || pb + 1 < 0 || pb + fontparams[f] >= fmemptr) return false;
  const int bc = fontbc[f], ec = fontec[f];
  if (bc > ec && bcharlabel[f] == non_address) return true;  // no table is ever read
  const int64_t cb = charbase[f], wb = widthbase[f], hb = heightbase[f], db = depthbase[f],
                ib = italicbase[f], lb = ligkernbase[f], kb = kernbase[f] + int64_t{kern_base_offset},
                eb = extenbase[f];
  if (bc <= ec && (cb + bc < 0 || wb < cb + ec + 1)) return false;
  if (wb < 0 || hb < wb || db < hb || ib < db || lb < ib || kb < lb || eb < kb || pb + 1 < eb)
    return false;
  const int64_t nw = hb - wb, nh = db - hb, nd = ib - db, ni = lb - ib, nl = kb - lb,
                nk = eb - kb, ne = pb + 1 - eb;
  auto exists = [&](int c) { return c >= bc && c <= ec && char_exists(fontinfo[cb + c]); };
  for (int c = bc; c <= ec; ++c) {
    const font_word w = fontinfo[cb + c];
    if (!char_exists(w)) continue;
    if (w.qqqq.b0 >= nw || w.qqqq.b1 / 16 >= nh || w.qqqq.b1 % 16 >= nd || w.qqqq.b2 / 4 >= ni)
      return false;
    const int d = w.qqqq.b3;
    switch (char_tag(w)) {
      case lig_tag:
        if (d >= nl) return false;
        break;
      case ext_tag:
        if (d >= ne) return false;
        break;
      case list_tag: {  // a chain of larger variants must end
        int e = c, steps = 0;
        while (char_tag(fontinfo[cb + e]) == list_tag) {
          e = rem_byte(fontinfo[cb + e]);
          if (!exists(e) || ++steps > 256) return false;
        }
        break;
      }
      default:
        break;
    }
  }
  for (int64_t k = 0; k < nl; ++k) {
    const font_word w = fontinfo[lb + k];
    const int a = w.qqqq.b0, b = w.qqqq.b1, c = w.qqqq.b2, d = w.qqqq.b3;
    if (a > stop_flag) {
      if (256 * c + d >= nl) return false;
      continue;
    }
    if (b != fontbchar[f] && !exists(b)) return false;
    if (c < kern_flag ? !exists(d) : 256 * (c - kern_flag) + d >= nk) return false;
    if (a < stop_flag && k + a + 1 >= nl) return false;
  }
  for (int64_t k = 0; k < ne; ++k) {
    const font_word w = fontinfo[eb + k];
    for (int piece : {ext_top(w), ext_mid(w), ext_bot(w)})
      if (piece != 0 && !exists(piece)) return false;
    if (!exists(ext_rep(w))) return false;
  }
  const int label = bcharlabel[f];
  if (label != non_address && (label < lb || label >= lb + nl)) return false;
  // A ligature program that could run forever would hang the run, as for a metric file.
  const int bchlabel = label == non_address ? static_cast<int>(nl) : static_cast<int>(label - lb);
  return !ligaturecycle(f, bc, ec, static_cast<int>(nl), fontbchar[f], bchlabel);
}

// The sizes of font f and the dimensions of its tables (widths to kerns, and its
// parameters) lie within what a metric file can give, so sums of a few stay in range.
// Assumes fontfits(f).
bool fontdimensionsfit(int f) {
  if (fontsize[f] < 0 || fontsize[f] > max_dimen || fontdsize[f] < 0 || fontdsize[f] > max_dimen)
    return false;
  auto fits = [](int from, int to) {  // fontinfo[from .. to - 1]
    for (int k = from; k < to; ++k)
      if (fontinfo[k].sc < -max_dimen || fontinfo[k].sc > max_dimen) return false;
    return true;
  };
  const int params = parambase[f] + 1, paramend = parambase[f] + fontparams[f] + 1;
  if (fontbc[f] > fontec[f] && bcharlabel[f] == non_address) return fits(params, paramend);
  return fits(widthbase[f], ligkernbase[f]) &&
         fits(kernbase[f] + kern_base_offset, extenbase[f]) && fits(params, paramend);
}

// Items 33 .. 36: the font information and the per-font arrays. The arrays get room for at
// least every font of the format, whatever font_max says.
bool undumpfonts() {
  int32_t x = undumpint();
  debugitem("font mem size", x);
  if (x < 7) return false;
  if (x > max_font_mem) return mustincrease("font mem size");
  const int words = x;
  if (fontmemsize < words) fontmemsize = words;
  std::vector<font_word> info(static_cast<std::size_t>(words));
  do_undump(info.data(), 4, words, fmtfile);
  x = undumpint();
  debugitem("font max", x);
  if (x < null_font) return false;
  if (x > max_fonts) return mustincrease("font max");
  fontptr = x;
  if (fontmax < fontptr) fontmax = fontptr;
  allocfontarrays();
  fmemptr = words;
  std::copy(info.begin(), info.end(), fontinfo);

  for (int f = null_font; f <= fontptr; ++f) do_undump(&fontcheck[f], 4, 1, fmtfile);
  undumpfontarray(fontsize, 4);
  undumpfontarray(fontdsize, 4);
  undumpfontarray(fontparams, 4, check::twosided, min_halfword, max_halfword);
  undumpfontarray(hyphenchar, 4);
  undumpfontarray(skewchar, 4);
  undumpfontarray(fontname, 2, check::onesided, 0, strptr);
  undumpfontarray(fontarea, 2, check::onesided, 0, strptr);
  undumpfontarray(fontbc, 1);
  undumpfontarray(fontec, 1);
  for (int* base : {charbase, widthbase, heightbase, depthbase, italicbase, ligkernbase,
                    kernbase, extenbase, parambase})
    undumpfontarray(base, 4);
  undumpfontarray(fontglue, 4, check::twosided, null, lomemmax);
  undumpfontarray(bcharlabel, 4, check::twosided, 0, fmemptr - 1L);
  undumpfontarray(fontbchar, 2, check::twosided, 0, non_char);
  undumpfontarray(fontfalsebchar, 2, check::twosided, 0, non_char);
  for (int f = null_font; f <= fontptr; ++f)
    if (!fontfits(f) || !fontdimensionsfit(f)) return false;
  return true;
}

// Items 37 .. 39: the exception dictionary. The next free slot is worked out again from
// the last slot read.
bool undumpexceptions() {
  int32_t x = undumpint();
  debugitem("hyph_size", x);
  if (x < 0) return false;
  if (x > hyphsize) return mustincrease("hyph_size");
  const int count = x;
  x = undumpint();
  debugitem("hyph_size", x);
  if (x < hyph_prime) return false;
  if (x > hyphsize) return mustincrease("hyph_size");
  uint32_t j = 0;
  for (int k = 0; k < count; ++k) {
    do_undump(&j, 4, 1, fmtfile);
    const uint32_t chain = j / 65536;
    j %= 65536;
    if (j >= static_cast<uint32_t>(hyphsize) || chain > static_cast<uint32_t>(hyphsize))
      return false;
    hyphlink[j] = static_cast<uint16_t>(chain);
    // A word is a finished string; its positions are a list of one-word nodes.
    if (!rangeint(x, 1, strptr - 1L)) return false;
    hyphword[j] = x;
    if (!rangeint(x, min_halfword, max_halfword)) return false;
    hyphlist[j] = x;
    int steps = 0;
    for (pointer p = hyphlist[j]; p != null; p = link(p))
      if (p < himemmin || p > memtop || ++steps > max_hyph_letters) return false;
  }
  hyphcount = count;
  ++j;
  if (j < static_cast<uint32_t>(hyph_prime)) j = hyph_prime;
  hyphnext = static_cast<int>(j);
  if (hyphnext >= hyphsize)
    hyphnext = hyph_prime;
  else if (hyphnext >= hyph_prime)
    ++hyphnext;
  return true;
}

// Items 40 .. 45: the packed trie and its operations, and the table of its families;
// the trie counts as built.
bool undumptrie() {
  int32_t x = undumpint();
  debugitem("trie size", x);
  if (x < 0) return false;
  if (x > triesize) return mustincrease("trie size");
  triemax = x;
  if (!rangeint(x, 0, triemax)) return false;
  hyphstart = x;
  allocfilledtrie(triemax + 2);
  do_undump(trietrl, 4, triemax + 1, fmtfile);
  do_undump(trietro, 4, triemax + 1, fmtfile);
  do_undump(trietrc, 1, triemax + 1, fmtfile);
  x = undumpint();
  debugitem("trie op size", x);
  if (x < 0) return false;
  if (x > trieopsize) return mustincrease("trie op size");
  trieopptr = x;
  allocops();
  do_undump(&hyfdistance[1], 1, trieopptr, fmtfile);
  do_undump(&hyfnum[1], 1, trieopptr, fmtfile);
  do_undump(&hyfnext[1], 4, trieopptr, fmtfile);
  for (int& n : trieused) n = 0;
  int last = 256;
  for (int left = trieopptr; left > 0;) {
    if (!rangeint(x, 0, last - 1L)) return false;
    last = x;
    if (!rangeint(x, 1, left)) return false;
    if (x > trieoplangsize) return mustincrease("trie op lang size");
    trieused[last] = x;
    left -= x;
  }
  setopstarts();
  // Each operation's successor is an earlier number of its own language, so every chain
  // ends.
  for (int l = 0; l <= 255; ++l)
    for (int k = opstart[l] + 1; k <= opstart[l] + trieused[l]; ++k)
      if (hyfnext[k] >= static_cast<uint32_t>(k - opstart[l])) return false;
  trienotready = false;
  // The family table, when the format has one: the shared families' pairs, then the
  // depths and languages, which are checked where they stand in the format, before the
  // next item is read.
  if (!rangeint(x, 0, 1)) return false;
  triefamilies table;
  std::vector<uint64_t> pairs;
  if (x == 1) {
    const int64_t n = int64_t{triemax} + 1;
    if (!rangeint(x, 0, trie_shared_per_position * n)) return false;
    pairs.resize(static_cast<std::size_t>(x));
    do_undump(pairs.data(), 8, x, fmtfile);
    table.shared = pairs.data();
    table.sharedcount = pairs.size();
    table.depth = fmtbytes(2 * static_cast<std::size_t>(n));
    table.language = table.depth + n;
  }
  // Every language lookup reads positions up to 256.
  return triemax >= 256 && trielookupsfit(table);
}

// Items 46 .. 48, after the input encoding and the missing-character report.
bool undumptail() {
  int32_t x;
  unicodeinput = undumpint();
  reportmissingchars = undumpint();
  if (!rangeint(x, batchmode, errorstopmode)) return false;
  interaction = interactionoption == 4 ? x : interactionoption;
  if (!rangeint(x, 0, strptr)) return false;
  formatident = x;
  if (undumpint() != fmt_trailer) return false;
  undumpint();  // the check sum, compared before anything was read
  return fmtreadwhole();
}

// The initialising variant's own tables give way to the format's.
void releaseinitialtables() {
  std::free(strpool);
  std::free(strstart);
  std::free(hash);
  std::free(eqtb);
  std::free(int_region_levels);
  if (mem) std::free(mem + memmin);
  strpool = nullptr;
  strstart = nullptr;
  hash = nullptr;
  eqtb = nullptr;
  int_region_levels = nullptr;
  mem = nullptr;
}

}  // namespace

bool loadfmtfile() {
  if (iniversion) releaseinitialtables();
  bool ok = fmtopenimage() && fmtchecksumagrees() && undumpconstants() && undumpstrings() &&
            undumpmemory() && undumpeqtbandhash() && undumpfonts() && undumpexceptions() &&
            undumptrie() && undumptail();
  fmtcloseimage();
  ok = ok && loadedstateissound();
  if (!ok) {
    std::printf("(Fatal format file error; I'm stymied)\n");
    return false;
  }
  init_extra_memory();  // the words that extra_mem_bot and extra_mem_top add
  formatloaded = true;
  return true;
}

void printcsnames(int a, int b) {
  std::fprintf(stderr, "fmtdebug:csnames from %d to %d:\n", a, b);
  for (int h = a; h <= b; ++h) {
    if (text(h) <= 0) continue;
    const str_number s = text(h);
    for (pool_pointer c = strstart[s]; c < strstart[s + 1]; ++c)
      if (std::putc(strpool[c], stderr) == EOF) {
        std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
        std::fprintf(stderr, "putbyte(%ld) failed", static_cast<long>(strpool[c]));
        std::fputs(".\n", stderr);
        uexit(1);
      }
    std::fputs("|\n", stderr);
  }
}

}  // namespace xryl
