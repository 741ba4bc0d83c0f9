// TEMPORARY stand-ins for the pieces declared in error_seams.h. Each does the least the
// error routines and their tests need; delete each one when the real piece lands.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "frame/lineinput.h"
#include "strings/error.h"
#include "strings/error_seams.h"
#include "strings/pool.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (input stack): a small fixed stack of levels.
static instaterecord seam_stack[16];
instaterecord curinput = {st_new_line, 0, 0, 0, -1, 0};
instaterecord* inputstack = seam_stack;
int inputptr = 0;
int baseptr = 0;
int line = 0;

// TEMPORARY (context display): finds baseptr as the real display does and prints "l.<line>"
// on a fresh line; the real display shows the lines themselves.
void showcontext() {
  inputstack[inputptr] = curinput;
  baseptr = inputptr;
  while (baseptr > 0 &&
         !(inputstack[baseptr].state != st_token_list && inputstack[baseptr].name > 19))
    --baseptr;
  printnl('l');
  printchar('.');
  printint(line);
}

// TEMPORARY (input stack): push a terminal level at first.
void beginfilereading() {
  if (inputptr + 1 >= 16) return;
  inputstack[inputptr++] = curinput;
  curinput = {st_new_line, 0, first, first, -1, 0};
}

// TEMPORARY (input stack): pop the current level.
void endfilereading() {
  first = curinput.start;
  if (inputptr > 0) curinput = inputstack[--inputptr];
}

// TEMPORARY (tokenizer): every call takes one token and counts it.
halfword curtok = 0;
int curcmd = 0, curchr = 0;
int alignstate = 1000000;
int seamtokenstaken = 0;
void gettoken() {
  ++seamtokenstaken;
  curtok = 0;
  alignstate = 0;
}


// TEMPORARY (displays).
void tokenshow(pointer) {}

// TEMPORARY (file search): the name as given, if it is readable.
char* findtranslationfile(const char* name) {
  return access(name, R_OK) == 0 ? strdup(name) : nullptr;
}

}  // namespace xryl
