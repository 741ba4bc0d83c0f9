// Shared set-up for the unit tests of line input, the terminal and the error routines: the
// pool with the table's strings, an equivalents table, a line buffer, the terminal output
// and the transcript captured in temporary files, and terminal input fed from a string.
#pragma once
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "frame/terminal.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "input/inputstack.h"
#include "frame/sizes.h"
#include "strings/error.h"
#include "memory/word.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "input/tokenizer.h"
#include "frame/run.h"
#include "strings/display.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace enginestate {

using namespace xryl;

inline std::string slurp(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

inline std::string pooltext(str_number s) { return std::string(pool_texts[s - 256]); }

struct EngineState : ::testing::Test {
  std::string input;  // what the terminal will answer
  std::FILE* ownterm = nullptr;  // the captures made here: a test may point the streams
  std::FILE* ownlog = nullptr;   // elsewhere (at standard error, say), which stays open
  void SetUp() override {
    freshstate::fresh_run_state();
    freshstate::fresh_pool();
    freshstate::fresh_eqtb();
    int_par(escape_character) = '\\';
    int_par(newline_character) = -1;
    int_par(trace_to_terminal) = 0;
    static memory_word words[3000];
    mem = words;
    memmin = 0;
    memtop = memmax = 2999;
    init_memory_ini();
    freshstate::small_input_stack();
    first = last = maxbufstack = 0;
    termout = ownterm = std::tmpfile();
    logfile = ownlog = std::tmpfile();
    termin = nullptr;
    selector = sel_terminal_and_log;
    termoffset = fileoffset = tally = 0;
    maxprintline = 79;
    interaction = errorstopmode;
    history = run_clean;
    errorcount = helpptr = 0;
    useerrhelp = false;
    deletionsallowed = OKtointerrupt = true;
    interrupt = 0;
    editnamestart = editnamelength = editline = 0;
    logopened = true;
    jobname = s_empty;  // any nonzero name: the transcript counts as open
    inputptr = baseptr = line = 0;
    curinput = {st_new_line, 0, 1, 1, 0, 0};  // the terminal level, read to its end
    curtok = 7;
    alignstate = 5;
  }
  void TearDown() override {
    if (termin != nullptr && termin != stdin) std::fclose(termin);
    if (ownterm != nullptr) std::fclose(ownterm);
    if (ownlog != nullptr) std::fclose(ownlog);
    termout = stdout;
    logfile = nullptr;
    termin = stdin;
  }
  // Feeds text to the terminal input.
  void answer(const std::string& text) {
    input = text;
    termin = text.empty() ? std::fopen("/dev/null", "rb")
                          : fmemopen(input.data(), input.size(), "rb");
  }
  std::string terminal() { return slurp(termout); }
  std::string transcript() { return slurp(logfile); }
  // Makes a pool string (a file name, say) and returns its number.
  static str_number makestr(const std::string& s) {
    for (char c : s) append_char(static_cast<unsigned char>(c));
    return makestring();
  }
};

}  // namespace enginestate
