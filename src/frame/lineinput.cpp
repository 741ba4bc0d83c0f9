// Line input and the character translation tables. Relies on the configured buffer size
// (frame/sizes.h) and, for an overflow in a running engine, on the error routines' exit
// and the transcript.
#include "frame/lineinput.h"
#include <cerrno>
#include "frame/host.h"
#include "frame/sizes.h"
#include "frame/utf8input.h"
#include "strings/error.h"
#include "frame/run.h"
#include "files/transcript.h"
#include "strings/print.h"

namespace xryl {

unsigned char* buffer = nullptr;
int first = 0, last = 0, maxbufstack = 0;

unsigned char xord[256];
unsigned char xchr[256];
bool isprintable[256];

bool readsinterruptible = false;

// One byte of f, retrying reads interrupted by a signal, unless the interrupt key may end
// the read (then EOF). Unlocked: only the engine's own thread reads its files, and once the
// PDF writer's compressing thread runs, a locking read costs a tenth of the whole run.
static inline int readbyte(std::FILE* f) {
  for (;;) {
    int c = getc_unlocked(f);
    if (c != EOF || !std::ferror(f) || errno != EINTR) return c;
    std::clearerr(f);
    if (readsinterruptible && interrupt != 0) return EOF;
  }
}

void bufferoverflow() {
  // The reason goes to the transcript as well, where an author looks after a batch run.
  std::FILE* const to[2] = {stderr, logopened ? logfile : nullptr};
  for (std::FILE* f : to) {
    if (f == nullptr) continue;
    if (f == logfile && fileoffset > 0) std::fputc('\n', f);
    std::fprintf(f, "! Unable to read an entire line---bufsize=%u.\n", unsigned(bufsize));
    std::fputs("Please increase buf_size in rylzo.cnf.\n", f);
  }
  if (logopened) fileoffset = 0;
  // Once the engine runs, end through the closing path so the transcript is complete
  // and the pages already shipped are kept.
  if (readyalready == 314159) {
    history = run_fatal;
    jumpout();
  }
  uexit(1);
}

bool input_line(std::FILE* f) {
  linefaultcount = 0;
  int c = EOF;
  bool ended = false;  // a line end or end of file stopped the loop
  {
    // Locals: a byte stored through buffer could be any variable to the compiler, which
    // would then reload the globals for every byte.
    unsigned char* const buf = buffer;
    const int limit = static_cast<int>(bufsize);
    int n = first;
    while (n < limit) {
      c = readbyte(f);
      if (c == EOF || c == '\n' || c == '\r') {
        ended = true;
        break;
      }
      buf[n++] = static_cast<unsigned char>(c);
    }
    last = n;
  }
  if (c == EOF && ended && last == first) return false;
  if (!ended) bufferoverflow();
  buffer[last] = ' ';
  if (last >= maxbufstack) maxbufstack = last;
  if (c == '\r') {
    int d = readbyte(f);
    if (d != '\n' && d != EOF) std::ungetc(d, f);
  }
  while (last > first && (buffer[last - 1] == ' ' || buffer[last - 1] == '\t')) --last;
  if (unicodeinput > 0) {
    // A character of several bytes becomes one code (two, marked, for another layout).
    last = decodeutf8line(first, last);
    buffer[last] = xord[' '];
    return true;
  }
  unsigned char* const buf = buffer;
  for (int k = first, end = last; k <= end; ++k) buf[k] = xord[buf[k]];
  return true;
}

bool fileeof(std::FILE* f) {
  if (f == nullptr || std::feof(f)) return true;
  int c = std::getc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

bool fileeoln(std::FILE* f) {
  int c = std::getc(f);
  if (c != EOF) std::ungetc(c, f);
  return c == '\n' || c == EOF;
}

}  // namespace xryl
