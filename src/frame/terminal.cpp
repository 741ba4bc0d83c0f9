// The terminal's input side. Relies on line input (frame/lineinput.h), the printer and the
// error routines (for end of file during the run).
#include "frame/terminal.h"
#include <cstring>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "strings/error.h"
#include "input/inputstack.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

std::FILE* termin = stdin;
int termwordcount = 0;
char** termwords = nullptr;

void topenin() {
  buffer[first] = 0;
  int k = first;
  if (termwordcount > 0) {
    // The words plus their spaces and the closing 0 must fit below bufsize + 1 entries.
    long total = 0;
    for (int i = 0; i < termwordcount; ++i) total += long(std::strlen(termwords[i])) + 1;
    if (first + total > bufsize) bufferoverflow();
    for (int i = 0; i < termwordcount; ++i) {
      for (const char* p = termwords[i]; *p; ++p) buffer[k++] = static_cast<unsigned char>(*p);
      buffer[k++] = ' ';
    }
    buffer[k] = 0;
    termwordcount = 0;
  }
  last = k;
  while (last > first && (buffer[last - 1] == ' ' || buffer[last - 1] == '\t')) --last;
  for (int i = first; i < last; ++i) buffer[i] = xord[buffer[i]];
}

// Moves curinput.loc past the spaces at the start of the line just read.
static bool skipblanks() {
  curinput.loc = first;
  while (curinput.loc < last && buffer[curinput.loc] == ' ') ++curinput.loc;
  return curinput.loc < last;
}

void echoterminalline();

bool initterminal() {
  topenin();
  if (skipblanks()) return true;
  for (;;) {
    std::fputs("**", termout);
    std::fflush(termout);
    if (!input_line(termin)) {
      std::fputs("\n! End of file on the terminal... why?\n", termout);
      return false;
    }
    if (skipblanks()) return true;
    std::fputs("Please type the name of your input file.\n", termout);
  }
}

bool terminputinterruptible() {
  // The key must end the wait from the moment the prompt can be seen.
  readsinterruptible = hostinterruptiblereads(true);
  std::fflush(termout);
  const bool got = interrupt == 0 && input_line(termin);
  readsinterruptible = false;
  hostinterruptiblereads(false);
  if (interrupt != 0) {
    last = first;
    termoffset = 0;
    println();
    return false;
  }
  if (!got) fatalerror(s_terminal_eof);
  echoterminalline();
  return true;
}

void terminput() {
  std::fflush(termout);
  if (!input_line(termin)) fatalerror(s_terminal_eof);
  echoterminalline();
}

// The user's line already stands on the terminal: copy it to the transcript alone.
void echoterminalline() {
  termoffset = 0;
  if (selector == sel_terminal_and_log) {
    selector = sel_log;
    for (int k = first; k < last; ++k) print(buffer[k]);
    println();
    selector = sel_terminal_and_log;
  }
}

}  // namespace xryl
