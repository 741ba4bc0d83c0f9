// The body of every fuzz target: each input becomes a job (jobs.h) that runs the target's
// program in a child process, in a folder of the fuzzer's own. A child starts from a fresh
// copy of the fuzzer, so the engine's one-run state is new every time; its coverage
// counters are copied back before it ends, so the fuzzer still learns from what the child
// reached. A child that dies of a signal (a sanitizer report aborts it) is a find: the
// fuzzer then aborts too and keeps the input. A child that outlives the time limit or the
// file-size limit is a document doing what it asks for, and not a find.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "jobs.h"

// The program under test: the engine's entry, or a tool's main renamed at compile time.
int xryl_fuzz_program_main(int argc, char** argv);

// The coverage counters, as the instrumentation hands them to the fuzzer at start-up: the
// link wraps that call (-Wl,--wrap) so that the range is known here too.
extern "C" {
void __real___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
}
static uint8_t* counters_start = nullptr;
static size_t ncounters = 0;
extern "C" void __wrap___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
  if (counters_start == nullptr && stop > start) {  // one module: the program is linked whole
    counters_start = start;
    ncounters = static_cast<size_t>(stop - start);
  }
  __real___sanitizer_cov_8bit_counters_init(start, stop);
}

extern "C" {
// Sanitizer reports end the child with a signal that the parent sees.
const char* __asan_default_options() { return "abort_on_error=1:detect_leaks=0"; }
const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }
}

namespace {

std::string workdir;   // the folder every job runs in, emptied before each one
std::string bindir;    // where the programs' names point (the fuzzer's own folder)
uint8_t* shared = nullptr;  // the child's counters, handed back to the parent
int seconds = 3;       // the child's time limit: a run takes well under a second

void save_counters() {
  if (shared != nullptr && ncounters > 0) std::memcpy(shared, counters_start, ncounters);
}

// Every way the child ends (a return from main, exit, the engine's own end) comes here
// first: exit runs this handler before any other, and it leaves without the others.
void child_end() {
  std::fflush(stdout);
  std::fflush(stderr);
  save_counters();
  _exit(0);
}

void setup() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) std::abort();
  self[n] = 0;
  bindir = std::filesystem::path(self).parent_path().string();
  char tmpl[] = "/tmp/xryl-fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  workdir = tmpl;
  if (const char* s = std::getenv("XRYL_FUZZ_SECONDS")) seconds = std::atoi(s);
  if (ncounters > 0) {
    void* m = mmap(nullptr, ncounters, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    shared = static_cast<uint8_t*>(m);
  }
}

void write_job_files(const xrylfuzz::Job& job) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(workdir, ec)) fs::remove_all(entry.path(), ec);
  for (const auto& [name, text] : job.files) {
    const fs::path p = fs::path(workdir) / name;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

[[noreturn]] void run_child(const xrylfuzz::Job& job) {
  // The fuzzer's own handlers would treat the child's signals as its own: the time limit
  // would be ignored, and an abort reported from the child instead of by the parent.
  for (int sig : {SIGABRT, SIGALRM, SIGXFSZ, SIGILL, SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
    signal(sig, SIG_DFL);
  std::atexit(child_end);
  if (chdir(workdir.c_str()) != 0) _exit(0);
  for (const auto& [name, value] : job.env) setenv(name.c_str(), value.c_str(), 1);
  if (std::getenv("XRYL_FUZZ_SHOW") == nullptr) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  close(in);
  const rlimit fsize = {64 << 20, 64 << 20};  // a page file may grow to 64 MiB
  setrlimit(RLIMIT_FSIZE, &fsize);
  alarm(static_cast<unsigned>(seconds));
  std::vector<std::string> words = {bindir + "/" + job.program};
  words.insert(words.end(), job.args.begin(), job.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int status = xryl_fuzz_program_main(static_cast<int>(words.size()), argv.data());
  std::exit(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (workdir.empty()) setup();
  const xrylfuzz::Job job =
      xrylfuzz::make_job(XRYL_FUZZ_TARGET, std::string(reinterpret_cast<const char*>(data), size), workdir);
  write_job_files(job);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) run_child(job);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (ncounters > 0) std::memcpy(counters_start, shared, ncounters);
  if (std::getenv("XRYL_FUZZ_DEBUG")) {
    size_t hit = 0;
    for (size_t k = 0; k < ncounters; ++k) hit += shared[k] != 0;
    std::fprintf(stderr, "xryl-fuzz: %zu of %zu counters hit, status %d\n", hit, ncounters, status);
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig != SIGALRM && sig != SIGXFSZ) {
      std::fprintf(stderr, "xryl-fuzz: %s ended by signal %d (%s)\n", job.program.c_str(), sig,
                   strsignal(sig));
      std::abort();
    }
  }
  return 0;
}
