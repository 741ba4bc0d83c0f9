// The pattern trie: loading patterns into the linked trie, the shared operations, and
// packing both trees into the arrays the hyphenator reads.
// Relies on the equivalents (lowercase codes), the scanners, token lists and errors.
#include "typeset/trie.h"

#include <cstring>
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "typeset/hyphenate.h"

namespace xryl {

// Until a trie is allocated the packed arrays are an empty trie of 257 positions, so that a
// lookup never meets a missing array: every language lookup fails.
static uint16_t emptytrl[257], emptytro[257];
static uint8_t emptytrc[257] = {'?'};
uint16_t* trietrl = emptytrl;
uint8_t* trietrc = emptytrc;
uint16_t* trietro = emptytro;
int triemax = 256;
int hyphstart = 0;
int hyphindex = 0;

uint8_t hyfdistance[trie_op_size + 1];
uint8_t hyfnum[trie_op_size + 1];
uint16_t hyfnext[trie_op_size + 1];
uint8_t trieoplang[trie_op_size + 1];
uint16_t trieopval[trie_op_size + 1];
uint16_t trieused[256];
int trieopptr = 0;
int maxopused = 0;
int opstart[256];
int ophashstore[2 * trie_op_size + 1];

uint8_t* triec = nullptr;
uint16_t* trieo = nullptr;
uint16_t* triel = nullptr;
uint16_t* trier = nullptr;
uint16_t* triehash = nullptr;
bool* trietaken = nullptr;
int trieptr = 0;
int triemin[256];
bool trienotready = false;

void allocpackedtrie(int n) {
  trietrl = new uint16_t[n]();
  trietrc = new uint8_t[n]();
  trietro = new uint16_t[n]();
}

void alloctrie() {
  allocpackedtrie(triesize + 1);
  triec = new uint8_t[triesize + 1]();
  trieo = new uint16_t[triesize + 1]();
  triel = new uint16_t[triesize + 1]();
  trier = new uint16_t[triesize + 1]();
  triehash = new uint16_t[triesize + 1]();
  trietaken = new bool[triesize + 1]();
}

void init_trie_ini() {
  std::memset(ophashstore, 0, sizeof ophashstore);
  std::memset(trieused, 0, sizeof trieused);
  maxopused = 0;
  trieopptr = 0;
  trienotready = true;
}

void emptytrie() {
  triel[0] = 0;
  triec[0] = 0;
  trier[0] = 0;
  trieptr = 0;
  hyphstart = 0;
}

void setopstarts() {
  opstart[0] = 0;
  for (int j = 1; j <= 255; ++j) opstart[j] = opstart[j - 1] + trieused[j - 1];
}

void sethyphindex() {
  hyphindex = trietrc[hyphstart + curlang] == curlang ? trietrl[hyphstart + curlang] : 0;
}

uint16_t hyphcode(int c) {
  if (hyphindex == 0) return static_cast<uint16_t>(lc_code(c));
  return trietrc[hyphindex + c] == c ? trietro[hyphindex + c] : 0;
}

void inittrie() {  // packing lands next: for now every language lookup fails
  for (int r = 0; r <= 256; ++r) trietrl[r] = trietro[r] = trietrc[r] = 0;
  triemax = 256;
  trietrc[0] = '?';
  trienotready = false;
}

}  // namespace xryl
