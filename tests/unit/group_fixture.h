// Shared state for the save stack and sparse array tests: the pool with the table's
// strings, a small mem through the memory initialisation, an equivalents table whose
// meanings start undefined and whose glue starts at the zero specification, an empty
// save stack, and the terminal captured into a string.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/savestack.h"
#include "memory/word.h"
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "control/nest.h"
#include "strings/display.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl_test {

using namespace xryl;


struct GroupFixture : ::testing::Test {
  std::FILE* capture = nullptr;

  void SetUp() override {
    freshstate::fresh_run_state();
    freshstate::fresh_pool();

    static memory_word memory[40000];
    mem = memory;
    memmin = 0;
    memtop = memmax = 39999;
    init_memory_ini();

    static unsigned char levels[eqtb_fixed_top + 1];
    freshstate::fresh_eqtb();
    int_region_levels = levels;
    eqtbtop = eqtb_fixed_top;
    for (int p = 1; p <= undefined_control_sequence; ++p) {
      eq_type(p) = cmd_undefined_cs;
      eq_level(p) = level_zero;
      equiv(p) = null;
    }
    for (int p = glue_base; p < local_base; ++p) {
      eq_type(p) = cmd_glue_ref;
      eq_level(p) = level_one;
      equiv(p) = zero_glue_spec;
      add_glue_ref(zero_glue_spec);
    }
    for (int p = local_base; p < int_base; ++p) {
      eq_level(p) = level_one;
      equiv(p) = null;
    }
    std::memset(levels, level_one, sizeof levels);
    int_par(escape_character) = '\\';
    int_par(newline_character) = -1;

    static memory_word stack[1000];
    savestack = stack;
    savesize = 999;
    init_savestack();
    init_sparse_ini();

    freshstate::small_input_stack();
    first = last = 1;
    Xrylmode = 0;
    line = 0;
    inopen = 0;
    inputptr = 0;
    curinput = instaterecord{33, 0, 1, 1, 0, 0};
    grpstack[0] = 0;
    alignstate = 1000000;
    nestsize = 40;
    allocnest();
    nestptr = 0;
    curlist = liststaterecord{vertical_mode, null, null, null, 0, 0, {}};
    history = run_clean;
    helpptr = 0;
    errorcount = 0;
    interaction = scrollmode;

    capture = std::tmpfile();
    termout = capture;
    selector = sel_terminal;
    termoffset = fileoffset = tally = 0;
    maxprintline = 200;
  }

  void TearDown() override {
    if (capture) std::fclose(capture);
    termout = stdout;
  }

  // Everything printed since the last call.
  std::string output() {
    std::fflush(capture);
    std::rewind(capture);
    std::string s;
    int c;
    while ((c = std::getc(capture)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(capture);
    capture = std::tmpfile();
    termout = capture;
    termoffset = 0;
    return s;
  }

  // What f prints, for building expected lines from the displays of other subsystems.
  std::string rendered(const std::function<void()>& f) {
    const std::string before = output();
    f();
    std::string r = output();
    std::fputs(before.c_str(), capture);
    return r;
  }

  static std::string text(str_number s) { return std::string(pool_texts[s - 256]); }

  // A fresh glue specification of the given width, with one reference (the caller's).
  static pointer newglue(scaled w) {
    const pointer g = getnode(4);
    glue_ref_count(g) = null;
    type(g) = subtype(g) = 0;
    intval(g + 1) = w;
    intval(g + 2) = intval(g + 3) = 0;
    return g;
  }

  // A fresh one-token list with its reference-count node, one reference.
  static pointer newtokens(halfword t) {
    const pointer r = getavail();
    token_ref_count(r) = null;
    const pointer q = getavail();
    info(q) = t;
    link(r) = q;
    return r;
  }
};

}  // namespace xryl_test
