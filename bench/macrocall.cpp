// Macro calls per second: a three-argument delimited macro, called a million times from a
// stored token list, its results read through getxtoken.
#include <benchmark/benchmark.h>
#include <vector>
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

using namespace xryl;

namespace {

constexpr int calls_per_list = 1000;

// Setup aims the engine's global pointers into these vectors, so they must outlive it and must not
// grow while the engine runs: a reallocation would leave mem or eqtb pointing at freed storage.
std::vector<unsigned char> pool_bytes, buf, levels;
std::vector<pool_pointer> starts;
std::vector<memory_word> memory, table, saves;
std::vector<two_halves> slots;

// The engine state of an initialising run, with the primitives entered.
void setup() {
  pool_bytes.assign(400000, 0);
  starts.assign(30000, 0);
  strpool = pool_bytes.data();
  strstart = starts.data();
  poolsize = static_cast<int>(pool_bytes.size()) - 1;
  maxstrings = static_cast<int>(starts.size()) - 2;
  loadpooltable();
  initpoolptr = poolptr;
  initstrptr = strptr;
  memmin = 0;
  memtop = memmax = 100000;
  memory.assign(memtop + 1, memory_word{});
  mem = memory.data();
  init_memory_ini();
  bufsize = 2000;
  buf.assign(bufsize + 1, 0);
  buffer = buf.data();
  eqtbtop = eqtb_fixed_top;
  hashtop = undefined_control_sequence;
  table.assign(eqtbtop + 1, memory_word{});
  slots.assign(hashtop + 2, two_halves{});
  levels.assign(eqtbtop + 1, 0);
  eqtb = table.data();
  hash = slots.data();
  int_region_levels = levels.data();
  init_eqtb_ini();
  initprim();
  saves.assign(1000, memory_word{});
  savestack = saves.data();
  savesize = 999;
  init_savestack();
  init_sparse_ini();
  stacksize = 300;
  maxinopen = 6;
  paramsize = 60;
  initinputstack();
  initexpand();
  initconditional();
  selector = sel_none;
}

// A name entered into the hash.
int name(const char* s) {
  // The name is laid in the buffer from bufsize - 100, here 1900, where idlookup is told to read
  // it; the buffer's 2001 bytes leave room for 101. The flag is lowered just for the look-up, so
  // that a new name can be entered.
  int l = 0;
  for (; s[l] != 0; ++l) buffer[bufsize - 100 + l] = static_cast<unsigned char>(s[l]);
  nonewcontrolsequence = false;
  const int p = idlookup(bufsize - 100, l);
  nonewcontrolsequence = true;
  return p;
}

// A reference-counted token list of the given tokens.
pointer counted(const std::vector<halfword>& toks) {
  // The head node carries the reference count and no token; the tokens start at link(head).
  const pointer head = getavail();
  token_ref_count(head) = null;
  pointer tail = head;
  for (halfword t : toks) {
    const pointer q = getavail();
    info(q) = t;
    link(tail) = q;
    tail = q;
  }
  return head;
}

void BM_MacroCall(benchmark::State& state) {
  setup();
  // A character token is 256 times its command plus its character code, so tokens can be written
  // down without reading source text.
  const halfword letter = 256 * cmd_letter, other = 256 * cmd_other_char;
  const halfword dot = other + '.', comma = other + ',';
  // \m#1.#2,#3. -> #3#2#1
  const int m = name("m");
  eq_type(m) = cmd_call;
  // Up to end_match_token is the parameter text: #1 and #3 end at a full stop, #2 at a comma. In
  // the replacement after it, the low part of an out_param token is the number of the argument to
  // insert.
  equiv(m) = counted({match_token + '#', dot, match_token + '#', comma, match_token + '#', dot,
                      end_match_token, 256 * cmd_out_param + 3, 256 * cmd_out_param + 2,
                      256 * cmd_out_param + 1});
  // \t -> a thousand calls \m ab.{cd},e.
  std::vector<halfword> body;
  // In a call #1 is ab, #2 is cd, losing its braces because they enclose the whole argument, and
  // #3 is e. At 11 tokens a call the list holds 11,000.
  for (int k = 0; k < calls_per_list; ++k)
    for (halfword t : {cs_token_flag + m, letter + 'a', letter + 'b', dot,
                       256 * cmd_left_brace + '{', letter + 'c', letter + 'd',
                       256 * cmd_right_brace + '}', comma, letter + 'e', dot})
      body.push_back(t);
  const int t = name("t");
  eq_type(t) = cmd_call;
  equiv(t) = counted([&] {
    // Nothing precedes end_match_token, so \t takes no arguments and the rest is its replacement.
    std::vector<halfword> v{end_match_token};
    v.insert(v.end(), body.begin(), body.end());
    return v;
  }());
  // Each call delivers e, c, d, a, b: five tokens.
  const int delivered = 5 * calls_per_list;
  for (auto _ : state) {
    curtok = cs_token_flag + t;
    // Putting \t back lets getxtoken expand it as if it came from the input. The loop must then
    // read exactly the 5,000 tokens delivered; with fewer, the rest would spill into the next
    // iteration.
    backinput();
    halfword sum = 0;
    for (int k = 0; k < delivered; ++k) {
      getxtoken();
      sum += curtok;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * calls_per_list);
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * calls_per_list),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MacroCall)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
