// Shipping out: 10,000 pages of 50 lines of 60 characters each, written to a scratch page
// file; reports pages per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>
#include "frame/run.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "output/dvi.h"
#include "output/seam_dvi.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pack.h"
#include "typeset/seam_packaging.h"

using namespace xryl;

static void BM_ShipOut(benchmark::State& state) {
  static unsigned char pool[4096];
  static pool_pointer starts[600];
  strpool = pool;
  strstart = starts;
  poolsize = sizeof pool - 1;
  maxstrings = 599;
  poolptr = strptr = 0;
  strstart[0] = 0;
  for (int k = 0; k < 260; ++k) {
    append_char(k & 0xFF);
    makestring();
  }
  std::vector<memory_word> words(400001);
  std::vector<memory_word> table(eqtb_fixed_top + 1);
  mem = words.data();
  eqtb = table.data();
  memtop = memmax = 400000;
  memmin = 0;
  init_memory_ini();
  int_par(hbox_badness_limit) = 10000;
  int_par(vbox_badness_limit) = 10000;
  int_par(magnification) = 1000;
  static char comment[] = "bench";
  outputcomment = comment;
  FILE* sink = std::fopen("/dev/null", "w");
  termout = sink;
  selector = sel_terminal;
  for (int c = 'a'; c <= 'z'; ++c) seam_set_char(1, c, 5 * 65536, 7 * 65536, 65536);
  seam_set_font(1, 0, 10 * 65536, 10 * 65536, 'x', 0);
  char tmpl[] = "/tmp/shipbench-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return;
  dvibufsize = 16384;
  int pages = 0;
  for (auto _ : state) {
    initdvi();
    for (int page = 0; page < 10000; ++page) {
      pointer head = null, last = null;
      for (int l = 0; l < 50; ++l) {
        pointer chars = null, ct = null;
        for (int c = 0; c < 60; ++c) {
          pointer p = getavail();
          font(p) = 1;
          character(p) = quarterword(c % 7 == 6 ? 'e' : 'a' + (c * 7 + l) % 26);
          if (ct == null) chars = p; else link(ct) = p;
          ct = p;
        }
        pointer line = hpack(chars, 0, additional);
        if (last == null) head = line; else link(last) = newkern(5 * 65536), link(link(last)) = line;
        last = line;
      }
      shipout(vpack(head, 0, additional));
      ++pages;
    }
    finishpagefile();
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  std::fclose(sink);
}
BENCHMARK(BM_ShipOut)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
