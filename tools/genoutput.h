// genoutput: where our generators (mkrylgly, mkrylhyph) put the files they make, and how
// they write them: a folder of the user's own named by a configuration variable, else
// RYLZOOUTPUT, else the current folder (the files themselves are written whole by
// wholefile.h). Header-only; relies on Seekwell for the variables.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/seekwell.h"

namespace genoutput {

// Prints "PROGRAM: " and the message on standard error.
inline void complain(const char* program, const char* fmt, std::va_list ap) {
  std::fprintf(stderr, "%s: ", program);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
}

// A made file's name: printable ASCII, no folder separators, no leading dot, not too long.
inline bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 200 || s[0] == '.') return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 || c == '/' || c == '\\') return false;
  return true;
}

// Makes dir and its missing parents (new ones private to the user); true when dir is
// then a folder we may write in.
inline bool writable_folder(const std::string& dir) {
  if (dir.empty()) return false;
  for (size_t i = 1; i <= dir.size(); i++) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

// The folder the variable cache names when it can take files, else RYLZOOUTPUT, else the
// current folder; as an absolute name. Empty when none can.
inline std::string output_folder(const char* cache) {
  for (const char* var : {cache, "RYLZOOUTPUT"}) {
    char* v = xryl::skw_var_value(var);
    std::string dir = v ? v : "";
    std::free(v);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (writable_folder(dir)) {
      char* real = realpath(dir.c_str(), nullptr);
      if (real) {
        std::string r = real;
        std::free(real);
        return r;
      }
    }
  }
  char* here = getcwd(nullptr, 0);
  std::string r = here ? here : "";
  std::free(here);
  if (!r.empty() && access(r.c_str(), W_OK) != 0) r.clear();
  return r;
}

}  // namespace genoutput
