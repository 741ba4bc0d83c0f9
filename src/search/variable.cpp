// Seekwell: program identity, variable values and variable expansion.
// Relies on cnf.h for configuration values and xfopen.h for messages.
#include "search/variable.h"
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "search/cnf.h"
#include "search/ryl-file.h"
#include "search/xfopen.h"

namespace xryl {

char* skw_invocation_name = nullptr;
char* skw_invocation_short_name = nullptr;
char* skw_program_name = nullptr;

// The names being expanded right now, innermost last: the self-reference guard.
static std::vector<std::string> expanding;

// Returns true for a file that exists, is no directory and has an execute bit.
static bool executable_file(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// The executable's file name as the process would have found it: a name holding a
// separator is taken as it stands (exec never searched PATH for it), a bare name is
// looked for along PATH, else "./name".
static std::string locate_executable(const char* argv0) {
  if (std::strchr(argv0, '/') || skw_absolute_p(argv0, true)) return argv0;
  const char* path = std::getenv("PATH");
  if (path) {
    const char* p = path;
    for (;;) {
      const char* end = std::strchr(p, ':');
      std::string dir(p, end ? end - p : std::strlen(p));
      if (dir.empty()) dir = ".";
      std::string cand = dir + "/" + argv0;
      if (executable_file(cand)) return cand;
      if (!end) break;
      p = end + 1;
    }
  }
  return std::string("./") + argv0;
}

// An absolute name without "." or ".." components or a trailing "/": ".." never climbs
// above the root; a relative name is taken from the current directory.
static std::string normalise(const std::string& name) {
  std::string start;
  if (name.empty() || name[0] != '/') {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) start = buf;
  }
  std::vector<std::string> parts;
  std::string all = start + "/" + name;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t j = all.find('/', i);
    if (j == std::string::npos) j = all.size();
    std::string c = all.substr(i, j - i);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j + 1;
  }
  std::string out;
  for (auto& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

// The directory part of an absolute normalised name ("/" for the root and its children).
static std::string parent_of(const std::string& name) {
  std::size_t k = name.rfind('/');
  if (k == std::string::npos || k == 0) return "/";
  return name.substr(0, k);
}

void skw_set_program_name(const char* argv0, const char* progname) {
  if (const char* d = std::getenv("SEEKWELL_DEBUG")) skw_debug |= unsigned(std::atoi(d));
  std::free(skw_invocation_name);
  std::free(skw_invocation_short_name);
  std::free(skw_program_name);
  skw_invocation_name = xstrdup(argv0);

  std::string exe = normalise(locate_executable(argv0));
  std::string loc = parent_of(exe), dir = parent_of(loc), parent = parent_of(dir);
  setenv("SELFAUTOLOC", loc.c_str(), 1);
  setenv("SELFAUTODIR", dir.c_str(), 1);
  setenv("SELFAUTOPARENT", parent.c_str(), 1);

  const char* slash = std::strrchr(argv0, '/');
  skw_invocation_short_name = xstrdup(slash ? slash + 1 : argv0);
  if (progname && *progname) {
    skw_program_name = xstrdup(progname);
  } else {
    std::string s = skw_invocation_short_name;
    if (s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".exe") == 0) s.resize(s.size() - 4);
    skw_program_name = xstrdup(s);
  }
}

void skw_variable_forget() {
  std::free(skw_invocation_name);
  std::free(skw_invocation_short_name);
  std::free(skw_program_name);
  skw_invocation_name = skw_invocation_short_name = skw_program_name = nullptr;
  expanding.clear();
}

// An environment value, or null when unset or empty.
static const char* env_value(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v && *v ? v : nullptr;
}

const char* skw_var_raw(const char* name) {
  std::string prog = skw_program_name ? skw_program_name : "";
  if (const char* v = env_value(std::string(name) + "_" + prog)) return v;
  if (const char* v = env_value(name)) return v;
  const char* v = skw_cnf_get((std::string(name) + "." + prog).c_str());
  if (v && *v) return v;
  v = skw_cnf_get(name);
  if (v && *v) return v;
  return nullptr;
}

// Appends the expanded value of the variable name to out, guarding self-reference.
static void expand_name(const std::string& name, std::string& out) {
  for (auto& n : expanding) {
    if (n == name) {
      skw_warning("seekwell: variable `%s' references itself (eventually)", name.c_str());
      return;
    }
  }
  const char* raw = skw_var_raw(name.c_str());
  if (!raw) return;
  std::string copy = raw;  // the configuration may move while we expand
  expanding.push_back(name);
  char* v = skw_var_expand(copy.c_str());
  expanding.pop_back();
  out += v;
  std::free(v);
}

static bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

char* skw_var_expand(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (*p != '$') {
      out += *p++;
      continue;
    }
    if (name_char(p[1])) {
      const char* q = p + 1;
      while (name_char(*q)) q++;
      expand_name(std::string(p + 1, q - p - 1), out);
      p = q;
    } else if (p[1] == '{') {
      const char* close = std::strchr(p + 2, '}');
      if (!close) {
        skw_warning("%s: No matching } for ${", text);
        break;
      }
      expand_name(std::string(p + 2, close - p - 2), out);
      p = close + 1;
    } else {
      skw_warning("%s: Unrecognized variable construct `$%c'", text, p[1]);
      p += p[1] ? 2 : 1;
    }
  }
  return xstrdup(out);
}

char* skw_var_value(const char* name) {
  char* v = nullptr;
  if (skw_var_raw(name)) {
    std::string out;
    expand_name(name, out);
    v = xstrdup(out);
  }
  if (skw_debugging(skw_debug_vars)) skw_debug_printf("variable: %s = %s\n", name, v ? v : "(nil)");
  return v;
}

bool skw_ryl_hush(const char* what) {
  const char* h = std::getenv("RYL_HUSH");
  if (!h) return false;
  if (std::strcmp(h, "all") == 0) return true;
  if (std::strcmp(h, "none") == 0) return false;
  std::string list = h;
  std::size_t i = 0;
  while (i <= list.size()) {
    std::size_t j = list.find(';', i);
    if (j == std::string::npos) j = list.size();
    if (list.compare(i, j - i, what) == 0) return true;
    i = j + 1;
  }
  return false;
}

}  // namespace xryl
