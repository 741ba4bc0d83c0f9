// Shared set-up of the scanner and token-list tests, over the real input stack and
// tokenizer: the input fixture's pool, tables and category codes, the save stack and
// register trees empty, the null font, and the text under test fed as a line of inserted text (or as a
// list of tokens) that the tokenizer reads next.
#pragma once
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include "engine_state.h"
#include "files/fonts.h"
#include "input/scanning.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "strings/display.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "frame/run.h"
#include "memory/cmdchr.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "memory/word.h"
#include "output/dvi.h"
#include "typeset/pack.h"
#include "control/nest.h"
#include "typeset/pagebuilder.h"
#include "input/toklists.h"
#include "input_fixture.h"
#include "memory/commands.h"
#include "memory/savestack.h"
#include "memory/sparse.h"

namespace scantest {

using namespace xryl;

struct ScanFixture : xryl_test::InputFixture {
  void SetUp() override {
    InputFixture::SetUp();
    static memory_word stack[1000];
    savestack = stack;
    savesize = 999;
    init_savestack();
    init_sparse_ini();
    static bool fonts_ready = false;  // the font arrays once; the null font every time
    fontmemsize = 20000;
    fontmax = 50;
    if (!fonts_ready) allocfontarrays();
    fonts_ready = true;
    initnullfont();
    for (int n = 1; n <= 7; ++n) font_param(null_font, n) = 0;
    int_par(magnification) = 1000;
    magset = 0;
    alignstate = 1000000;
    scannerstatus = ss_normal;
    initreadstreams();
    if (nestsize < 40) nestsize = 40;  // the outer vertical list, and room for nesting
    allocnest();
    initnest();
    define("relax", cmd_relax, relax_code);
    // Reading past the text under test reaches the terminal; these lines keep such a
    // mistake from ending the run, and its prompts show in the output.
    terminal(guard());
  }
  // Unless a test reads the terminal on purpose, reading it means a scan ran past its text.
  void TearDown() override {
    if (!reads_terminal) {
      EXPECT_EQ(std::ftell(termin), 0) << "a scan read past its text";
    }
    reads_terminal = false;
    InputFixture::TearDown();
  }
  bool reads_terminal = false;
  static std::string guard() {
    std::string s;
    for (int k = 0; k < 20; ++k) s += "\\relax\n";
    return s;
  }

  // Puts s in the buffer as a line of inserted text without an end-of-line character, so
  // that a case ends exactly where its text does (a scan that must look one token further
  // is given the terminator it needs); the tokenizer reads it before what was pending.
  void feed(const std::string& s) {
    beginfilereading();
    const int n = static_cast<int>(s.size());
    std::memcpy(buffer + curinput.start, s.data(), n);
    curinput.limit = curinput.start + n - 1;
    first = curinput.limit + 1;
    curinput.loc = curinput.start;
    curinput.state = st_mid_line;
  }
  // Pushes the tokens as a backed-up list, read before anything else.
  void feedtokens(const std::vector<halfword>& toks) { backlist(list(toks)); }

  // Tokens a source text gives in the usual categories: \name for a control sequence
  // (a space after a name skipped), braces, #, letters, other characters and spaces.
  std::vector<halfword> tokens(const std::string& s) {
    std::vector<halfword> t;
    for (size_t k = 0; k < s.size(); ++k) {
      const unsigned char c = s[k];
      if (c == '\\') {
        size_t j = k + 1;
        while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
        if (j == k + 1) ++j;  // a one-character name
        t.push_back(cs_token_flag + lookup(s.substr(k + 1, j - k - 1).c_str()));
        k = j;
        if (k < s.size() && s[k] == ' ') continue;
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

  std::string terminal_text() { return output(); }
  static std::string pooltext(str_number s) { return enginestate::pooltext(s); }
  bool shows(const std::string& s) { return output().find(s) != std::string::npos; }

  // The tokens of the list that starts at p, in order.
  static std::vector<halfword> listed(pointer p) {
    std::vector<halfword> v;
    for (; p != null; p = link(p)) v.push_back(info(p));
    return v;
  }

  // Whether fed input is still unread: finished token lists and inserted lines above the
  // terminal level are closed on the way, as the tokenizer would close them.
  bool left() {
    for (;;) {
      if (curinput.state == st_token_list) {
        if (curinput.loc != null) return true;
        endtokenlist();
      } else if (inputptr == 0) {
        return false;
      } else if (curinput.loc <= curinput.limit) {
        return true;
      } else {
        endfilereading();
      }
    }
  }
  // The tokens still unread, read off (and so consumed).
  std::vector<halfword> rest() {
    std::vector<halfword> v;
    while (left()) {
      gettoken();
      v.push_back(curtok);
    }
    return v;
  }
};

}  // namespace scantest
