// Shared set-up of the scanner and token-list tests: the pool with the table's strings, a
// fresh mem and equivalents table, the terminal captured in a file, and a few named
// control sequences; input is fed as tokens written like source text.
#pragma once
#include <gtest/gtest.h>
#include <cctype>
#include <map>
#include <string>
#include <vector>
#include "input/scanning.h"
#include "input/seam_scanning.h"
#include "input/toklists.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "engine_state.h"
#include "memory_fixture.h"
#include "strings/error.h"
#include "strings/print.h"

namespace scantest {

using namespace xryl;

struct ScanFixture : ::testing::Test {
  std::vector<memory_word> words, table;
  std::vector<two_halves> slots;
  std::vector<unsigned char> levels;
  std::map<std::string, int> names;
  int nextloc = hash_base + 1;

  void SetUp() override {
    memtest::start_pool();
    memtop = 30000;
    memmin = 0;
    memmax = memtop;
    words.assign(memtop + 1, memory_word{});
    mem = words.data();
    init_memory_ini();
    eqtbtop = eqtb_fixed_top;
    hashtop = undefined_control_sequence;
    table.assign(eqtbtop + 1, memory_word{});
    slots.assign(hashtop + 2, two_halves{});
    levels.assign(eqtbtop + 1, 0);
    eqtb = table.data();
    hash = slots.data();
    int_region_levels = levels.data();
    init_eqtb_ini();
    int_par(escape_character) = '\\';
    int_par(magnification) = 1000;
    int_par(end_of_line_character) = '\r';
    magset = 0;
    termout = std::tmpfile();
    selector = sel_terminal;
    logopened = false;
    interaction = scrollmode;
    history = run_clean;
    errorcount = helpptr = 0;
    seam_scanning_reset();
  }
  void TearDown() override {
    std::fclose(termout);
    termout = stdout;
  }
  // A control sequence with the given meaning (entered once, then redefined).
  int define(const std::string& name, int cmd, halfword chr) {
    auto it = names.find(name);
    int loc;
    if (it == names.end()) {
      loc = nextloc++;
      names[name] = loc;
      for (char c : name) append_char(static_cast<unsigned char>(c));
      text(loc) = makestring();
    } else {
      loc = it->second;
    }
    eq_type(loc) = static_cast<quarterword>(cmd);
    equiv(loc) = chr;
    return loc;
  }
  // Tokens of a source text: \name for a defined control sequence, braces, #, spaces,
  // letters and other characters with their usual categories.
  std::vector<halfword> tokens(const std::string& s) {
    std::vector<halfword> t;
    for (size_t k = 0; k < s.size(); ++k) {
      const unsigned char c = s[k];
      if (c == '\\') {
        size_t j = k + 1;
        while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
        t.push_back(cs_token_flag + names.at(s.substr(k + 1, j - k - 1)));
        k = j;
        if (k < s.size() && s[k] == ' ') continue;  // a space after a name is skipped
        --k;
      } else if (c == '{') t.push_back(256 + c);
      else if (c == '}') t.push_back(512 + c);
      else if (c == '#') t.push_back(6 * 256 + c);
      else if (c == ' ') t.push_back(space_token);
      else if (std::isalpha(c)) t.push_back(11 * 256 + c);
      else t.push_back(12 * 256 + c);
    }
    return t;
  }
  void feed(const std::string& s) {
    auto t = tokens(s);
    seam_scanning_feed(t.data(), static_cast<int>(t.size()));
  }
  std::string terminal() { return enginestate::slurp(termout); }
  // The tokens of the list that starts at p, in order.
  static std::vector<halfword> listed(pointer p) {
    std::vector<halfword> v;
    for (; p != null; p = link(p)) v.push_back(info(p));
    return v;
  }
  // The tokens still waiting in the feed, read off (and so consumed).
  std::vector<halfword> rest() {
    std::vector<halfword> v;
    while (seam_scanning_left() > 0) {
      getnext();
      v.push_back(curcs == 0 ? curcmd * 256 + curchr : cs_token_flag + curcs);
    }
    return v;
  }
};

}  // namespace scantest
