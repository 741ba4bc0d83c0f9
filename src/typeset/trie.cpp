// The pattern trie: loading patterns into the linked trie, the shared operations, and
// packing both trees into the arrays the hyphenator reads.
// Relies on the equivalents (lowercase codes), the scanners, token lists and errors.
#include "typeset/trie.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "frame/host.h"
#include "frame/sizes.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "input/toklists.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"

namespace xryl {

// Until a trie is allocated the packed arrays are an empty trie of 257 positions, so that a
// lookup never meets a missing array: every language lookup fails.
static uint32_t emptytrl[257], emptytro[257];
static uint8_t emptytrc[257] = {'?'};
uint32_t* trietrl = emptytrl;
uint8_t* trietrc = emptytrc;
uint32_t* trietro = emptytro;
int triemax = 256;
int hyphstart = 0;
int hyphindex = 0;

int trieopsize = 35111;
int trieoplangsize = 65535;

// Until allocops runs there are no operations: a single zeroed slot each.
static uint8_t noopdistance[1], noopnum[1], nooplang[1];
static uint32_t noopnext[1], noopval[1];
static int noophash[1];
uint8_t* hyfdistance = noopdistance;
uint8_t* hyfnum = noopnum;
uint32_t* hyfnext = noopnext;
uint8_t* trieoplang = nooplang;
uint32_t* trieopval = noopval;
int trieused[256];
int triepatterns[256];
int trieopptr = 0;
int maxopused = 0;
int opstart[256];
int* ophashstore = noophash;

uint8_t* triec = nullptr;
uint32_t* trieo = nullptr;
uint32_t* triel = nullptr;
uint32_t* trier = nullptr;
uint32_t* triehash = nullptr;
bool* trietaken = nullptr;
int trieptr = 0;
int triemin[256];
bool trienotready = false;

void allocpackedtrie(int n) {
  trietrl = zeroedarray<uint32_t>(static_cast<std::size_t>(n));
  trietrc = zeroedarray<uint8_t>(static_cast<std::size_t>(n));
  trietro = zeroedarray<uint32_t>(static_cast<std::size_t>(n));
}

void allocfilledtrie(int n) {
  const std::size_t m = static_cast<std::size_t>(n);
  auto* block = static_cast<unsigned char*>(filledblock(9 * m));
  trietrl = reinterpret_cast<uint32_t*>(block);
  trietro = reinterpret_cast<uint32_t*>(block + 4 * m);
  trietrc = block + 8 * m;
}

void allocops() {
  if (ophashstore != noophash) return;
  const std::size_t n = static_cast<std::size_t>(trieopsize) + 1;
  hyfdistance = zeroedarray<uint8_t>(n);
  hyfnum = zeroedarray<uint8_t>(n);
  hyfnext = zeroedarray<uint32_t>(n);
  trieoplang = zeroedarray<uint8_t>(n);
  trieopval = zeroedarray<uint32_t>(n);
  ophashstore = zeroedarray<int>(2 * n - 1);
}

void alloctrie() {
  const std::size_t n = static_cast<std::size_t>(triesize) + 1;
  allocpackedtrie(triesize + 1);
  triec = zeroedarray<uint8_t>(n);
  trieo = zeroedarray<uint32_t>(n);
  triel = zeroedarray<uint32_t>(n);
  trier = zeroedarray<uint32_t>(n);
  triehash = zeroedarray<uint32_t>(n);
  trietaken = zeroedarray<bool>(n);
  allocops();
}

void init_trie_ini() {
  if (ophashstore != noophash)
    std::fill(ophashstore, ophashstore + 2 * trieopsize + 1, 0);
  std::memset(trieused, 0, sizeof trieused);
  std::memset(triepatterns, 0, sizeof triepatterns);
  maxopused = 0;
  trieopptr = 0;
  trienotready = true;
}

// Clearing the root is enough, since newtrienode resets the fields of each node it hands out,
// starting again from node 1.
void emptytrie() {
  triel[0] = 0;
  triec[0] = 0;
  trier[0] = 0;
  trieptr = 0;
  hyphstart = 0;
}

void setopstarts() {
  opstart[0] = 0;
  // A running sum: with 2 operations in language 0 and 3 in language 1, opstart[1] is 2 and
  // opstart[2] is 5, so language 1 fills places 3 to 5.
  for (int j = 1; j <= 255; ++j) opstart[j] = opstart[j - 1] + trieused[j - 1];
}

void sethyphindex() {
  hyphindex = trietrc[hyphstart + curlang] == curlang ? trietrl[hyphstart + curlang] : 0;
}

uint16_t hyphcode(int c) {
  if (hyphindex == 0) return static_cast<uint16_t>(lc_code(c));
  // Once curlang has stored codes, a character without an entry is no letter; its lowercase code
  // is not consulted.
  return trietrc[hyphindex + c] == c ? trietro[hyphindex + c] : 0;
}

bool packedtrieissound() {
  auto basefits = [](int64_t b) { return b == 0 || (b > 0 && b + 256 <= triemax); };
  if (!basefits(hyphstart)) return false;
  for (int k = 0; k <= triemax; ++k)
    if (!basefits(trietrl[k])) return false;
  return true;
}

// ---- Loading patterns ----

// A new node of the linked trie with character c, no value and no children, or the
// capacity overflow.
static int newtrienode(int c) {
  if (trieptr == triesize) overflow(s_overflow_pattern_memory, triesize);
  ++trieptr;
  triec[trieptr] = static_cast<uint8_t>(c);
  trieo[trieptr] = 0;
  triel[trieptr] = 0;
  trier[trieptr] = 0;
  return trieptr;
}

int newtrieop(int d, int n, int v) {
  int h = static_cast<int>(std::labs(n + 313L * d + 361L * v + 1009L * curlang) %
                           (2L * trieopsize)) - trieopsize;
  for (;;) {
    const int l = ophashtable(h);
    if (l == 0) {
      if (trieopptr == trieopsize) overflow(s_overflow_pattern_ops, trieopsize);
      int u = trieused[curlang];
      if (u == trieoplangsize) overflow(s_overflow_language_ops, trieoplangsize);
      ++trieopptr;
      ++u;
      trieused[curlang] = u;
      if (u > maxopused) maxopused = u;
      hyfdistance[trieopptr] = static_cast<uint8_t>(d);
      hyfnum[trieopptr] = static_cast<uint8_t>(n);
      hyfnext[trieopptr] = static_cast<uint32_t>(v);
      trieoplang[trieopptr] = static_cast<uint8_t>(curlang);
      ophashtable(h) = trieopptr;
      trieopval[trieopptr] = static_cast<uint32_t>(u);
      return u;
    }
    if (hyfdistance[l] == d && hyfnum[l] == n && hyfnext[l] == static_cast<uint32_t>(v) &&
        trieoplang[l] == curlang)
      return trieopval[l];
    h = h > -trieopsize ? h - 1 : trieopsize;
  }
}

// The child of node q with character c, made in sorted position among q's children when
// q has none.
static int childnode(int q, int c) {
  int p = triel[q];
  bool firstchild = true;
  while (p > 0 && c > triec[p]) {
    q = p;
    p = trier[q];
    firstchild = false;
  }
  if (p == 0 || c < triec[p]) {
    const int n = newtrienode(c);
    trier[n] = static_cast<uint32_t>(p);
    if (firstchild) triel[q] = static_cast<uint32_t>(n);
    else trier[q] = static_cast<uint32_t>(n);
    p = n;
  }
  return p;
}

void insertpattern(int k) {
  if (hc[1] == 0) hyf[0] = 0;
  if (hc[k] == 0) hyf[k] = 0;
  int v = 0;
  for (int l = k; l >= 0; --l)
    if (hyf[l] != 0) v = newtrieop(k - l, hyf[l], v);
  // Walk down from the root along curlang and the letters, adding missing nodes.
  hc[0] = static_cast<uint16_t>(curlang);
  int q = 0;
  for (int l = 0; l <= k; ++l) q = childnode(q, hc[l]);
  if (trieo[q] != 0) {
    printerr(s_hy_pattern_duplicate);
    help(s_hy_pattern_duplicate_help1);
    error();
  } else {
    ++triepatterns[curlang];
  }
  trieo[q] = static_cast<uint32_t>(v);
}

void storehyphcodes() {
  // Find or make curlang's node among the code tree's languages (siblings from trier[0]).
  int p = 0, q = 0;
  do {
    q = p;
    p = trier[q];
  } while (p != 0 && curlang > triec[p]);
  if (p == 0 || curlang < triec[p]) {
    const int n = newtrienode(curlang);
    trier[n] = static_cast<uint32_t>(p);
    trier[q] = static_cast<uint32_t>(n);
    p = n;
  }
  // Rewrite its chain of letters in place, growing it where it is too short.
  q = p;
  p = triel[q];
  bool firstchild = true;
  for (int c = 0; c <= 255; ++c) {
    if (lc_code(c) > 0 || (c == 255 && firstchild)) {
      if (p == 0) {
        p = newtrienode(c);
        if (firstchild) triel[q] = static_cast<uint32_t>(p);
        else trier[q] = static_cast<uint32_t>(p);
      } else {
        triec[p] = static_cast<uint8_t>(c);
      }
      trieo[p] = static_cast<uint32_t>(lc_code(c));
      q = p;
      p = trier[q];
      firstchild = false;
    }
  }
  trier[q] = 0;
}

// The error for a pattern command once the trie is packed, naming the command cmd.
static void patternstoolate(str_number cmd) {
  printerr(s_hy_patterns_late);
  printesc(cmd);
  print(s_hy_patterns_late_tail);
  help(s_hy_patterns_late_help1);
  error();
}

void newcompoundlevel() {
  curlang = normlanguage(int_par(current_language));
  scanint();
  const int level = normlanguage(curval);
  scanint();
  const int left = std::clamp<int32_t>(curval, 1, max_hyph_letters);
  scanint();
  const int right = std::clamp<int32_t>(curval, 1, max_hyph_letters);
  if (!trienotready) {
    patternstoolate(s_prim_compoundlanguage);
    return;
  }
  uint32_t& how = trieo[childnode(0, curlang)];
  how = trie_how((how & trie_how_prepared) != 0, level, left, right);
}

void newpatterns(bool prepared) {
  const str_number cmd = prepared ? s_prim_preparedpatterns : s_prim_patterns;
  if (!trienotready) {
    patternstoolate(cmd);
    link(scratch_node()) = scantoks(false, false);
    flushlist(defref);
    return;
  }
  curlang = normlanguage(int_par(current_language));
  scanleftbrace();
  if (prepared) trieo[childnode(0, curlang)] |= trie_how_prepared;
  int k = 0;
  hyf[0] = 0;
  bool digitsensed = false;
  for (;;) {
    getxtoken();
    switch (curcmd) {
      case cmd_letter:
      case cmd_other_char:
        if (digitsensed || curchr < '0' || curchr > '9') {
          int c = 0;
          if (curchr != '.') {
            c = lc_code(curchr);
            if (c == 0) {
              printerr(s_hy_pattern_nonletter);
              help(s_hy_pattern_nonletter_help1);
              error();
            }
          }
          if (k < max_hyph_letters) {
            ++k;
            hc[k] = static_cast<uint16_t>(c);
            hyf[k] = 0;
            digitsensed = false;
          }
        } else if (k < max_hyph_letters) {
          hyf[k] = static_cast<uint8_t>(curchr - '0');
          digitsensed = true;
        }
        break;
      case cmd_spacer:
      case cmd_right_brace:
        if (k > 0) insertpattern(k);
        if (curcmd == cmd_right_brace) {
          if (int_par(store_hyphenation_codes) > 0) storehyphcodes();
          return;
        }
        k = 0;
        hyf[0] = 0;
        digitsensed = false;
        break;
      default:
        printerr(s_hy_pattern_bad);
        printesc(cmd);
        help(s_hy_pattern_bad_help1);
        error();
        break;
    }
  }
}

// ---- Packing ----

// The distinct-node hash uses slots 0 .. triehashtop of triehash: twice the nodes in use,
// so that a large trie_size costs no more than the trie loaded (the slots are cleared, and
// so touched, at each packing), and at most triesize.
static int triehashtop = 0;

int trienode(int p) {
  if (triehashtop == 0) triehashtop = triesize;
  // 64-bit, so that the large values of a big trie cannot overflow the sum.
  const uint64_t sum = triec[p] + 1009ULL * trieo[p] + 2718ULL * triel[p] + 3142ULL * trier[p];
  int h = static_cast<int>(sum % static_cast<uint64_t>(triehashtop));
  for (;;) {
    const int q = triehash[h];
    if (q == 0) {
      triehash[h] = static_cast<uint32_t>(p);
      return p;
    }
    if (triec[q] == triec[p] && trieo[q] == trieo[p] && triel[q] == triel[p] &&
        trier[q] == trier[p])
      return q;
    h = h > 0 ? h - 1 : triehashtop;
  }
}

// Recursion depth is bounded: 64 letters below a language, 256 siblings in a family.
int compresstrie(int p) {
  if (p == 0) return 0;
  triel[p] = static_cast<uint32_t>(compresstrie(triel[p]));
  trier[p] = static_cast<uint32_t>(compresstrie(trier[p]));
  return trienode(p);
}

void firstfit(int p) {
  const int c = triec[p];
  int z = triemin[c];
  int h = 0;
  for (;; z = trietrl[z]) {
    h = z - c;
    if (triemax < h + 256) {
      if (triesize <= h + 256) overflow(s_overflow_pattern_memory, triesize);
      do {
        ++triemax;
        trietaken[triemax] = false;
        trietrl[triemax] = static_cast<uint32_t>(triemax + 1);
        trietro[triemax] = static_cast<uint32_t>(triemax - 1);
      } while (triemax != h + 256);
    }
    if (trietaken[h]) continue;
    int q = trier[p];
    while (q > 0 && trietrl[h + triec[q]] != 0) q = trier[q];
    if (q == 0) break;
  }
  trietaken[h] = true;
  triehash[p] = static_cast<uint32_t>(h);
  // Take the family's positions out of the free list.
  for (int q = p; q != 0; q = trier[q]) {
    z = h + triec[q];
    int l = trietro[z];
    const int r = trietrl[z];
    trietro[r] = static_cast<uint32_t>(l);
    trietrl[l] = static_cast<uint32_t>(r);
    trietrl[z] = 0;
    if (l < 256) {
      const int ll = z < 256 ? z : 256;
      do triemin[l++] = r; while (l != ll);
    }
  }
}

void triepack(int p) {
  for (; p != 0; p = trier[p]) {
    const int q = triel[p];
    // Merging lets several parents share a family; a nonzero base shows that it is placed already,
    // along with its descendants.
    if (q > 0 && triehash[q] == 0) {
      firstfit(q);
      triepack(q);
    }
  }
}

void triefix(int p) {
  const int z = triehash[p];
  for (; p != 0; p = trier[p]) {
    const int q = triel[p];
    const int c = triec[p];
    // For a childless node q is 0, and triehash[0] stays 0, the mark for no family.
    trietrl[z + c] = triehash[q];
    trietrc[z + c] = static_cast<uint8_t>(c);
    trietro[z + c] = trieo[p];
    if (q > 0) triefix(q);
  }
}

void inittrie() {
  // Sort the operations by language, in place, following the cycles of the permutation.
  setopstarts();
  for (int k = 1; k <= trieopptr; ++k) ophashtable(k) = opstart[trieoplang[k]] + trieopval[k];
  for (int j = 1; j <= trieopptr; ++j) {
    while (ophashtable(j) > j) {
      const int k = ophashtable(j);
      std::swap(hyfdistance[k], hyfdistance[j]);
      std::swap(hyfnum[k], hyfnum[j]);
      std::swap(hyfnext[k], hyfnext[j]);
      ophashtable(j) = ophashtable(k);
      ophashtable(k) = k;
    }
  }
  // Merge identical subtries of both trees.
  triehashtop = static_cast<int>(std::min<long>(triesize, 2L * trieptr + 256));
  std::fill(triehash, triehash + triehashtop + 1, 0);
  trier[0] = static_cast<uint32_t>(compresstrie(trier[0]));
  triel[0] = static_cast<uint32_t>(compresstrie(triel[0]));
  // Place every family: the pattern tree first, so that its languages get base 1.
  std::fill(triehash, triehash + trieptr + 1, 0);
  for (int c = 0; c <= 255; ++c) triemin[c] = c + 1;
  trietrl[0] = 1;
  triemax = 0;
  if (triel[0] != 0) {
    firstfit(triel[0]);
    triepack(triel[0]);
  }
  if (trier[0] != 0) {
    if (triel[0] == 0)
      for (int c = 0; c <= 255; ++c) triemin[c] = c + 2;
    firstfit(trier[0]);
    triepack(trier[0]);
    hyphstart = triehash[trier[0]];
  }
  // Write the packed arrays and clear every position left free.
  if (triemax == 0) {
    for (int r = 0; r <= 256; ++r) trietrl[r] = trietro[r] = trietrc[r] = 0;
    triemax = 256;
  } else {
    if (trier[0] != 0) triefix(trier[0]);
    if (triel[0] != 0) triefix(triel[0]);
    int r = 0;
    do {
      const int s = trietrl[r];
      trietrl[r] = trietro[r] = trietrc[r] = 0;
      r = s;
    } while (r <= triemax);
  }
  trietrc[0] = '?';
  trienotready = false;
}

}  // namespace xryl
