// Tokenizer throughput: getnext over a generated 10 MB source file of words, spaces,
// comments, braces, control words and symbols; reports characters per second.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "frame/terminal.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "input/tokenizer.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/print.h"

using namespace xryl;

namespace {

// setupengine enters these names and makesource draws its control words from the same array, so a
// name added here is known to both.
constexpr const char* names[] = {"relax", "emph", "section", "item", "hskip", "par", "it"};

// The least engine state reading needs: pool, mem, eqtb and names, buffer, categories.
void setupengine() {
  // The engine keeps pointers into these arrays after the function returns, so they are static;
  // that also starts them zeroed.
  static unsigned char pool[100000];
  static pool_pointer starts[2000];
  static memory_word memory[20000];
  static memory_word table[eqtb_fixed_top + 1];
  static two_halves hashtable[undefined_control_sequence + 2];
  static unsigned char levels[eqtb_fixed_top + 1];
  static unsigned char buf[5001];
  strpool = pool;
  strstart = starts;
  poolsize = sizeof pool - 1;
  maxstrings = 1999;
  poolptr = strptr = 0;
  strstart[0] = 0;
  // Strings 0 to 255 must come first, so that the number of a one-character string is its
  // character code.
  for (int k = 0; k < 256; ++k) {
    append_char(k);
    makestring();
  }
  mem = memory;
  memtop = memmax = 19999;
  eqtb = table;
  hash = hashtable;
  hashtop = undefined_control_sequence;
  int_region_levels = levels;
  init_memory_ini();
  init_eqtb_ini();
  for (int p = active_base; p <= undefined_control_sequence; ++p) eq_type(p) = cmd_undefined_cs;
  for (int p = token_base; p < box_base; ++p) equiv(p) = null;
  for (int k = 0; k < 256; ++k) {
    xord[k] = xchr[k] = static_cast<unsigned char>(k);
    // Every character starts as "other"; the assignments after the loop make the exceptions and
    // must stay after it.
    cat_code(k) = cmd_other_char;
  }
  for (int k = 'a'; k <= 'z'; ++k) cat_code(k) = cat_code(k - 'a' + 'A') = cmd_letter;
  // The escape category shares its number with cmd_relax, so this is what lets a backslash start a
  // control sequence.
  cat_code('\\') = cmd_relax;
  cat_code('{') = cmd_left_brace;
  cat_code('}') = cmd_right_brace;
  cat_code(' ') = cmd_spacer;
  cat_code('%') = cmd_comment;
  cat_code('\r') = cmd_car_ret;
  int_par(end_of_line_character) = '\r';
  int_par(escape_character) = '\\';
  bufsize = 5000;
  buffer = buf;
  initinputstack();
  interaction = scrollmode;
  nonewcontrolsequence = false;
  for (const char* n : names) {
    int l = static_cast<int>(std::strlen(n));
    // idlookup reads names from the buffer, hence the copy to offset 4000. New names are allowed
    // only during this loop.
    std::memcpy(buffer + 4000, n, l);
    int p = idlookup(4000, l);
    eq_type(p) = cmd_relax;
  }
  nonewcontrolsequence = true;
  // Blank lines yield the control sequence at parloc, here the slot of the one-character name P,
  // separate from the entered name par.
  parloc = single_base + 'P';
  partoken = cs_token_flag + parloc;
}

// About 10 MB of paragraphs: words, control words and symbols, groups, comments.
std::string makesource() {
  std::string text;
  // The fixed seed gives the same text on every run, so rates can be compared.
  std::mt19937 rng(42);
  std::string lineb;
  while (text.size() < 10u * 1024 * 1024) {
    lineb.clear();
    while (lineb.size() < 70) {
      // Of 20 draws, 12 give a word of two to nine letters, 3 a control word, 1 a control symbol,
      // 2 a group and 2 a number.
      unsigned r = rng() % 20;
      if (r < 12) {
        for (unsigned k = 0, n = 2 + rng() % 8; k < n; ++k) lineb.push_back('a' + rng() % 26);
      } else if (r < 15) {
        lineb += '\\';
        lineb += names[rng() % (sizeof names / sizeof names[0])];
      } else if (r < 16) {
        lineb += "\\,";
      } else if (r < 18) {
        lineb += "{x}";
      } else {
        lineb += "12.5";
      }
      // The space after every piece also ends a control word, which would otherwise swallow the
      // letters of the next piece.
      lineb += rng() % 7 == 0 ? "  " : " ";
    }
    if (rng() % 9 == 0) lineb += "% a comment to the end of the line";
    lineb += '\n';
    if (rng() % 12 == 0) lineb += '\n';
    text += lineb;
  }
  return text;
}

void BM_GetNext(benchmark::State& state) {
  setupengine();
  std::string text = makesource();
  termout = std::tmpfile();
  selector = sel_none;
  termin = std::tmpfile();
  for (auto _ : state) {
    state.PauseTiming();
    std::FILE* src = fmemopen(text.data(), text.size(), "r");  // closed when the file ends
    std::rewind(termin);
    std::fputs("x\n", termin);
    // C requires a reposition between writing and reading one stream; this also puts the reader at
    // the start of the line.
    std::rewind(termin);
    initinputstack();
    state.ResumeTiming();
    beginfilereading();
    curinput.name = 300;  // a source file (no file name is printed here)
    inputfile[curinput.index] = src;
    // With limit one below loc the current line counts as used up, so the first getnext fetches a
    // line from the file.
    curinput.limit = curinput.start - 1;
    curinput.loc = curinput.start;
    long tokens = 0;
    // inopen falls to 0 when the file closes. The getnext that closes it still has to return a
    // token, which the line prepared in termin supplies.
    while (inopen > 0) {
      getnext();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  // The generated text is plain ASCII, so one byte is one character.
  state.SetLabel("bytes/s = characters per second");
}

}  // namespace

BENCHMARK(BM_GetNext)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
