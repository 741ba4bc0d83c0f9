// Errors and interaction. (Start-up seam: reports and counts errors, never holds a
// dialogue; the full dialogue replaces this file.)
#include "strings/error.h"
#include "frame/host.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

int interaction = errorstopmode;
int history = run_fatal;
int errorcount = 0;
str_number helpline[6];
int helpptr = 0;
bool useerrhelp = false;
bool deletionsallowed = true;
bool OKtointerrupt = true;
volatile int interrupt = 0;
int editnamestart = 0, editnamelength = 0, editline = 0;
int oldsetting = 0;

void printerr(str_number s) {
  printnl(s_error_prefix);
  print(s);
}

void error() {
  if (history < run_errors) history = run_errors;
  printchar('.');
  while (helpptr > 0) {
    --helpptr;
    printnl(helpline[helpptr]);
  }
  println();
  if (++errorcount == 100) jumpout();
}

void interror(int n) {
  print(' ');
  printchar('(');
  printint(n);
  printchar(')');
  error();
}

void fatalerror(str_number s) {
  normalizeselector();
  printerr(s);
  history = run_fatal;
  jumpout();
}

void overflow(str_number s, int n) {
  normalizeselector();
  printerr(s);
  printchar('=');
  printint(n);
  history = run_fatal;
  jumpout();
}

void confusion(str_number s) {
  normalizeselector();
  printerr(s);
  history = run_fatal;
  jumpout();
}

void normalizeselector() {
  selector = (interaction == batchmode) ? sel_none : sel_terminal;
}

void pauseforinstructions() { interrupt = 0; }

void jumpout() {
  std::fflush(termout);
  uexit(history >= run_errors ? 1 : 0);
}

void giveerrhelp() {}

void begindiagnostic() {
  oldsetting = selector;
}

void enddiagnostic(bool blankline) {
  printnl(s_empty);
  if (blankline) println();
  selector = oldsetting;
}


}  // namespace xryl
