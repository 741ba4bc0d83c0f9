// The configured sizes: reading them through the host's bound variables, the clamps, and
// the consistency checks of the start-up sequence.
#include "frame/sizes.h"
#include "input/expand.h"
#include "frame/host.h"
#include "memory/eqtb.h"
#include "memory/word.h"
#include "strings/print.h"
#include "typeset/trie.h"

namespace xryl {

// Fills the engine's size settings from the host's configuration, forces most of them into fixed
// ranges, and then tests how they fit together. readsizes overwrites the globals below and derives
// memtop, memmin and memmax from mainmemory; consistencycheck reads the same globals and changes
// only bad. The reading must come first: with memtop still 0 the checks would end with 7.
// allocatearrays takes its array lengths from these values, so changing one after allocation would
// leave it out of step with its array.
int mainmemory = 250000, extramemtop = 0, extramembot = 0, poolsize = 200000,
    stringvacancies = 75000, poolfree = 5000, maxstrings = 15000, stringsfree = 100,
    fontmemsize = 100000, fontmax = 500, triesize = 1000000, hyphsize = 659, bufsize = 3000,
    nestsize = 50, maxinopen = 15, paramsize = 60, savesize = 4000, stacksize = 300,
    dvibufsize = 16384, errorline = 79, halferrorline = 50, hashextra = 0;

int memtop = 0, memmin = 0, memmax = 0;
int bad = 0;

namespace {

// Limits v to lo .. hi, both ends allowed. The upper bound is applied last, so it would win if hi
// were ever below lo.
void clamp(int& v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
}

}  // namespace

void readsizes(bool ini) {
  setupboundvariable(&mainmemory, "main_memory", 250000);
  setupboundvariable(&extramemtop, "extra_mem_top", 0);
  setupboundvariable(&extramembot, "extra_mem_bot", 0);
  setupboundvariable(&poolsize, "pool_size", 200000);
  setupboundvariable(&stringvacancies, "string_vacancies", 75000);
  setupboundvariable(&poolfree, "pool_free", 5000);
  setupboundvariable(&maxstrings, "max_strings", 15000);
  setupboundvariable(&stringsfree, "strings_free", 100);
  setupboundvariable(&fontmemsize, "font_mem_size", 100000);
  setupboundvariable(&fontmax, "font_max", 500);
  setupboundvariable(&triesize, "trie_size", 1000000);
  setupboundvariable(&trieopsize, "trie_op_size", 35111);
  setupboundvariable(&trieoplangsize, "trie_op_lang_size", 65535);
  setupboundvariable(&hyphsize, "hyph_size", 659);
  setupboundvariable(&bufsize, "buf_size", 3000);
  setupboundvariable(&nestsize, "nest_size", 50);
  setupboundvariable(&maxinopen, "max_in_open", 15);
  setupboundvariable(&paramsize, "param_size", 60);
  setupboundvariable(&savesize, "save_size", 4000);
  setupboundvariable(&stacksize, "stack_size", 300);
  setupboundvariable(&dvibufsize, "dvi_buf_size", 16384);
  setupboundvariable(&errorline, "error_line", 79);
  setupboundvariable(&halferrorline, "half_error_line", 50);
  setupboundvariable(&maxprintline, "max_print_line", 79);
  setupboundvariable(&hashextra, "hash_extra", 0);
  setupboundvariable(&expanddepth, "expand_depth", expand_depth_default);

  clamp(mainmemory, 2999, 8000000);
  // Nested expansions recurse on the machine stack: the top keeps them well inside it.
  clamp(expanddepth, 100, 6000);
  clamp(extramemtop, 0, 8000000);
  clamp(extramembot, 0, 8000000);
  // Follows the two clamps, so a configured extra size has no effect in an initialising run.
  if (ini) extramemtop = extramembot = 0;
  clamp(poolsize, 32000, 10000000);
  clamp(stringvacancies, 8000, 9977000);
  clamp(poolfree, 1000, 10000000);
  clamp(maxstrings, 3000, 65535);
  clamp(stringsfree, 100, 65535);
  clamp(fontmemsize, 20000, 1000000);
  clamp(fontmax, 50, 2000);
  // Trie positions and operation numbers are 32-bit; the tops keep the start-up allocation
  // of the linked trie (27 bytes an entry) and of the operations within reason.
  clamp(triesize, 8000, 16000000);
  clamp(trieopsize, 1501, 4000000);
  // The upper bound is the trieopsize just clamped, so this line must stay below that one. With
  // trieopsize configured as 2000, the default 65535 becomes 2000.
  clamp(trieoplangsize, 1501, trieopsize);
  clamp(hyphsize, 610, 65535);
  clamp(bufsize, 500, 300000);
  clamp(nestsize, 40, 4000);
  clamp(maxinopen, 6, 127);
  clamp(paramsize, 60, 6000);
  clamp(savesize, 600, 40000);
  clamp(stacksize, 200, 30000);
  clamp(dvibufsize, 800, 65536);
  // Only the top is limited here. A small errorline, like any value of halferrorline or
  // maxprintline, passes through unchanged and is left to consistencycheck.
  if (errorline > 255) errorline = 255;
  clamp(hashextra, 0, 65535);

  // The extra sizes take no part: mem runs from 0 to mainmemory inclusive, which is why
  // allocatearrays asks for memtop + 1 words.
  memtop = mainmemory;
  memmin = 0;
  memmax = memtop;
}

// Every test runs even after a failure, and a later one overwrites bad. A halferrorline of 20
// together with a dvibufsize of 1001 sets 1, then 3, and returns 3.
int consistencycheck() {
  bad = 0;
  // With errorline at 79, halferrorline may be 30 to 64.
  if (halferrorline < 30 || halferrorline > errorline - 15) bad = 1;
  if (maxprintline < 60) bad = 2;
  if (dvibufsize % 8 != 0) bad = 3;
  if (memtop < 1100) bad = 4;
  if (maxinopen > 127) bad = 6;
  if (memtop < 267) bad = 7;
  if (memmin != 0 || memmax != memtop) bad = 10;
  if (memmin > 0 || memmax < memtop) bad = 10;
  if (memmin < min_halfword || memmax >= max_halfword || -static_cast<long>(memmin) > 268435456L)
    bad = 14;
  if (fontmax > 2000) bad = 16;
  if (savesize > max_halfword || maxstrings > max_halfword) bad = 17;
  if (bufsize > max_halfword) bad = 18;
  // A control sequence token is cs_token_flag plus a location, and hashextra raises the highest
  // location, so the largest such token must still fit in a halfword.
  if (static_cast<long>(cs_token_flag) + eqtb_fixed_top + hashextra > max_halfword) bad = 21;
  if (static_cast<long>(memtop) - memmin > 536870910L) bad = 41;
  return bad;
}

}  // namespace xryl
