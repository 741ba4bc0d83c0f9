// Seekwell: readability with the shortening of over-long names and the permission
// warning. Relies on variable.h (RYL_HUSH) and xfopen.h.
#include "search/readable.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include "search/variable.h"
#include "search/xfopen.h"

namespace xryl {

// Tests name; sets errno from the access test when it fails.
static bool readable(const char* name) {
  struct stat st;
  if (access(name, R_OK) != 0) return false;
  if (stat(name, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return true;
}

// name with the first component cut to 15 bytes and every later one to 14.
static std::string shortened(const char* name) {
  std::string out;
  std::size_t len = 0, limit = 15;
  for (const char* p = name; *p; p++) {
    if (*p == '/' || *p == '\\') {
      out += *p;
      len = 0;
      limit = 14;
    } else if (len < limit) {
      out += *p;
      len++;
    }
  }
  return out;
}

char* skw_readable_file(const char* name) {
  if (readable(name)) return xstrdup(name);
  if (errno == ENAMETOOLONG) {
    std::string s = shortened(name);
    if (readable(s.c_str())) {
      skw_warning("seekwell: name too long, using `%s' for `%s'", s.c_str(), name);
      return xstrdup(s);
    }
  } else if (errno == EACCES) {
    // Only a file that is there but may not be read is worth a message: a directory on
    // the path that may not be entered is skipped silently.
    struct stat st;
    if (stat(name, &st) == 0 && !skw_ryl_hush("readable")) {
      errno = EACCES;
      skw_perror(name);
    }
  }
  return nullptr;
}

}  // namespace xryl
