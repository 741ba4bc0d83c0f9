// Benchmark: mkrylgly making the metric file of a text font (DejaVuSerif), every pair of
// its encoded characters shaped; the whole program run, fontconfig look-up included.
// The target is at most 200 ms a run. Skipped when mkrylgly was not built.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Runs mkrylgly NAME with its output thrown away; true on success.
bool make_once(const std::string& program, const char* name) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_MakeTextFont(benchmark::State& state) {
  std::string program = std::string(XRYL_BIN_DIR) + "/mkrylgly";
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("mkrylgly was not built");
    return;
  }
  char tmpl[] = "/tmp/xryl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("GLYCACHE", tmpl, 1);
  for (auto _ : state) {
    if (!make_once(program, "DejaVuSerif")) {
      state.SkipWithError("mkrylgly failed (is DejaVuSerif installed?)");
      break;
    }
  }
  std::string clean = std::string("rm -rf '") + tmpl + "'";
  if (std::system(clean.c_str()) != 0) state.SkipWithError("could not clean up");
}
BENCHMARK(BM_MakeTextFont)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
