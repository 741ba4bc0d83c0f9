// Seekwell: on-demand generation. The kind's program is started directly (no command
// interpreter) with the requested name as its last argument; its standard output, less
// the trailing line ends, names the file it made; the last line of its error output says
// why it failed, when it did. Failed font requests go to the missing-font log. Relies on ryl-file.h, variable.h, readable.h, db.h, dir.h, elt-dirs.h
// and xfopen.h.
#include "search/ryl-make.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "search/db.h"
#include "search/dir.h"
#include "search/elt-dirs.h"
#include "search/readable.h"
#include "search/ryl-file.h"
#include "search/variable.h"
#include "search/xfopen.h"

extern char** environ;

namespace xryl {

bool skw_make_ryl_discard_errors = false;

namespace {

std::FILE* missfont = nullptr;  // the missing-font log once opened; stays open
std::string failure_reason;     // the last failed run's last line of error output, or ""

// Appends s quoted so that a POSIX shell takes every byte literally.
void append_quoted(std::string& out, const char* s) {
  out += '\'';
  for (; *s; ++s) {
    if (*s == '\'')
      out += "'\\''";
    else
      out += *s;
  }
  out += '\'';
}

// The words of the expanded argument template, split at white space.
std::vector<std::string> template_words(const char* args) {
  std::vector<std::string> words;
  if (!args || !*args) return words;
  char* expanded = skw_var_expand(args);
  std::string w;
  for (const char* p = expanded;; ++p) {
    if (*p == 0 || *p == ' ' || *p == '\t' || *p == '\n') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else {
      w += *p;
    }
  }
  std::free(expanded);
  return words;
}

// The name of the missing-font log from MISSFONT_LOG, or "" for none.
std::string missfont_name() {
  const char* v = std::getenv("MISSFONT_LOG");
  if (!v) v = skw_var_raw("MISSFONT_LOG");
  if (!v) return "missfont.log";
  if (v[0] == 0 || v[0] == '0') return "";
  if (v[0] == '1') return "missfont.log";
  return v;
}

// Records a failed font request: opens the log on the first failure (never while errors
// are discarded), then appends the command.
void record_missing_font(const std::string& command) {
  if (!missfont && !skw_make_ryl_discard_errors) {
    std::string name = missfont_name();
    if (!name.empty()) {
      missfont = std::fopen(name.c_str(), "a");
      if (!missfont) {
        if (char* dir = skw_var_value("RYLZOOUTPUT")) {
          if (*dir) {
            name = std::string(dir) + "/" + name;
            missfont = std::fopen(name.c_str(), "a");
          }
          std::free(dir);
        }
      }
      if (missfont)
        std::fprintf(stderr, "seekwell: Appending font creation commands to %s.\n",
                     name.c_str());
    }
  }
  if (missfont) {
    std::fprintf(missfont, "%s\n", command.c_str());
    std::fflush(missfont);
  }
}

// The last line of a program's error output that holds more than white space, without a
// leading "PROGRAM: " (the program's own name, which the reader knows already).
std::string last_reason(const std::string& errors, const std::string& program) {
  std::string line;
  size_t end = errors.size();
  while (end > 0) {
    size_t start = errors.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    line = errors.substr(start, end - start);
    if (line.find_first_not_of(" \t\r\n") != std::string::npos) break;
    line.clear();
    end = start == 0 ? 0 : start - 1;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t slash = program.rfind('/');
  const std::string prefix = program.substr(slash == std::string::npos ? 0 : slash + 1) + ": ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  return line;
}

// Runs program with argv, reading its whole standard output into out and its error
// output into errors. The error output goes to a temporary file while the program runs
// (two pipes read one after the other could stall it) and is copied to ours after it
// ends, unless errors are discarded. Returns false when the program could not be
// started or exited with a non-zero status.
bool run_program(const std::vector<std::string>& words, std::string& out, std::string& errors) {
  int fds[2];
  if (pipe(fds) != 0) {
    skw_perror("seekwell");
    return false;
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::FILE* errfile = std::tmpfile();
  if (errfile)
    posix_spawn_file_actions_adddup2(&actions, fileno(errfile), 2);
  else if (skw_make_ryl_discard_errors)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  if (rc == ENOENT && std::strchr(argv[0], '/') == nullptr) {
    // Not on PATH: the generators are installed beside the program, so a build folder
    // run by its full name finds its own. The program is named by its full name too, as
    // it finds its configuration from where it is.
    if (char* loc = skw_var_value("SELFAUTOLOC")) {
      std::string beside = std::string(loc) + "/" + argv[0];
      std::free(loc);
      if (access(beside.c_str(), X_OK) == 0) {
        argv[0] = beside.data();
        rc = posix_spawn(&pid, beside.c_str(), &actions, nullptr, argv.data(), environ);
        argv[0] = const_cast<char*>(words[0].c_str());  // the messages name the command
      }
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    if (errfile) std::fclose(errfile);
    // As a shell would say of a missing program, on the error output the program has.
    if (!skw_make_ryl_discard_errors) {
      std::fprintf(stderr, "seekwell: %s: %s\n", argv[0], std::strerror(rc));
      std::fflush(stderr);
    }
    return false;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  pid_t w;
  while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (errfile) {
    std::rewind(errfile);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, errfile)) > 0;) errors.append(buf, n);
    std::fclose(errfile);
    if (!skw_make_ryl_discard_errors && !errors.empty()) {
      std::fwrite(errors.data(), 1, errors.size(), stderr);
      std::fflush(stderr);
    }
  }
  if (w < 0) {
    // The status is lost; the output is all there is to go by.
    skw_perror("pclose(mkrylpk)");
    skw_warning("seekwell: This is probably the Linux pclose bug; continuing");
    return true;
  }
  // A program that failed has failed, whatever it printed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

char* skw_make_ryl_command(const char* program, const char* args, const char* name) {
  std::string cmd = program;
  cmd += ' ';
  if (args && *args) {
    char* expanded = skw_var_expand(args);
    cmd += expanded;
    std::free(expanded);
  }
  cmd += ' ';
  append_quoted(cmd, name);
  // Defused for whoever pastes the line into a shell later.
  for (std::size_t k = 0; k < cmd.size(); ++k)
    if (cmd[k] == '`' || (cmd[k] == '$' && k + 1 < cmd.size() && cmd[k + 1] == '('))
      cmd[k] = '#';
  return xstrdup(cmd);
}

char* skw_make_ryl(int kind, const char* name) {
  skw_init_format(kind);
  const skw_kind_info& k = skw_kinds[kind];
  if (!k.program || !k.program_enabled || !name) return nullptr;

  char* shown = skw_make_ryl_command(k.program, k.program_args, name);
  std::string command = shown;
  std::free(shown);
  if (!skw_make_ryl_discard_errors) {
    std::fprintf(stderr, "seekwell: Running %s\n", command.c_str());
    std::fflush(stderr);
  }

  std::vector<std::string> words{k.program};
  for (auto& w : template_words(k.program_args)) words.push_back(w);
  words.push_back(name);
  std::string out, errors;
  char* result = nullptr;
  failure_reason.clear();
  if (run_program(words, out, errors)) {
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!out.empty()) {
      result = skw_readable_file(out.c_str());
      if (!result) skw_warning("seekwell: mkrylpk output `%s' instead of a filename", out.c_str());
    }
  }
  if (result) {
    // The made file's folder may not have existed when the path was first listed (a
    // cache folder the program has just made): forget the remembered listings so that
    // the next search sees it instead of running the program again.
    skw_element_dirs_forget();
    skw_dir_forget();
    skw_db_insert(result);
    return result;
  }
  failure_reason = last_reason(errors, k.program);
  if (k.font) record_missing_font(command);
  return nullptr;
}

const char* skw_make_ryl_reason() { return failure_reason.c_str(); }

void skw_make_ryl_reason_clear() { failure_reason.clear(); }

void skw_make_ryl_forget() {
  if (missfont) std::fclose(missfont);
  missfont = nullptr;
  skw_make_ryl_discard_errors = false;
}

}  // namespace xryl
