// Shared set-up of the expansion and conditional tests: the pool, a real initial memory,
// the equivalents with every primitive (extended mode included), the save stack, the
// input stack and the tokenizer reading a temporary source file, and the terminal output
// captured. Macros are stored as the definition command would store them.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "control/nest.h"
#include "files/fonts.h"
#include "output/dvi.h"
#include "typeset/pagebuilder.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace expand_test {

using namespace xryl;

inline std::string pooltext(str_number s) { return std::string(pool_texts[s - 256]); }

struct ExpandFixture : ::testing::Test {
  std::vector<unsigned char> pool, buf, levels;
  std::vector<pool_pointer> starts;
  std::vector<memory_word> memory, table, saves;
  std::vector<two_halves> slots;
  std::FILE* capture = nullptr;
  std::vector<std::FILE*> files;
  int endloc = 0;  // the sentinel that ends a reading of the output

  void SetUp() override {
    freshstate::fresh_run_state();
    pool.assign(400000, 0);
    starts.assign(30000, 0);
    strpool = pool.data();
    strstart = starts.data();
    poolsize = static_cast<int>(pool.size()) - 1;
    maxstrings = static_cast<int>(starts.size()) - 2;
    loadpooltable();
    initpoolptr = poolptr;
    initstrptr = strptr;

    memmin = 0;
    memtop = memmax = 40000;
    memory.assign(memtop + 1, memory_word{});
    mem = memory.data();
    init_memory_ini();

    bufsize = 2000;
    buf.assign(bufsize + 1, 0);
    buffer = buf.data();
    first = 0;
    hashextra = 0;
    eqtbtop = eqtb_fixed_top;
    hashtop = undefined_control_sequence;
    table.assign(eqtbtop + 1, memory_word{});
    slots.assign(hashtop + 2, two_halves{});
    levels.assign(eqtbtop + 1, 0);
    eqtb = table.data();
    hash = slots.data();
    int_region_levels = levels.data();
    for (int k = 0; k < 256; ++k) {
      xord[k] = xchr[k] = static_cast<unsigned char>(k);
      isprintable[k] = k >= 32 && k < 127;
    }
    subrylp = false;
    subrylenabledp = false;
    init_eqtb_ini();
    initprim();
    init_extended_primitives();
    for (int k = 'a'; k <= 'z'; ++k) cat_code(k) = cat_code(k - 'a' + 'A') = cmd_letter;
    cat_code('\\') = cmd_escape;
    cat_code('{') = cmd_left_brace;
    cat_code('}') = cmd_right_brace;
    cat_code('#') = cmd_mac_param;
    cat_code('~') = cmd_active_char;
    cat_code('%') = cmd_comment;
    cat_code(' ') = cmd_spacer;
    cat_code('\r') = cmd_car_ret;
    int_par(escape_character) = '\\';
    int_par(end_of_line_character) = '\r';
    int_par(newline_character) = -1;
    int_par(error_context_line_count) = 5;

    saves.assign(1000, memory_word{});
    savestack = saves.data();
    savesize = 999;
    init_savestack();
    initnest();  // the outer vertical mode
    init_sparse_ini();

    stacksize = 300;
    maxinopen = 40;
    paramsize = 60;
    errorline = 79;
    halferrorline = 50;
    maxprintline = 79;
    initinputstack();
    initexpand();
    initconditional();
    nonewcontrolsequence = true;

    interaction = scrollmode;
    history = run_clean;
    errorcount = 0;
    helpptr = 0;
    deletionsallowed = true;
    OKtointerrupt = true;
    interrupt = 0;
    capture = std::tmpfile();
    termout = capture;
    selector = sel_terminal;
    termoffset = fileoffset = tally = 0;

    endloc = make("ENDTEST");
    eq_type(endloc) = cmd_relax;
    equiv(endloc) = 9999;
  }

  void TearDown() override {
    termout = stdout;
    if (capture != nullptr) std::fclose(capture);
    capture = nullptr;
    for (std::FILE* f : files) std::fclose(f);
    files.clear();
  }

