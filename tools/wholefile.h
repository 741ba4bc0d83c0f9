// Writing a whole file for our tools: the bytes go to a fresh file in the target's folder
// (a unique name made by mkstemp, so nothing planted there is followed) which is renamed
// into place, so a reader never sees half a file and a link at the target is replaced, not
// followed. Header-only (POSIX and the standard library); shared by mkrylgly and
// xryl-render.
#pragma once
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace wholefile {

// Writes the n bytes at bytes to path, readable by all (mode 0644); false with errno set
// when it could not, and then no temporary is left and path is as it was.
inline bool write_whole(const std::string& path, const void* bytes, size_t n) {
  std::string name = path + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  int error = 0;
  while (done < n) {
    ssize_t k = write(fd, p + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      error = k < 0 ? errno : EIO;
      break;
    }
    done += size_t(k);
  }
  fchmod(fd, 0644);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(name.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return true;
  unlink(name.c_str());
  errno = error;
  return false;
}

}  // namespace wholefile
