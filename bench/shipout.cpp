// Shipping out: 10,000 pages of 50 lines of 60 characters each of the xrtext fixture font,
// written to a scratch page file; reports pages per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "files/filenames.h"
#include "files/fonts.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "output/dvi.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pack.h"

using namespace xryl;

static void BM_ShipOut(benchmark::State& state) {
  static std::vector<unsigned char> pool(200000);
  static std::vector<pool_pointer> starts(20000);
  strpool = pool.data();
  strstart = starts.data();
  poolsize = static_cast<int>(pool.size()) - 1;
  maxstrings = static_cast<int>(starts.size()) - 1;
  // The characters gather at the end of the pool until makestring closes them into a string and
  // returns its number.
  auto makestr = [](const std::string& t) {
    for (char c : t) append_char(static_cast<unsigned char>(c));
    return makestring();
  };
  loadpooltable();
  for (int k = 0; k < 256; ++k) {
    xord[k] = xchr[k] = static_cast<unsigned char>(k);
    isprintable[k] = k >= 32 && k < 127;
  }
  static std::vector<two_halves> slots(undefined_control_sequence + 2);
  hash = slots.data();
  // Unlike the static pool, these two vectors end with the function, and mem and eqtb are valid no
  // longer than that.
  std::vector<memory_word> words(400001);
  std::vector<memory_word> table(eqtb_fixed_top + 1);
  mem = words.data();
  eqtb = table.data();
  memtop = memmax = 400000;
  memmin = 0;
  init_memory_ini();
  // With both limits at 10000, the highest badness, packing does not spend time reporting loose
  // boxes.
  int_par(hbox_badness_limit) = 10000;
  int_par(vbox_badness_limit) = 10000;
  int_par(magnification) = 1000;
  static char comment[] = "bench";
  outputcomment = comment;
  FILE* sink = std::fopen("/dev/null", "w");
  termout = sink;
  selector = sel_terminal;
  fontmemsize = 20000;
  fontmax = 50;
  allocfontarrays();
  initnullfont();
  const int f =
      readfontinfo(single_base + 'f', makestr("xrtext"), makestr(XRYL_SHARE_DIR "/fonts/"), -1000);
  if (f == null_font) {
    std::fprintf(stderr, "bench_shipout: cannot load xrtext from %s\n", XRYL_SHARE_DIR);
    std::exit(1);
  }
  jobname = makestr("shipbench");
  char tmpl[] = "/tmp/shipbench-XXXXXX";
  // Working in a fresh directory keeps files created under relative names out of the caller's.
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return;
  dvibufsize = 16384;
  int pages = 0;
  for (auto _ : state) {
    initdvi();
    allocfontused();
    for (int page = 0; page < 10000; ++page) {
      pointer head = null, last = null;
      for (int l = 0; l < 50; ++l) {
        pointer chars = null, ct = null;
        for (int c = 0; c < 60; ++c) {
          pointer p = getavail();
          font(p) = quarterword(f);
          character(p) = quarterword(c % 7 == 6 ? 'e' : 'a' + (c * 7 + l) % 26);
          if (ct == null) chars = p; else link(ct) = p;
          ct = p;
        }
        pointer line = hpack(chars, 0, additional);
        // The comma keeps both links under the else: a kern goes after the previous line and the
        // new line after the kern. The first line has none, so 50 lines get 49 kerns.
        if (last == null) head = line; else link(last) = newkern(5 * 65536), link(link(last)) = line;
        last = line;
      }
      // A page uses 3,000 character nodes and mem has 400,001 words, so 10,000 pages fit only if
      // shipout gives the nodes back.
      shipout(vpack(head, 0, additional));
      ++pages;
    }
    finishpagefile();
  }
  // The counter holds the pages of all iterations, and kIsRate divides it by the measured time.
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  std::fclose(sink);
}
BENCHMARK(BM_ShipOut)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
