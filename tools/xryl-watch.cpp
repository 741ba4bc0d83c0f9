// xryl-watch: typesets a document again each time it or any file it read changes. Each
// run is the engine beside this program, non-stop, with error locations on; of its output
// only the errors are shown, then one line of summary. Changes are seen through inotify on
// the folders of the files read (editors often save by writing a new file and renaming it
// over the old one, which a watch on the file itself would lose).
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "toolhelp.h"

namespace {

const char* const help_text =
    "Usage: xryl-watch [OPTION]... DOC\n"
    "Typesets DOC with xryl, then again after every change to DOC or to any file it read,\n"
    "until it is stopped (Ctrl-C). It never stops on an error: each run shows only its\n"
    "errors, as FILE:LINE: message, and one line of summary:\n"
    "    doc: 2 pages, 1 error (12 ms)\n"
    "The OPTIONs are passed on to xryl (see xryl --help); the run never waits for an\n"
    "answer, and the transcript (DOC.log) holds the whole story.\n"
    "\n"
    "  --help    this text\n"
    "\n"
    "See man xryl-watch.\n";

volatile std::sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

// The folder of this program, where the engine lies too.
std::string own_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, size_t(n));
  return p.substr(0, p.rfind('/'));
}

bool is_file(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Outcome {
  std::vector<std::string> errors;  // the lines that locate an error
  size_t shown = 0;                 // of which these many are where a runaway scan began
  std::string pages = "no pages";   // from the engine's closing line
  std::set<std::string> read;       // every file the run opened for reading
  std::string job;                  // the job name, from the transcript's name
};

// Whether line begins as an error with its location: "FILE:LINE: " or "<terminal>: ".
bool locates_error(const std::string& line) {
  if (line.rfind("<terminal>: ", 0) == 0) return true;
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0 || line.find(' ') < colon) return false;
  size_t digits = colon + 1;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  return digits > colon + 1 && line.compare(digits, 2, ": ") == 0;
}

// The files a transcript shows as opened: each "(" followed by the name of a file.
void files_opened(const std::string& log, std::set<std::string>& read) {
  for (size_t at = log.find('('); at != std::string::npos; at = log.find('(', at + 1)) {
    size_t end = log.find_first_of(" ()\n", at + 1);
    std::string name = log.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    while (name.rfind("./", 0) == 0) name.erase(0, 2);  // one spelling for each folder
    if (!name.empty() && is_file(name)) read.insert(name);
  }
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) s.append(buf, size_t(n));
  return s;
}

// One run of the engine on the document with the given options.
Outcome typeset(const std::string& engine, const std::vector<std::string>& options, const std::string& doc) {
  Outcome o;
  int pipefd[2];
  if (pipe(pipefd) != 0) return o;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    // Long lines are never wrapped, so a file name in the transcript stays whole.
    setenv("max_print_line", "100000", 1);
    std::vector<std::string> args = {engine, "-interaction=nonstopmode", "-file-line-error"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(doc);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(engine.c_str(), argv.data());
    std::perror(engine.c_str());
    _exit(127);
  }
  close(pipefd[1]);
  std::string out = read_all(pipefd[0]);
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  size_t from = 0;
  for (size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1) {
    std::string line = out.substr(from, nl - from);
    if (locates_error(line)) {
      o.errors.push_back(line);
      // "FILE:LINE: Unfinished ...?" says where the scan that an error ran into began.
      if (!line.empty() && line.back() == '?') ++o.shown;
    }
    const std::string written = "Output written on ";
    if (line.rfind(written, 0) == 0) {
      size_t open = line.find(" (");
      size_t comma = line.find(',', open);
      if (open != std::string::npos && comma != std::string::npos) o.pages = line.substr(open + 2, comma - open - 2);
    }
    const std::string transcript = "Transcript written on ";
    if (line.rfind(transcript, 0) == 0) {
      std::string log = line.substr(transcript.size());
      if (!log.empty() && log.back() == '.') log.pop_back();
      o.job = log;
      if (FILE* f = std::fopen(log.c_str(), "rb")) {
        std::string text;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        files_opened(text, o.read);
      }
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) o.errors.push_back("cannot run " + engine);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (print_help_if_asked(argc, argv, help_text)) return 0;
  if (argc < 2 || argv[argc - 1][0] == '-') {
    std::fprintf(stderr, "Usage: xryl-watch [OPTION]... DOC (xryl-watch --help tells more)\n");
    return 2;
  }
  const std::string doc = argv[argc - 1];
  const std::vector<std::string> options(argv + 1, argv + argc - 1);
  const std::string engine = own_folder() + "/xryl";
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);

  int in = inotify_init1(IN_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "xryl-watch: cannot watch files: %s\n", std::strerror(errno));
    return 2;
  }
  std::map<int, std::string> folders;  // watch descriptor -> folder ("." for the current)
  std::set<std::string> watched;        // the files whose change starts a run, as "folder/name"
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    Outcome o = typeset(engine, options, doc);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count());
    for (const std::string& e : o.errors) std::printf("%s\n", e.c_str());
    std::string job = o.job.size() > 4 ? o.job.substr(0, o.job.size() - 4) : doc;
    const size_t count = o.errors.size() - o.shown;
    std::printf("%s: %s, %zu error%s (%ld ms)\n", job.c_str(), o.pages.c_str(), count,
                count == 1 ? "" : "s", ms);
    std::fflush(stdout);

    // The document is watched even when the run could not read it (a typo being fixed).
    o.read.insert(is_file(doc) || doc.find('.') != std::string::npos ? doc : doc + ".ryl");
    for (const std::string& f : o.read) {
      size_t slash = f.rfind('/');
      std::string folder = slash == std::string::npos ? "." : f.substr(0, slash);
      std::string name = slash == std::string::npos ? f : f.substr(slash + 1);
      bool known = false;
      for (auto& [wd, path] : folders) known = known || path == folder;
      if (!known) {
        int wd = inotify_add_watch(in, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        if (wd >= 0) folders[wd] = folder;
      }
      watched.insert(folder + "/" + name);
    }

    // Wait for a change to a watched file; a burst of events (a save is often several)
    // starts one run, after 10 ms of quiet.
    bool changed = false;
    while (!changed && !stopping) {
      pollfd p = {in, POLLIN, 0};
      int timeout = -1;
      for (;;) {
        int r = poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR) {
          if (stopping) break;
          continue;
        }
        if (r <= 0) break;
        alignas(inotify_event) char buf[8192];
        ssize_t n = read(in, buf, sizeof buf);
        for (ssize_t at = 0; n > 0 && at < n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
          auto folder = folders.find(ev->wd);
          if (folder != folders.end() && ev->len > 0 && watched.count(folder->second + "/" + ev->name))
            changed = true;
          at += ssize_t(sizeof(inotify_event) + ev->len);
        }
        if (!changed) break;
        timeout = 10;
      }
    }
    if (stopping) break;
  }
  close(in);
  return 0;
}
