// Shared set-up of the input stack and tokenizer tests: a pool with the table's strings,
// small mem, eqtb, hash and buffer, the initial category codes, source files and terminal
// lines fed through temporary files, and the terminal output captured.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "frame/host.h"
#include "frame/terminal.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "strings/display.h"
#include "memory/savestack.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "input/scanning.h"
#include "files/transcript.h"
#include "input/tokenizer.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/align.h"

namespace xryl_test {

using namespace xryl;

// One token as getnext delivers it.
struct Tok {
  // cs is 0 for a plain character; for a control sequence it is the eqtb location.
  int cmd, chr, cs;
  bool operator==(const Tok&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Tok& t) {
  return o << "(" << t.cmd << "," << t.chr << "," << t.cs << ")";
}
inline Tok ch(int cmd, int c) { return {cmd, c, 0}; }
inline Tok sp() { return {cmd_spacer, ' ', 0}; }

// The engine keeps its state in globals, so SetUp points them at small arrays and refills them
// before each test.
struct InputFixture : ::testing::Test {
  static constexpr int mem_words = 30000;
  std::FILE* capture = nullptr;

  void SetUp() override {
    freshstate::fresh_run_state();
    // Static, because mem, hash and buffer still point here after SetUp returns. The tests share
    // the arrays, so memory and names are zeroed again below.
    static memory_word memory[mem_words];
    static two_halves names[undefined_control_sequence + 2];
    static unsigned char levels[eqtb_fixed_top + 1];
    static unsigned char buf[601];
    freshstate::fresh_pool();
    initpoolptr = poolptr;
    initstrptr = strptr;

    std::memset(memory, 0, sizeof memory);
    mem = memory;
    memmin = 0;
    memtop = memmax = mem_words - 1;
    freshstate::fresh_eqtb();
    std::memset(names, 0, sizeof names);
    hash = names;
    hashtop = undefined_control_sequence;
    eqtbtop = eqtb_fixed_top;
    int_region_levels = levels;
    init_memory_ini();
    init_eqtb_ini();
    // Wipes the meanings of names; define gives them back one at a time.
    for (int p = active_base; p <= undefined_control_sequence; ++p) {
      eq_type(p) = cmd_undefined_cs;
      equiv(p) = null;
    }
    for (int p = token_base; p < box_base; ++p) equiv(p) = null;
    // Characters map to themselves. Code 13 lies outside 32..126 and so prints as ^^M, which the
    // context tests rely on.
    for (int k = 0; k < 256; ++k) {
      xord[k] = xchr[k] = static_cast<unsigned char>(k);
      isprintable[k] = k >= 32 && k < 127;
      cat_code(k) = cmd_other_char;
    }
    for (int k = 'a'; k <= 'z'; ++k) cat_code(k) = cat_code(k - 'a' + 'A') = cmd_letter;
    cat_code('\\') = cmd_relax;  // escape
    cat_code('{') = cmd_left_brace;
    cat_code('}') = cmd_right_brace;
    cat_code('$') = cmd_math_shift;
    cat_code('&') = cmd_tab_mark;
    cat_code('#') = cmd_mac_param;
    cat_code('^') = cmd_sup_mark;
    cat_code('_') = cmd_sub_mark;
    cat_code(0) = cmd_ignore;
    cat_code(' ') = cmd_spacer;
    cat_code('~') = cmd_active_char;
    cat_code('%') = cmd_comment;
    cat_code(127) = cmd_invalid_char;
    cat_code('\r') = cmd_car_ret;
    int_par(escape_character) = '\\';
    int_par(end_of_line_character) = '\r';
    // No character equals -1, so printed text is not split at a newline character until a test
    // sets one.
    int_par(newline_character) = -1;
    int_par(error_context_line_count) = 100;

    // Small limits that the overflow test reaches with a few pushes. buf has one byte more than
    // bufsize, so index 600 is still inside.
    bufsize = 600;
    buffer = buf;
    stacksize = 40;
    maxinopen = 6;
    paramsize = 20;
    errorline = 79;
    halferrorline = 50;
    maxprintline = 79;
    initinputstack();
    // idlookup enters no unknown name while this is set; define lifts it for its own call.
    nonewcontrolsequence = true;
    curalign = null;
    condptr = null;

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
    termin = std::tmpfile();

    // Comes last because define needs the hash, the buffer and bufsize. partoken must carry the
    // same location, as the token form of par.
    parloc = define("par", cmd_active_char, 256);
    partoken = cs_token_flag + parloc;
  }

  void TearDown() override {
    termout = stdout;
    if (capture != nullptr) std::fclose(capture);
    std::fclose(termin);
    termin = stdin;
  }

  // Starts a table case from a clean state.
  void fresh() {
    // Closes the temporary files before SetUp opens new ones. Node pointers and parameter settings
    // from before are lost, so a case makes its own after this call.
    TearDown();
    SetUp();
  }

  // Everything printed on the terminal so far.
  std::string output() {
    // Reading to the end leaves the position there, so later printing appends and a second call
    // returns the earlier text too.
    std::fflush(capture);
    std::rewind(capture);
    std::string s;
    int c;
    while ((c = std::getc(capture)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }

  // The location of a multi-letter name (entered if new), given a meaning.
  int define(const char* name, int cmd, halfword chr) {
    // Scratch space at 560..599, clear of the lines at the front of the buffer; a name may have at
    // most 40 characters.
    int j = bufsize - 40;
    int l = static_cast<int>(std::strlen(name));
    std::memcpy(buffer + j, name, l);
    bool saved = nonewcontrolsequence;
    nonewcontrolsequence = false;
    int p = idlookup(j, l);
    nonewcontrolsequence = saved;
    eq_type(p) = static_cast<quarterword>(cmd);
    equiv(p) = chr;
    return p;
  }
  // Unlike define, this leaves nonewcontrolsequence as it is and changes no meaning.
  int lookup(const char* name) {
    int j = bufsize - 40;
    int l = static_cast<int>(std::strlen(name));
    std::memcpy(buffer + j, name, l);
    return idlookup(j, l);
  }
  Tok cs(const char* name) {
    int p = lookup(name);
    return {eq_type(p), equiv(p), p};
  }
  Tok cs(int p) { return {eq_type(p), equiv(p), p}; }

  // A list of the given tokens; with a count node first when counted.
  pointer list(std::vector<halfword> toks, bool counted = false) {
    pointer head = null, tail = null;
    if (counted) {
      head = tail = getavail();
      // The count field holds null plus the number of extra references, so null means one owner.
      // The tokens start at link(head).
      token_ref_count(head) = null;
    }
    for (halfword t : toks) {
      pointer p = getavail();
      info(p) = t;
      if (head == null)
        head = p;
      else
        link(tail) = p;
      tail = p;
    }
    return head;
  }

  // Opens text as a source file level; its first line is read by the next getnext.
  void openfile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    beginfilereading();
    for (char c : std::string("t.ryl")) append_char(c);
    curinput.name = makestring();
    inputfile[curinput.index] = f;
    // loc beyond limit marks the line as used up, which makes getnext fetch the first line; line
    // then goes from 0 to 1.
    curinput.limit = curinput.start - 1;
    curinput.loc = curinput.start;
    line = 0;
  }
  // Lines the terminal will answer with.
  void terminal(const std::string& text) {
    std::fputs(text.c_str(), termin);
    std::rewind(termin);
  }

  std::vector<Tok> next(int n) {
    std::vector<Tok> v;
    for (int k = 0; k < n; ++k) {
      getnext();
      v.push_back({curcmd, curchr, curcs});
    }
    return v;
  }
};

}  // namespace xryl_test
