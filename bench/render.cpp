// Benchmark: xryl-render drawing a generated 100-page page file (40 lines of 60 characters
// of DejaVuSerif and a rule a page) into a PDF; the whole program run. The target is at
// most 1 s a run. Skipped when xryl-render or mkrylgly was not built.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "../tools/glyformat.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn is what lets the
// variables set with setenv below reach the child.
extern char** environ;

namespace {

// Takes the arguments by value because argv points at the strings' own writable buffers. The first
// must be a path, as posix_spawn does not search PATH. A child killed by a signal counts as
// failed, like one with a non-zero exit status.
bool run_quietly(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Appends the low n bytes of v, highest first: put(b, 2, 100) gives 0 and 100. The unsigned cast
// makes -1 come out as bytes of 255.
void put(std::string& b, int n, int64_t v) {
  for (int i = n - 1; i >= 0; i--) b += char((uint64_t(v) >> (8 * i)) & 0xff);
}

// The page file: every line a push, a move down, 60 letters and a pop.
std::string hundred_pages(uint32_t check) {
  std::string b, def;
  // The font definition is built once because it is written twice: on the first page before the
  // font is selected, and again after the last page.
  def += char(243); put(def, 1, 0); put(def, 4, check); put(def, 4, 655360); put(def, 4, 655360);
  put(def, 1, 0); put(def, 1, 11); def += "DejaVuSerif";
  b += char(247); b += char(2); put(b, 4, 25400000); put(b, 4, 473628672); put(b, 4, 1000); b += char(0);
  // Each page records the offset where the page before it began, forming a chain that is read
  // backwards; -1 marks its end on page one, and the closing part gets the offset of the last
  // page.
  int64_t prev = -1;
  for (int p = 0; p < 100; p++) {
    int64_t at = int64_t(b.size());
    b += char(139);
    for (int i = 0; i < 10; i++) put(b, 4, i == 0 ? p + 1 : 0);
    put(b, 4, prev);
    prev = at;
    if (p == 0) b += def;
    b += char(171);
    for (int line = 0; line < 40; line++) {
      b += char(141);
      // The pop at the end of a line restores the position, so the moves do not add up: the first
      // line goes down 12 * 65536, the fortieth 480 * 65536.
      b += char(160); put(b, 4, int64_t(line + 1) * 12 * 65536);
      for (int c = 0; c < 60; c++) b += char("abcdefghij klmnopqrstuvwxyz ABCDEFG"[(c * 7 + line + p) % 35]);
      b += char(142);
    }
    b += char(137); put(b, 4, 26214); put(b, 4, 300 * 65536);
    b += char(140);
  }
  int64_t post = int64_t(b.size());
  b += char(248); put(b, 4, prev); put(b, 4, 25400000); put(b, 4, 473628672); put(b, 4, 1000);
  put(b, 4, 500 * 65536); put(b, 4, 300 * 65536); put(b, 2, 1); put(b, 2, 100);
  b += def;
  b += char(249); put(b, 4, post); b += char(2);
  // Writes four to seven filler bytes, to make the length a multiple of four: a remainder of 1
  // gives 4 + 3, a remainder of 0 just 4.
  b += std::string(4 + (4 - b.size() % 4) % 4, char(223));
  return b;
}

void BM_RenderHundredPages(benchmark::State& state) {
  std::string render = std::string(XRYL_BIN_DIR) + "/xryl-render";
  if (access(render.c_str(), X_OK) != 0 || access((std::string(XRYL_BIN_DIR) + "/mkrylgly").c_str(), X_OK) != 0) {
    state.SkipWithError("xryl-render or mkrylgly was not built");
    return;
  }
  char tmpl[] = "/tmp/xryl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string dir = tmpl;
  setenv("GLYCACHE", dir.c_str(), 1);
  setenv("PATH", (std::string(XRYL_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
  std::string gly = dir + "/DejaVuSerif.gly";
  glyformat::Gly g;
  glyformat::Fault f;
  std::vector<uint8_t> bytes;
  if (run_quietly({std::string(XRYL_BIN_DIR) + "/mkrylgly", "DejaVuSerif"})) {
    if (FILE* fp = std::fopen(gly.c_str(), "rb")) {
      for (int c; (c = std::fgetc(fp)) != EOF;) bytes.push_back(uint8_t(c));
      std::fclose(fp);
    }
  }
  // If mkrylgly failed or its file could not be opened, bytes is still empty when it gets here.
  // The header test protects the read of header[0] below.
  if (!glyformat::read_gly(bytes, g, f) || g.header.empty()) {
    state.SkipWithError("mkrylgly failed (is DejaVuSerif installed?)");
    return;
  }
  std::string doc = hundred_pages(g.header[0]);
  std::string dvi = dir + "/doc.dvi";
  if (FILE* fp = std::fopen(dvi.c_str(), "wb")) {
    std::fwrite(doc.data(), 1, doc.size(), fp);
    std::fclose(fp);
  }
  for (auto _ : state) {
    if (!run_quietly({render, dvi, "-o", dir + "/doc.pdf"})) {
      state.SkipWithError("xryl-render failed");
      break;
    }
  }
  // A failed run breaks out of the loop instead of returning, so the folder is removed then too.
  std::string clean = "rm -rf '" + dir + "'";
  if (std::system(clean.c_str()) != 0) state.SkipWithError("could not clean up");
}
BENCHMARK(BM_RenderHundredPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
