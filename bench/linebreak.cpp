// The line breaker alone: paragraphs of 80 to 200 words of digits of the xrtext fixture
// font (5pt each) with interword glue, broken into lines of 345pt; 1,000 and 10,000
// paragraphs, so that the two rates show whether the cost grows linearly. Building and
// freeing the paragraphs is left out of the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/fonts.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/linebreak.h"
#include "typeset/pack.h"
#include "control/nest.h"

using namespace xryl;

namespace {

std::vector<memory_word> words;
std::vector<memory_word> table;
std::vector<unsigned char> pool;
std::vector<pool_pointer> starts;
std::vector<two_halves> slots;
pointer space = null;
int textfont = null_font;
uint32_t seed = 12345;

uint32_t nextrandom() {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

str_number makestr(const std::string& t) {
  for (char c : t) append_char(static_cast<unsigned char>(c));
  return makestring();
}

// The pool, the font arrays and the text font, loaded from the build's runtime tree.
void loadfont() {
  pool.assign(200000, 0);
  starts.assign(20000, 0);
  strpool = pool.data();
  strstart = starts.data();
  poolsize = static_cast<int>(pool.size()) - 1;
  maxstrings = static_cast<int>(starts.size()) - 1;
  loadpooltable();
  for (int k = 0; k < 256; ++k) {
    xord[k] = xchr[k] = static_cast<unsigned char>(k);
    isprintable[k] = k >= 32 && k < 127;
  }
  slots.assign(undefined_control_sequence + 2, two_halves{});
  hash = slots.data();
  termout = stderr;
  selector = sel_terminal;
  fontmemsize = 20000;
  fontmax = 50;
  if (fontinfo == nullptr) allocfontarrays();  // each benchmark starts here; allocate once
  initnullfont();
  subrylenabledp = false;
  textfont = readfontinfo(single_base + 'f', makestr("xrtext"), makestr(XRYL_SHARE_DIR "/fonts/"), -1000);
  if (textfont == null_font) {
    std::fprintf(stderr, "bench_linebreak: cannot load xrtext from %s\n", XRYL_SHARE_DIR);
    std::exit(1);
  }
}

// Memory, parameters and an outer vertical list as a document would have them.
void setup() {
  words.assign((1 << 20) + 1, memory_word{});
  mem = words.data();
  memmin = 0;
  memtop = memmax = 1 << 20;
  init_memory_ini();
  table.assign(eqtb_fixed_top + 1, memory_word{});
  eqtb = table.data();
  loadfont();
  int_par(hbox_badness_limit) = 10000;  // the lines' own reports are not measured
  dimen_par(hbox_overfull_tolerance) = max_dimen;
  for (int n = 0; n < glue_pars; ++n) glue_par(n) = zero_glue_spec;
  glue_par(last_line_fill_glue) = fil_glue_spec;
  for (int loc = par_shape_loc; loc <= display_widow_penalties_loc; ++loc) equiv(loc) = null;
  int_par(first_pass_tolerance) = 100;
  int_par(second_pass_tolerance) = 200;
  int_par(per_line_penalty) = 10;
  int_par(hyphen_break_penalty) = 50;
  int_par(club_line_penalty) = 150;
  int_par(widow_line_penalty) = 150;
  int_par(hanging_after_lines) = 1;
  int_par(incompatible_fitness_demerits) = 10000;
  int_par(consecutive_hyphen_demerits) = 10000;
  int_par(last_line_hyphen_demerits) = 5000;
  dimen_par(line_width) = 345 * 65536;
  dimen_par(final_pass_stretch) = 0;
  space = newspec(zero_glue_spec);
  width(space) = 218453;   // 3.33pt
  stretch(space) = 109226; // 1.67pt
  shrink(space) = 72817;   // 1.11pt
  nestsize = 40;
  allocnest();
  nestptr = 0;
  curlist = {vertical_mode, contribution_head(), contribution_head(), null, 0, 0, {}};
  tail() = contribution_head();
  link(contribution_head()) = null;
}

// A paragraph of 80 to 200 words of 2 to 9 digits, an indent box first.
void buildparagraph() {
  pushnest();
  curlist.mode = horizontal_mode;
  const pointer indent = newnullbox();
  width(indent) = 15 * 65536;
  link(tail()) = indent;
  tail() = indent;
  const int n = 80 + static_cast<int>(nextrandom() % 121);
  for (int w = 0; w < n; ++w) {
    if (w > 0) {
      const pointer g = newglue(space);
      link(tail()) = g;
      tail() = g;
    }
    const int len = 2 + static_cast<int>(nextrandom() % 8);
    for (int k = 0; k < len; ++k) {
      const pointer p = getavail();
      font(p) = static_cast<quarterword>(textfont);
      character(p) = static_cast<quarterword>('0' + nextrandom() % 10);
      link(tail()) = p;
      tail() = p;
    }
  }
}

void BreakParagraphs(benchmark::State& state) {
  setup();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int k = 0; k < count; ++k) {
      state.PauseTiming();
      buildparagraph();
      state.ResumeTiming();
      linebreak(false);
      state.PauseTiming();
      flushnodelist(link(contribution_head()));
      link(contribution_head()) = null;
      tail() = contribution_head();
      prev_depth() = depth_ignored;
      curlist.prev_graf = 0;
      state.ResumeTiming();
    }
  }
  state.counters["paragraphs_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BreakParagraphs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
