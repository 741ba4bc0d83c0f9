// Host services of the program frame: exit, configuration values, the clock, checked
// closing. Relies on the environment now; the configuration files join through
// hostconfigvalue when the search library's variable lookup is wired in.
#include "frame/host.h"
#include <unistd.h>
#include <cerrno>
#include <map>
#include <string>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "search/seekwell.h"
#include "strings/error.h"

namespace xryl {

const char* boundname = nullptr;
int bounddefault = 0;
const char* hostprogramname = "xryl";

void uexit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

const char* hostconfigvalue(const char* name) {
  // The environment (qualified by the program name first), then the configuration files.
  // The few values asked for at start-up are kept for the whole run.
  static std::map<std::string, std::string> kept;  // node-based: the texts do not move
  char* v = skw_var_value(name);
  if (!v) return nullptr;
  std::string value = v;
  std::free(v);
  if (value.empty()) return nullptr;
  return kept.insert_or_assign(name, value).first->second.c_str();
}

void setupboundvariable(int* var, const char* name, int dflt) {
  boundname = name;
  bounddefault = dflt;
  *var = dflt;
  const char* v = hostconfigvalue(name);
  if (!v) return;
  long n = std::atol(v);
  if (n < 0 || (n == 0 && dflt > 0) || n > 2147483647L) {
    std::fprintf(stderr, "%s: Bad value (%ld) in rylzo.cnf for %s, keeping %ld.\n",
                 hostprogramname, n, name, static_cast<long>(dflt));
    std::fflush(stderr);
    return;
  }
  *var = static_cast<int>(n);
}

namespace {

void catchinterrupt(int) {
  interrupt = 1;
  std::signal(SIGINT, catchinterrupt);
}

}  // namespace

void get_date_and_time(int* minutes, int* day, int* month, int* year) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *minutes = local.tm_hour * 60 + local.tm_min;
  *day = local.tm_mday;
  *month = local.tm_mon + 1;
  *year = local.tm_year + 1900;
  // A program started with interrupts ignored keeps ignoring them.
  auto previous = std::signal(SIGINT, catchinterrupt);
  if (previous != SIG_DFL && previous != SIG_ERR && previous != catchinterrupt)
    std::signal(SIGINT, previous);
}

void aclose(std::FILE*& f, const char* label) {
  if (!f) return;
  errno = 0;
  bool failed = std::ferror(f) != 0;
  int saved = 0;
  // Flushed first so that the error text is the write's own (closing may reset errno).
  if (std::fflush(f) != 0) {
    failed = true;
    saved = errno;
  }
  if (std::fclose(f) != 0 && !failed) {
    failed = true;
    saved = errno;
  }
  f = nullptr;
  if (!failed) return;
  // A full disk must not pass for a clean run.
  std::fprintf(stderr, "%s: %s: %s\n", hostprogramname, label,
               saved ? std::strerror(saved) : "write error");
  std::fflush(stderr);
  if (history < run_errors) history = run_errors;
}

std::string selfautoparent() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, static_cast<size_t>(n));
  for (int up = 0; up < 2; ++up) {
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return "";
    p.erase(slash);
  }
  return p.empty() ? "/" : p;
}

}  // namespace xryl