  // Everything printed on the terminal so far.
  std::string output() {
    std::fflush(capture);
    std::rewind(capture);
    std::string s;
    int c;
    while ((c = std::getc(capture)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }
  bool printed(const std::string& s) { return output().find(s) != std::string::npos; }

  // The location of a name, entered if new.
  int make(const std::string& name) {
    const int j = bufsize - 100;
    std::memcpy(buffer + j, name.data(), name.size());
    nonewcontrolsequence = false;
    const int p = idlookup(j, static_cast<int>(name.size()));
    nonewcontrolsequence = true;
    return p;
  }
  // The location of a name: multi-letter through the hash, one letter a single-character one.
  int loc(const std::string& name) {
    return name.size() == 1 ? single_base + static_cast<unsigned char>(name[0]) : make(name);
  }

  // The tokens of a stored text: \name is a control sequence, #n a parameter (match token
  // in a parameter text, reference in a body), ## one parameter character; everything else
  // a character of its current category.
  std::vector<halfword> toks(const std::string& s, bool body) {
    std::vector<halfword> v;
    for (size_t k = 0; k < s.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      if (c == '\\') {
        size_t e = k + 1;
        while (e < s.size() && std::isalpha(static_cast<unsigned char>(s[e]))) ++e;
        if (e == k + 1) ++e;
        v.push_back(cs_token_flag + loc(s.substr(k + 1, e - k - 1)));
        if (e > k + 2)
          while (e < s.size() && s[e] == ' ') ++e;  // spaces after a control word
        k = e - 1;
      } else if (c == '#' && k + 1 < s.size() && s[k + 1] == '#') {
        v.push_back(256 * cmd_mac_param + '#');
        ++k;
      } else if (c == '#' && k + 1 < s.size() && s[k + 1] == '{') {
        v.push_back(256 * cmd_left_brace + '{');  // the brace-extension form: a { delimiter
        ++k;
      } else if (c == '#') {
        v.push_back(body ? 256 * cmd_out_param + (s[k + 1] - '0') : match_token + '#');
        ++k;
      } else if (c == '~') {
        v.push_back(cs_token_flag + active_base + '~');
      } else {
        v.push_back(256 * cat_code(c) + c);
      }
    }
    return v;
  }

  // Stores a macro: reference count, protected marker, parameter text, end match, body.
  // Returns the list's head. A parameter text ending in #{ gets its brace again at the end
  // of the body, as the definition command does.
  pointer defmacro(const std::string& name, const std::string& params, const std::string& body,
                   int cmd = cmd_call, bool isprotected = false) {
    const pointer head = getavail();
    token_ref_count(head) = null;
    pointer tail = head;
    auto put = [&tail](halfword t) {
      const pointer q = getavail();
      info(q) = t;
      link(tail) = q;
      tail = q;
    };
    if (isprotected) put(protected_token);
    for (halfword t : toks(params, false)) put(t);
    put(end_match_token);
    for (halfword t : toks(body, true)) put(t);
    if (params.size() >= 2 && params.substr(params.size() - 2) == "#{")
      put(256 * cmd_left_brace + '{');
    const int p = name == "~" ? active_base + '~' : loc(name);
    eq_type(p) = static_cast<quarterword>(cmd);
    equiv(p) = head;
    return head;
  }

  // Opens text as a source file level, as the input command would.
  // What typesetting adds on top: the nest at the outer vertical list, the font arrays
  // (cleared) with the null font, and an empty page with no dead cycles.
  void typesetting_setup() {
    nestsize = 40;
    allocnest();
    initnest();
    if (fontinfo == nullptr || fontmemsize < 5000 || fontmax < 10) {
      fontmemsize = 20000;
      fontmax = 10;
      allocfontarrays();
    }
    std::memset(fontinfo, 0, sizeof(font_word) * (fontmemsize + 1));
    initnullfont();
    initpagebuilder();
    deadcycles = 0;
  }

  // A stored token list (reference count first) holding text, as a token-list register's
  // meaning is kept.
  pointer tokenlist(const std::string& text) {
    const pointer head = getavail();
    token_ref_count(head) = null;
    pointer t = head;
    for (halfword x : toks(text, true)) {
      link(t) = getavail();
      t = link(t);
      info(t) = x;
    }
    return head;
  }

  void openfile(const std::string& text, const char* fname = "t.ryl") {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    files.push_back(f);
    beginfilereading();
    for (const char* c = fname; *c != 0; ++c) append_char(static_cast<unsigned char>(*c));
    curinput.name = makestring();
    inputfile[curinput.index] = f;
    curinput.limit = curinput.start - 1;
    curinput.loc = curinput.start;
    line = 0;
  }

  // One delivered token in words: a character as itself, a control sequence as \name and
  // a space, a suppressed one as \name! and a space.
  std::string show() {
    if (curcs == 0) return std::string(1, static_cast<char>(curchr));
    std::string n;
    if (curcs >= hash_base && curcs < undefined_control_sequence) {
      const str_number s = text(curcs);
      n.assign(reinterpret_cast<const char*>(strpool + strstart[s]), length(s));
    } else if (curcs >= single_base && curcs < null_cs) {
      n = std::string(1, static_cast<char>(curcs - single_base));
    } else if (curcs < single_base) {
      n = "~";
    }
    const bool suppressed = curcmd == cmd_relax && curchr == no_expand_flag;
    return "\\" + n + (suppressed ? "! " : " ");
  }

  // Reads text through getxtoken up to the sentinel and shows what arrived.
  std::string expanded(const std::string& text) {
    openfile(text + "\\ENDTEST\n");
    std::string out;
    for (int k = 0; k < 10000; ++k) {
      getxtoken();
      if (curcs == endloc) break;
      out += show();
    }
    return out;
  }
};

}  // namespace expand_test
