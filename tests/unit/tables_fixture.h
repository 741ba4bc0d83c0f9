// Shared set-up of the table tests: a pool holding the single characters and the table's
// strings, a small mem, the line buffer, and eqtb and the hash sized for a given hash_extra.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "files/fonts.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/primitives.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace tables_test {

using namespace xryl;

struct TablesFixture : ::testing::Test {
  std::vector<unsigned char> pool, buf, levels;
  std::vector<pool_pointer> starts;
  std::vector<memory_word> memory, table;
  std::vector<two_halves> slots;

  // Allocates everything for the given hash_extra and runs init_eqtb_ini.
  void start(int extra) {
    freshstate::fresh_run_state();
    pool.assign(400000, 0);
    starts.assign(30000, 0);
    strpool = pool.data();
    strstart = starts.data();
    poolsize = static_cast<int>(pool.size()) - 1;
    maxstrings = static_cast<int>(starts.size()) - 2;
    loadpooltable();
    memtop = 999;
    memory.assign(memtop + 1, memory_word{});
    mem = memory.data();
    glue_ref_count(zero_glue_spec) = null + 1;  // the fixed specification's own reference
    bufsize = 500;
    buf.assign(bufsize + 1, 0);
    buffer = buf.data();
    first = 0;
    hashextra = extra;
    eqtbtop = eqtb_fixed_top + extra;
    hashtop = extra == 0 ? undefined_control_sequence : eqtbtop;
    table.assign(eqtbtop + 1, memory_word{});
    slots.assign(hashtop + 2, two_halves{});
    levels.assign(eqtbtop + 1, 0);
    eqtb = table.data();
    hash = slots.data();
    int_region_levels = levels.data();
    for (int k = 0; k < 256; ++k) {
      xchr[k] = static_cast<unsigned char>(k);
      isprintable[k] = k >= 32 && k < 127;
    }
    selector = sel_new_string;
    subrylp = false;
    subrylenabledp = false;
    init_eqtb_ini();
    static bool fonts_ready = false;  // the font arrays, once; font 0 named for displays
    if (!fonts_ready) allocfontarrays();
    fonts_ready = true;
    initnullfont();
  }

  // The location of a name, looked up without creating it.
  int find(const std::string& name) {
    put(name);
    nonewcontrolsequence = true;
    return idlookup(first, static_cast<int>(name.size()));
  }
  // Places a name in the buffer at first.
  void put(const std::string& name) {
    for (size_t k = 0; k < name.size(); ++k) buffer[first + k] = static_cast<unsigned char>(name[k]);
  }
  // Looks a name up, creating it.
  int make(const std::string& name) {
    put(name);
    nonewcontrolsequence = false;
    const int p = idlookup(first, static_cast<int>(name.size()));
    nonewcontrolsequence = true;
    return p;
  }
  std::string str(str_number s) {
    return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), length(s));
  }
  // What printing f() appends to the pool (selector sel_new_string); the bytes are removed.
  template <class F>
  std::string printed(F f) {
    const pool_pointer start = poolptr;
    f();
    std::string s(reinterpret_cast<const char*>(strpool + start), poolptr - start);
    poolptr = start;
    return s;
  }
};

}  // namespace tables_test
