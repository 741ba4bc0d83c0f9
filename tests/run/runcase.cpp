// The end-to-end runner: fork, exec and collect.
#include "runcase.h"
#include "testdirs.h"
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Starts a program as a child process with its own folder and environment, feeds it input, and
// collects its output, errors and exit status in one Result. The other functions prepare for such
// a run or inspect what it left: the environment map, files in the folder, and lines or counts in
// the collected text. An empty value in the environment map means the variable is removed, a
// convention that the map builder and the runner share.
extern char** environ;

namespace runcase {

std::string fresh_dir() { return testdirs::make("xryl-run"); }

std::string bin(const std::string& name) { return std::string(XRYL_BIN_DIR) + "/" + name; }

Result run(const std::string& program, const std::vector<std::string>& args,
           const std::string& dir, const std::map<std::string, std::string>& env,
           const std::string& stdin_text) {
  Result r;
  r.dir = dir;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return r;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  // An empty value unsets an inherited variable, so the child finds it absent and not merely
  // empty.
  for (auto& [k, v] : env) {
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  // These strings must outlive the pointers taken from them for execve.
  std::vector<std::string> envs;
  for (auto& [k, v] : vars) envs.push_back(k + "=" + v);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // While the child held this write end itself, it would never see end of file on its standard
    // input.
    close(in[1]);
    close(out[0]);
    close(err[0]);
    // The folder changes before execve, so a relative program path is resolved inside dir. Status
    // 126 marks a folder that could not be entered, 127 a program that could not be started.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Reads from out and err reach end of file only once every write end is closed, the parent's
  // copies included.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has already exited then fails with an error instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (stdin_text.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char chunk[65536];
  // Both outputs are drained together: a child blocked on a full error pipe would never finish the
  // output being waited for.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out[0], POLLIN, 0};
    if (err_open) fds[n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    if (poll(fds, n, 60000) <= 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], stdin_text.data() + written, stdin_text.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == stdin_text.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got <= 0) {
        if (fds[i].fd == out[0]) out_open = false; else err_open = false;
      } else if (fds[i].fd == out[0]) {
        r.out.append(chunk, static_cast<size_t>(got));
      } else {
        r.err.append(chunk, static_cast<size_t>(got));
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports 128 plus its number, so signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Folders count too, and a link counts only if its target exists.
bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool dir_has_name_containing(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).find(part) != std::string::npos) found = true;
  closedir(d);
  return found;
}

std::string transcript(const std::string& dir, const std::string& job) {
  return read_file(dir + "/" + job + ".log");
}

std::string line_containing(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return "";
  const size_t nl = text.rfind('\n', at);
  const size_t start = nl == std::string::npos ? 0 : nl + 1;
  // For part "c" in "a\nbcd\n", the match is at 3 and the line starts at 2, giving "bcd". A last
  // line without a newline runs to the end of the text.
  return text.substr(start, text.find('\n', at) - start);
}

std::map<std::string, std::string> isolated_env(const std::string& dir,
                                                const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env = {{"PATH", std::string(XRYL_BIN_DIR) + ":/usr/bin:/bin"},
                                            {"HOME", dir},
                                            {"XDG_CACHE_HOME", dir + "/cache"},
                                            {"GLYCACHE", ""},
                                            {"GLYFONTS", ""},
                                            {"RYLZOCNF", ""},
                                            {"RYLZOOUTPUT", ""}};
  // Entries in extra replace the defaults above.
  for (const auto& [k, v] : extra) env[k] = v;
  return env;
}

}  // namespace runcase
