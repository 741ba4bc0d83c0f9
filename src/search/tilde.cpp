// Seekwell: tilde expansion through HOME and the password database (getpwnam).
// Relies on xfopen.h for allocation.
#include "search/tilde.h"
#include <pwd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "search/xfopen.h"

namespace xryl {

static bool is_sep(char c) { return c == '/' || c == '\\'; }

char* skw_tilde_expand(const char* text) {
  if (text[0] != '~') return xstrdup(text);
  const char* rest = text + 1;
  while (*rest && !is_sep(*rest)) rest++;
  std::string home;
  if (rest == text + 1) {
    const char* h = std::getenv("HOME");
    home = h ? h : ".";
  } else {
    std::string user(text + 1, rest - text - 1);
    struct passwd* pw = getpwnam(user.c_str());
    home = pw && pw->pw_dir ? pw->pw_dir : ".";
  }
  // A home of "//x" would make the result look like a subdirectory search.
  if (home.size() >= 2 && is_sep(home[0]) && is_sep(home[1])) home.erase(0, 1);
  if (*rest && !home.empty() && is_sep(home.back())) rest++;
  return xstrdup(home + rest);
}

}  // namespace xryl
