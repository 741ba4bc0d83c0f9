// Time per search on a generated tree of 20,000 files in 2,000 directories: the first
// search of a "//" element (every directory read), later searches of that element (the
// cached directory list), and an answer from the ls-R database.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "search/seekwell.h"

using namespace xryl;

namespace {

constexpr unsigned tree_dirs = 2000, files_per_dir = 10, fan = 40;

// The tree, made once per process: root/t/gN/dM/fM_K, with an ls-R listing at root/t.
const std::string& tree() {
  static std::string root;
  if (!root.empty()) return root;
  char tmpl[] = "/tmp/skwbenchXXXXXX";
  root = mkdtemp(tmpl);
  std::string t = root + "/t";
  mkdir(t.c_str(), 0755);
  std::ofstream listing(t + "/ls-R");
  for (unsigned d = 0; d < tree_dirs; d++) {
    std::string g = t + "/g" + std::to_string(d / fan);
    mkdir(g.c_str(), 0755);
    std::string dir = g + "/d" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    listing << "./g" << d / fan << "/d" << d << ":\n";
    for (unsigned f = 0; f < files_per_dir; f++) {
      std::string name = "f" + std::to_string(d) + "_" + std::to_string(f);
      std::ofstream(dir + "/" + name);
      listing << name << "\n";
    }
  }
  std::atexit([] { std::system(("rm -rf " + tree()).c_str()); });
  return root;
}

// A fresh library with its configuration and database paths under the tree.
void start_over(bool with_database) {
  skw_forget_all();
  setenv("RYLZOCNF", (tree() + "/nocnf").c_str(), 1);
  setenv("RYLZODBS", (tree() + (with_database ? "/t" : "/nodb")).c_str(), 1);
  skw_set_program_name("/opt/ryl/bin/xryl", "xryl");
  skw_init_format(skw_ryl_format);  // the configuration and the database are read here
}

void BM_FirstSearchReadsTheTree(benchmark::State& state) {
  std::string elt = tree() + "/t//";
  long found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    start_over(false);
    state.ResumeTiming();
    char* r = skw_path_search(elt.c_str(), "f1999_9", false);
    found += r != nullptr;
    std::free(r);
  }
  benchmark::DoNotOptimize(found);
  if (found != long(state.iterations())) state.SkipWithError("a search found nothing");
}
BENCHMARK(BM_FirstSearchReadsTheTree)->Unit(benchmark::kMillisecond);

void BM_LaterSearchUsesTheCachedList(benchmark::State& state) {
  start_over(false);
  std::string elt = tree() + "/t//";
  std::free(skw_path_search(elt.c_str(), "f0_0", false));
  unsigned i = 0;
  long found = 0;
  for (auto _ : state) {
    std::string name = "f" + std::to_string(i++ % tree_dirs) + "_5";
    char* r = skw_path_search(elt.c_str(), name.c_str(), false);
    found += r != nullptr;
    std::free(r);
  }
  benchmark::DoNotOptimize(found);
  if (found != long(state.iterations())) state.SkipWithError("a search found nothing");
}
BENCHMARK(BM_LaterSearchUsesTheCachedList)->Unit(benchmark::kMicrosecond);

void BM_DatabaseAnswer(benchmark::State& state) {
  start_over(true);
  std::string elt = tree() + "/t//";
  unsigned i = 0;
  long found = 0;
  for (auto _ : state) {
    std::string name = "f" + std::to_string(i++ % tree_dirs) + "_5";
    char* r = skw_path_search(elt.c_str(), name.c_str(), false);
    found += r != nullptr;
    std::free(r);
  }
  benchmark::DoNotOptimize(found);
  if (found != long(state.iterations())) state.SkipWithError("a search found nothing");
}
BENCHMARK(BM_DatabaseAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
