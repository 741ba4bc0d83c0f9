// Test set-up shared by the memory and node tests: a pool holding the table's strings
// (so that overflow and internal-error messages print), a small equivalents table, and
// a freshly initialised mem of a chosen size.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace memtest {

using namespace xryl;

// A fresh memory of words 0 .. top in the initialising variant's layout, with every
// glue parameter pointing at the zero specification.
struct MemFixture : ::testing::Test {
  std::vector<memory_word> words;
  std::vector<memory_word> table;
  std::vector<two_halves> names;  // the hash, empty: displays find no font identifiers

  void start(int top, int below = 0, int above = 0) {
    freshstate::fresh_run_state();
    freshstate::fresh_pool();
    table.assign(eqtb_fixed_top + 1, memory_word{});
    eqtb = table.data();
    names.assign(undefined_control_sequence + 2, two_halves{});
    hash = names.data();
    words.assign(static_cast<size_t>(below + top + above + 1), memory_word{});
    mem = words.data() + below;
    memtop = top;
    memmin = 0;
    memmax = top;
    init_memory_ini();
    for (int n = 0; n < glue_pars; ++n) glue_par(n) = zero_glue_spec;
    if (below > 0 || above > 0) {  // as a format load would leave it
      memmin = -below;
      memmax = top + above;
      init_extra_memory();
    }
  }
  void SetUp() override { start(5000); }
  void TearDown() override { mem = nullptr; }
};

// Sends the terminal to standard error, where death tests look for the message, as in a
// run that has had no error yet (an internal error then names its cause). The job name is
// set, so the fatal end opens no transcript in the test's folder.
inline void terminal_to_stderr() {
  termout = stderr;
  jobname = s_empty;
  selector = sel_terminal;
  history = run_clean;
  interaction = scrollmode;
}

}  // namespace memtest
