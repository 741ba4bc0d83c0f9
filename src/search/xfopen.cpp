// Seekwell: messages on standard error, allocation and the traced or fatal file
// operations. Relies on variable.h for the program's name in fatal messages.
#include "search/xfopen.h"
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "search/variable.h"

namespace xryl {

// Writes messages to standard error and wraps allocation and file operations so that the fatal
// forms return only on success. Opening is layered: xfopen calls skw_xfopen_report, which calls
// skw_fopen_trace, and the layers add the exit, the message and the trace in turn. xfclose sits on
// skw_fclose_trace in the same way. Fatal messages take their prefix from message_name, which has
// a fallback, so they work before the program is named.
unsigned skw_debug = 0;

// The name that starts a fatal message: the invocation name once known.
static const char* message_name() {
  return skw_invocation_name ? skw_invocation_name : "seekwell";
}

void skw_debug_printf(const char* fmt, ...) {
  std::fputs("kdebug:", stderr);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fflush(stderr);
}

void skw_warning(const char* fmt, ...) {
  std::fputs("warning: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputs(".\n", stderr);
  std::fflush(stderr);
}

void skw_fatal(const char* fmt, ...) {
  std::fprintf(stderr, "%s: fatal: ", message_name());
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputs(".\n", stderr);
  std::fflush(stderr);
  std::exit(1);
}

void skw_perror(const char* label) {
  // errno is saved first, because later library calls may overwrite it.
  int e = errno;
  std::fprintf(stderr, "%s: %s\n", label, std::strerror(e));
  std::fflush(stderr);
}

void* xmalloc(std::size_t n) {
  // A request for zero bytes becomes one, since malloc(0) may return null and would then pass for
  // exhaustion.
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    std::fprintf(stderr, "%s: fatal: memory exhausted (xmalloc of %u bytes).\n", message_name(),
                 unsigned(n));
    std::exit(1);
  }
  return p;
}

void* xrealloc(void* p, std::size_t n) {
  // Size zero is raised to one here too: realloc with zero may free p and return null.
  void* q = std::realloc(p, n ? n : 1);
  if (!q) {
    std::fprintf(stderr, "%s: fatal: memory exhausted (realloc of %u bytes).\n", message_name(),
                 unsigned(n));
    std::exit(1);
  }
  return q;
}

char* xstrdup(const char* s) {
  std::size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(xmalloc(n));
  std::memcpy(p, s, n);
  return p;
}

// The copy ends at the first null character within s, as it goes through c_str.
char* xstrdup(const std::string& s) { return xstrdup(s.c_str()); }

std::FILE* skw_fopen_trace(const char* name, const char* mode) {
  std::FILE* f = std::fopen(name, mode);
  if (skw_debugging(skw_debug_fopen))
    skw_debug_printf("fopen(%s, %s) => 0x%lx\n", name, mode,
                     static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(f)));
  return f;
}

int skw_fclose_trace(std::FILE* f) {
  // The address is only printed, never used after the close; the compiler cannot tell.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
  auto address = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(f));
#pragma GCC diagnostic pop
  int r = std::fclose(f);
  if (skw_debugging(skw_debug_fopen)) skw_debug_printf("fclose(0x%lx) => %d\n", address, r);
  return r;
}

std::FILE* skw_xfopen_report(const char* name, const char* mode) {
  std::FILE* f = skw_fopen_trace(name, mode);
  if (!f) {
    int e = errno;
    std::fprintf(stderr, "%s: %s: %s\n", message_name(), name, std::strerror(e));
    std::fflush(stderr);
  }
  return f;
}

std::FILE* xfopen(const char* name, const char* mode) {
  std::FILE* f = skw_xfopen_report(name, mode);
  // No message is needed here, as skw_xfopen_report has already written it.
  if (!f) std::exit(1);
  return f;
}

void xfclose(std::FILE* f, const char* label) {
  // fclose flushes what is still buffered, so a write error such as a full disk may first show up
  // here.
  if (skw_fclose_trace(f) != 0) {
    int e = errno;
    std::fprintf(stderr, "%s: %s: %s\n", message_name(), label, std::strerror(e));
    std::fflush(stderr);
    std::exit(1);
  }
}

}  // namespace xryl
