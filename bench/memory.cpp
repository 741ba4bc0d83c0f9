// The allocators alone: ten million one-word nodes taken and returned, and a million
// variable-size nodes of mixed sizes, in a memory laid out as the initialising variant's.
#include <benchmark/benchmark.h>
#include <vector>
#include "frame/sizes.h"
#include "memory/mem.h"

using namespace xryl;

namespace {

std::vector<memory_word> words;

void fresh_memory(int top) {
  words.assign(static_cast<size_t>(top) + 1, memory_word{});
  mem = words.data();
  memmin = 0;
  memtop = memmax = top;
  init_memory_ini();
}

// Ten million getavail/free pairs in chains of a thousand, as tokens come and go.
void OneWordNodes(benchmark::State& state) {
  fresh_memory(1 << 20);
  for (auto _ : state) {
    for (int round = 0; round < 10000; ++round) {
      pointer head = null;
      for (int k = 0; k < 1000; ++k) {
        pointer p = getavail();
        link(p) = head;
        head = p;
      }
      while (head != null) {
        pointer next = link(head);
        freeavail(head);
        head = next;
      }
    }
    benchmark::DoNotOptimize(avail);
  }
  state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(OneWordNodes)->Unit(benchmark::kMillisecond);

// A million variable-size nodes of the common sizes, freed in a scattered order so that
// the ring fragments and the walk merges.
void MixedSizeNodes(benchmark::State& state) {
  fresh_memory(1 << 22);
  constexpr int sizes[] = {2, 2, 2, 4, 7, 2, 5, 3, 2, 6};
  std::vector<std::pair<pointer, int>> live(4096);
  for (auto _ : state) {
    for (int round = 0; round < 1000000 / 4096; ++round) {
      for (size_t k = 0; k < live.size(); ++k) {
        int s = sizes[(k * 7 + round) % 10];
        live[k] = {getnode(s), s};
      }
      for (size_t k = 0; k < live.size(); ++k) {
        auto [p, s] = live[(k * 2654435761u) % live.size()];
        freenode(p, s);
      }
    }
    benchmark::DoNotOptimize(rover);
  }
  state.SetItemsProcessed(state.iterations() * (1000000 / 4096) * 4096);
}
BENCHMARK(MixedSizeNodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
