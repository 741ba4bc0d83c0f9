// Folders of a test's own, removed when the process that made them exits, by any path
// through exit (XRYL_KEEP_TEST_DIRS keeps them, to look at after a failure): a whole test
// run makes thousands, and left behind they fill the disk. A forked child (a death test)
// inherits the list but removes only what it made itself, so its parent's folders stay.
#pragma once
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace testdirs {

struct made_dir {
  std::string path;
  pid_t maker;
};

inline std::vector<made_dir>& made() {
  static auto* dirs = new std::vector<made_dir>;  // never destroyed: the exit handler reads it
  return *dirs;
}

inline void remove_made() {
  if (std::getenv("XRYL_KEEP_TEST_DIRS")) return;
  const pid_t self = getpid();
  std::error_code ec;
  for (const auto& d : made())
    if (d.maker == self) std::filesystem::remove_all(d.path, ec);
}

// A new folder TMPDIR/PREFIX-XXXXXX (TMPDIR, else /tmp). Never an empty name, since a case
// would then write its files at the root: the process stops when none can be made.
inline std::string make(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(path.data())) {
    std::fprintf(stderr, "testdirs: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
    std::abort();
  }
  static const bool registered = std::atexit(remove_made) == 0;
  (void)registered;
  made().push_back({path, getpid()});
  return path;
}

}  // namespace testdirs
