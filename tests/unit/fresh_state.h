// The run-wide state every unit fixture starts from. The whole test binary may run in one
// process, so whatever one test leaves behind (a charset, a transcript counted as open, a
// page file with pages in it, a running output routine, a right-to-left direction, a
// raised history) must not reach the next: each fixture calls fresh_run_state() first
// and then sets what it needs.
#pragma once
#include <cstdio>
#include <cstring>
#include "files/filenames.h"
#include "files/transcript.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "memory/eqtb.h"
#include "output/dvi.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/bidi.h"

namespace xryl {
extern bool outputactive;  // the page builder's (its header clashes with some stand-ins)
}

namespace freshstate {

inline void fresh_run_state() {
  using namespace xryl;
  for (int k = 0; k < 256; ++k) {
    xord[k] = xchr[k] = static_cast<unsigned char>(k);
    isprintable[k] = k >= 32 && k < 127;
  }
  termout = stdout;
  logfile = nullptr;
  logopened = false;
  jobname = 0;
  selector = sel_terminal;
  termoffset = fileoffset = tally = 0;
  history = run_clean;
  interaction = errorstopmode;
  errorcount = helpptr = 0;
  useerrhelp = false;
  deletionsallowed = OKtointerrupt = true;
  interrupt = 0;
  Xrylmode = 0;
  iniversion = false;
  outputactive = false;
  curdir = left_to_right;
  LRptr = null;
  LRproblems = 0;
  // The page writer's buffer is sized when first made: make it again for the size now set.
  delete[] dvibuf;
  dvibuf = nullptr;
  initdvi();
}

// The single characters and the table's strings, in a pool of 200000 bytes and 20000
// strings shared by the fixtures.
inline void fresh_pool() {
  using namespace xryl;
  static unsigned char pool[200000];
  static pool_pointer starts[20000];
  strpool = pool;
  strstart = starts;
  poolsize = sizeof pool - 1;
  maxstrings = 19999;
  loadpooltable();
}

// An equivalents table of the fixed size, all zero.
inline void fresh_eqtb() {
  using namespace xryl;
  static memory_word table[eqtb_fixed_top + 1];
  std::memset(table, 0, sizeof table);
  eqtb = table;
}

// An empty input stack at small sizes (40 levels, 6 files, 60 parameters) over a line
// buffer of 1000 bytes.
inline void small_input_stack() {
  using namespace xryl;
  static unsigned char lines[1001];
  buffer = lines;
  bufsize = 1000;
  stacksize = 40;
  maxinopen = 6;
  paramsize = 60;
  initinputstack();
}

}  // namespace freshstate
