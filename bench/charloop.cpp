// The character loop's throughput: the whole engine sets a generated 1 MB document of
// paragraphs (words with ligatures, kerns, punctuation and spaces) in the fixture font
// into horizontal lists; no line breaking yet. Reports source characters per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr const char* words[] = {"office", "fluffy", "affluent", "AVA", "WAY", "the", "of",
                                 "and", "typesetting", "final", "Tea", "river,", "stop.",
                                 "coffee", "flight", "shuffle", "To", "wave;", "Yes!"};

// Writes the document into a fresh directory and returns its path.
std::string makedocument(size_t bytes) {
  char dir[] = "/tmp/xryl-charloop-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  std::string text =
      "\\categorycode`\\{=1 \\categorycode`\\}=2\n\\font\\body=xrtext \\body\n";
  std::mt19937 rng(12345);
  int inpar = 0;
  while (text.size() < bytes) {
    text += words[rng() % (sizeof words / sizeof words[0])];
    if (++inpar == 90) {
      text += "\n\n";
      inpar = 0;
    } else {
      text += (inpar % 12 == 0) ? '\n' : ' ';
    }
  }
  text += "\n\\stop\n";
  std::FILE* f = std::fopen((std::string(dir) + "/doc.ryl").c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return dir;
}

void BM_CharacterLoop(benchmark::State& state) {
  const size_t bytes = 1 << 20;
  const std::string dir = makedocument(bytes);
  const std::string cmd = "cd " + dir + " && " XRYL_BIN_DIR "/xiniryl -interaction=batchmode doc >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate);
}
// The work happens in a child process, so the rate is taken over wall-clock time.
BENCHMARK(BM_CharacterLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
