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

// A file written in pieces: the bytes go to a unique temporary beside path, which commit
// renames into place; until then (and after a failure, or when dropped) path is as it was.
class staged {
 public:
  staged() = default;
  staged(const staged&) = delete;
  staged& operator=(const staged&) = delete;
  ~staged() { abort(); }

  // Makes the temporary; false with errno set.
  bool open(const std::string& path) {
    target = path;
    name = path + ".XXXXXX";
    fd = mkstemp(name.data());
    error = fd < 0 ? errno : 0;
    return fd >= 0;
  }

  // Appends n bytes; false with errno set (then commit fails too).
  bool write(const void* bytes, size_t n) {
    const char* p = static_cast<const char*>(bytes);
    for (size_t done = 0; error == 0 && done < n;) {
      ssize_t k = ::write(fd, p + done, n - done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) error = k < 0 ? errno : EIO;
      else done += size_t(k);
    }
    errno = error;
    return error == 0;
  }

  // Closes the file, readable by all (mode 0644), and renames it to the path; false with
  // errno set when any step failed, and then no temporary is left.
  bool commit() {
    if (fd < 0) {
      errno = error ? error : EBADF;
      return false;
    }
    fchmod(fd, 0644);
    if (close(fd) != 0 && error == 0) error = errno;
    fd = -1;
    if (error == 0 && std::rename(name.c_str(), target.c_str()) != 0) error = errno;
    if (error == 0) return true;
    unlink(name.c_str());
    errno = error;
    return false;
  }

  // Drops the temporary, if any.
  void abort() {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    unlink(name.c_str());
    fd = -1;
    errno = saved;
  }

 private:
  std::string target, name;
  int fd = -1;
  int error = 0;  // the first failure's errno, 0 while all is well
};

// Writes the n bytes at bytes to path, readable by all (mode 0644); false with errno set
// when it could not, and then no temporary is left and path is as it was.
inline bool write_whole(const std::string& path, const void* bytes, size_t n) {
  staged file;
  return file.open(path) && file.write(bytes, n) && file.commit();
}

}  // namespace wholefile
