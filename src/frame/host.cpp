// Host services of the program frame: opening files through the search library with the
// output-directory fallback, staged output files, the openness policy, exit and signals,
// configuration values, the clock and interrupt, checked closing, the editor call and
// shell-escape commands.
// Relies on the search library, the run settings (shell escape) and the errors' state.
#include "frame/host.h"
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/runsteps.h"
#include "search/seekwell.h"
#include "strings/error.h"
#include "strings/pool.h"

namespace xryl {

const char* boundname = nullptr;
int bounddefault = 0;
const char* hostprogramname = "xryl";
char* nameoffile = nullptr;
int namelength = 0;
int rylinputtype = 1;
int glytemp = 0;

void* zeroedblock(std::size_t n, std::size_t size) {
  void* p = std::calloc(n ? n : 1, size);
  if (p == nullptr) {
    std::fprintf(stderr, "%s: fatal: no memory for a table of %zu items of %zu bytes\n",
                 hostprogramname, n, size);
    uexit(1);
  }
  return p;
}

void* filledblock(std::size_t n) {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t large = std::size_t{2} << 20;
  if (n >= large) {
    // A mapping one large page longer than the block, cut down to the block at a large
    // page's boundary.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (n + page - 1) / page * page;
    void* m = mmap(nullptr, bytes + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      char* const raw = static_cast<char*>(m);
      char* const start = raw + (large - reinterpret_cast<std::uintptr_t>(raw) % large) % large;
      if (start > raw) munmap(raw, static_cast<std::size_t>(start - raw));
      const std::size_t after = static_cast<std::size_t>(raw + bytes + large - (start + bytes));
      if (after > 0) munmap(start + bytes, after);
      madvise(start, n / large * large, MADV_HUGEPAGE);  // a hint: refused, the block still serves
      return start;
    }
  }
#endif
  return zeroedblock(n, 1);
}

void setnameoffile(const char* s, std::size_t n) {
  char* copy = static_cast<char*>(xmalloc(n + 1));
  std::memcpy(copy, s, n);
  copy[n] = 0;
  std::free(nameoffile);
  nameoffile = copy;
  namelength = static_cast<int>(n);
}

namespace {

// The staged temporaries not yet renamed or removed, kept in plain arrays so that the
// signal handler can remove them (unlink is safe there; a std::string may not be).
constexpr int max_staged = 4;
constexpr int staged_name_size = 4096;
char stagedtemps[max_staged][staged_name_size];

void remember_staged(const std::string& temp) {
  if (temp.size() >= staged_name_size) return;  // the longest names a host takes fit
  for (auto& slot : stagedtemps)
    if (slot[0] == 0) {
      std::memcpy(slot, temp.c_str(), temp.size() + 1);
      return;
    }
}

void forget_staged(const std::string& temp) {
  for (auto& slot : stagedtemps)
    if (temp == slot) slot[0] = 0;
}

void removestagedtemps() {
  for (auto& slot : stagedtemps)
    if (slot[0] != 0) {
      unlink(slot);
      slot[0] = 0;
    }
}

void endonsignal(int sig) {
  removestagedtemps();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void uexit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  removestagedtemps();  // on every path out, a fatal one included
  std::exit(status);
}

void installhostsignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGHUP, SIGTERM}) {
    // A signal the caller chose to ignore stays ignored.
    if (std::signal(sig, endonsignal) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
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

const char* outputdirectory() { return hostconfigvalue("RYLZOOUTPUT"); }

namespace {

// Only stores the flag and re-arms: nothing else is safe inside a signal handler.
void catchinterrupt(int) {
  interrupt = 1;
  std::signal(SIGINT, catchinterrupt);
}

inline bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether name lies inside the RYLZOOUTPUT directory: its value (trailing separators
// left out) followed by a separator.
bool insideoutputdirectory(const char* name) {
  const char* dir = outputdirectory();
  if (!dir) return false;
  std::size_t n = std::strlen(dir);
  while (n > 1 && is_separator(dir[n - 1])) --n;
  if (n == 1 && is_separator(dir[0])) n = 0;  // the root: every absolute name is inside
  return std::strncmp(name, dir, n) == 0 && is_separator(name[n]);
}

// True when a ".." component is followed by more of the name: a leading "../" or a
// ".." between two separators. (A trailing ".." names a folder, never a file.)
bool hasparentcomponent(const char* name) {
  for (const char* p = name; *p; ++p) {
    bool starts = p == name || is_separator(p[-1]);
    if (starts && p[0] == '.' && p[1] == '.' && is_separator(p[2])) return true;
  }
  return false;
}

// The openness policy for name under the variable var with the default dflt.
bool nameok(const char* name, const char* var, const char* dflt) {
  const char* v = hostconfigvalue(var);
  if (!v) v = dflt;
  if (std::strchr("ay1rn0", v[0]) && v[0]) return true;
  if (skw_absolute_p(name, false) && !insideoutputdirectory(name)) return false;
  // The ".." rules hold for every name, the absolute ones inside RYLZOOUTPUT too.
  return !hasparentcomponent(name);
}

}  // namespace

bool openinnameok(const char* name) {
  // The search expands variables and a leading "~" in the name before it looks, so the
  // policy vets the name it will look for as well as the one written.
  if (!nameok(name, "openin_any", "a")) return false;
  char* expanded = skw_expand(name);
  const bool ok = nameok(expanded, "openin_any", "a");
  std::free(expanded);
  return ok;
}
bool openoutnameok(const char* name) { return nameok(name, "openout_any", "p"); }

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

bool hostinterruptiblereads(bool on) {
  struct sigaction now {};
  if (sigaction(SIGINT, nullptr, &now) != 0 || now.sa_handler != catchinterrupt) return false;
  now.sa_flags = on ? 0 : SA_RESTART;
  return sigaction(SIGINT, &now, nullptr) == 0;
}

bool open_input(std::FILE*& f, int kind, const char* mode) {
  f = nullptr;
  if (!nameoffile) return false;
  if (kind < 0) {
    f = std::fopen(nameoffile, mode);
    return f != nullptr;
  }
  // Generation follows the interaction mode in force at this open.
  skw_make_ryl_discard_errors = interaction == batchmode;
  bool must_exist = !(kind == skw_ryl_format && rylinputtype == 0);
  char* found = skw_find_file(nameoffile, kind, must_exist);
  if (!found) return false;
  const char* use = found;
  if (found[0] == '.' && is_separator(found[1]) &&
      !(nameoffile[0] == '.' && is_separator(nameoffile[1])))
    use = found + 2;
  if (std::strcmp(use, nameoffile) != 0) setnameoffile(use, std::strlen(use));
  std::free(found);
  f = xfopen(nameoffile, mode);
  if (kind == skw_gly_format) glytemp = std::getc(f);
  return true;
}

bool open_output(std::FILE*& f, const char* mode) {
  f = nameoffile ? std::fopen(nameoffile, mode) : nullptr;
  if (f || !nameoffile) return f != nullptr;
  const char* dir = outputdirectory();
  if (!dir) return false;
  std::string joined = std::string(dir) + "/" + nameoffile;
  f = std::fopen(joined.c_str(), mode);
  if (f) setnameoffile(joined.data(), joined.size());
  return f != nullptr;
}

namespace {

// Opens the staged file for target: a unique temporary beside the file target names (beside
// the file a link points to), or target itself when it exists and is no regular file.
bool openstaged(const std::string& target, std::FILE*& f, staged_output& s, const char* mode) {
  struct stat st;
  std::string final = target;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      f = std::fopen(target.c_str(), mode);
      if (!f) return false;
      s.temp.clear();
      s.final = target;
      return true;
    }
    struct stat lst;
    if (lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
      if (char* real = realpath(target.c_str(), nullptr)) {
        final = real;
        std::free(real);
      }
  }
  std::string pattern = final + ".tmpXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  f = fdopen(fd, mode);
  if (!f) {
    close(fd);
    unlink(pattern.c_str());
    return false;
  }
  s.temp = pattern;
  s.final = final;
  remember_staged(pattern);
  return true;
}

}  // namespace

bool open_staged_output(std::FILE*& f, staged_output& s, const char* mode) {
  f = nullptr;
  s = staged_output{};
  if (!nameoffile) return false;
  std::string target(nameoffile, static_cast<std::size_t>(namelength));
  if (openstaged(target, f, s, mode)) return true;
  const char* dir = outputdirectory();
  if (!dir || target.empty() || is_separator(target[0])) return false;
  target = std::string(dir) + "/" + target;
  if (!openstaged(target, f, s, mode)) return false;
  setnameoffile(target.data(), target.size());
  return true;
}

int commit_staged_output(std::FILE*& f, staged_output& s) {
  int e = f ? closefile(f) : -1;
  if (s.temp.empty()) return e;
  if (e == 0) {
    // mkstemp made the file for this user only; the result is as readable as other output.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(s.temp.c_str(), 0666 & ~mask);
    if (std::rename(s.temp.c_str(), s.final.c_str()) != 0) e = errno != 0 ? errno : -1;
  }
  if (e != 0) unlink(s.temp.c_str());
  forget_staged(s.temp);
  s.temp.clear();
  return e;
}

void discard_staged_output(std::FILE*& f, staged_output& s) {
  if (f) std::fclose(f);
  f = nullptr;
  if (s.temp.empty()) return;
  unlink(s.temp.c_str());
  forget_staged(s.temp);
  s.temp.clear();
}

bool samefile(const char* name, std::FILE* f) {
  struct stat a, b;
  return f != nullptr && stat(name, &a) == 0 && fstat(fileno(f), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool samefilename(const char* x, const char* y) {
  struct stat a, b;
  const bool ax = stat(x, &a) == 0, by = stat(y, &b) == 0;
  if (ax || by) return ax && by && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  while (x[0] == '.' && is_separator(x[1])) x += 2;
  while (y[0] == '.' && is_separator(y[1])) y += 2;
  return std::strcmp(x, y) == 0;
}

int closefile(std::FILE*& f) {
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
  return !failed ? 0 : saved ? saved : -1;
}

void aclose(std::FILE*& f, const char* label) {
  if (!f) return;
  const int e = closefile(f);
  if (e == 0) return;
  // A full disk must not pass for a clean run.
  std::fprintf(stderr, "%s: %s: %s\n", hostprogramname, label,
               e > 0 ? std::strerror(e) : "write error");
  std::fflush(stderr);
  if (history < run_errors) history = run_errors;
}

int buildeditcommand(const char* tmpl, const unsigned char* name, int len, int line,
                     std::string& cmd) {
  cmd.clear();
  bool sawline = false, sawname = false;
  for (const char* p = tmpl; *p; ++p) {
    if (*p != '%') {
      cmd += *p;
      continue;
    }
    if (p[1] == 0) {  // a "%" at the very end stays
      cmd += '%';
      break;
    }
    if (p[1] == 'd') {
      if (sawline) return 'd';
      sawline = true;
      cmd += std::to_string(line);
    } else if (p[1] == 's') {
      if (sawname) return 's';
      sawname = true;
      // Quoted so that no byte of the name means anything to the shell.
      cmd += '\'';
      for (int k = 0; k < len; ++k) {
        char c = static_cast<char>(xchr[name[k]]);
        if (c == '\'')
          cmd += "'\\''";
        else
          cmd += c;
      }
      cmd += '\'';
    } else {
      cmd += p[0];
      cmd += p[1];
    }
    ++p;
  }
  return 0;
}

void calledit() {
  closeinputfiles();
  const char* tmpl = hostconfigvalue("RYLEDIT");
  if (!tmpl) tmpl = "vi +%d %s";
  std::string cmd;
  int twice = buildeditcommand(tmpl, strpool + editnamestart, editnamelength, editline, cmd);
  if (twice) {
    std::fprintf(stderr, "%s: fatal: call_edit: `%%%c' appears twice in editor command\n",
                 hostprogramname, twice);
    uexit(1);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (std::system(cmd.c_str()) != 0)
    std::fprintf(stderr, "! Trouble executing `%s'.\n", cmd.c_str());
  uexit(1);
}

bool shellwords(const char* cmd, std::vector<std::string>& words) {
  words.clear();
  const char* p = cmd;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) return true;
    std::string w;
    while (*p != 0 && *p != ' ' && *p != '\t') {
      if (*p == '"' || *p == '\'') {
        const char q = *p++;
        while (*p != 0 && *p != q) w += *p++;
        if (*p == 0) return false;
        ++p;
      } else {
        w += *p++;
      }
    }
    words.push_back(std::move(w));
  }
}

bool shellcommandallowed(const std::string& name) {
  const char* list = hostconfigvalue("shell_escape_commands");
  if (!list || name.empty()) return false;
  const char* p = list;
  while (*p) {
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    const char* b = p;
    while (*p && *p != ',') ++p;
    const char* e = p;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    if (static_cast<size_t>(e - b) == name.size() && name.compare(0, name.size(), b, name.size()) == 0)
      return true;
  }
  return false;
}

namespace {

// Decodes a wait status: the exit status, or 128 plus the signal that ended the child.
int waitstatus(int w) {
  if (WIFSIGNALED(w)) return 128 + WTERMSIG(w);
  return WIFEXITED(w) ? WEXITSTATUS(w) : w;
}

// The restricted stream: the listed program itself runs with the words as its arguments,
// so no byte of the document's text is ever read by a command interpreter.
shell_outcome runrestricted(const char* cmd) {
  std::vector<std::string> words;
  if (!shellwords(cmd, words) || words.empty() || !shellcommandallowed(words[0]))
    return {true, false, false, -1};
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return {true, true, false, 127};  // as an interpreter says of a missing command
  int w = 0;
  while (waitpid(pid, &w, 0) < 0)
    if (errno != EINTR) return {true, true, true, -1};
  const int status = waitstatus(w);
  return {true, true, true, status};
}

}  // namespace

shell_outcome runsystem(const char* cmd) {
  if (!shellenabledp) return {false, false, false, -1};
  std::fflush(stdout);
  std::fflush(stderr);
  if (shellrestrictedp) return runrestricted(cmd);
  int w = std::system(cmd);
  if (w == -1) return {true, true, false, -1};
  const int status = waitstatus(w);
  // The interpreter answers 127 when it could not be started.
  return {true, true, status != 127, status};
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
