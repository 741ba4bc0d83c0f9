// Errors and interaction: the interaction mode, the run's outcome, help lines, and the
// routines every error report ends in.
#pragma once
#include "memory/word.h"

namespace xryl {

constexpr int batchmode = 0;
constexpr int nonstopmode = 1;
constexpr int scrollmode = 2;
constexpr int errorstopmode = 3;

constexpr int run_clean = 0;
constexpr int run_warned = 1;
constexpr int run_errors = 2;
constexpr int run_fatal = 3;

extern int interaction;        // batchmode .. errorstopmode
extern int history;            // worst event so far; only rises during the run
extern int errorcount;         // errors since the last paragraph end
extern str_number helpline[6]; // helpline[helpptr-1] is the first line shown
extern int helpptr;            // help lines in use, 0 .. 6
extern bool useerrhelp;        // show the user's help tokens instead of the help lines
extern bool deletionsallowed;  // the dialogue may delete tokens
extern bool OKtointerrupt;     // an interrupt may be acted on now
extern volatile int interrupt; // nonzero when the user asked for an interrupt
extern int editnamestart, editnamelength, editline;  // the dialogue's edit request
extern int oldsetting;         // selector saved by begindiagnostic
extern bool filelineerrors;    // an error begins with FILE:LINE: instead of the prefix

// Sets the help lines: help(a, b, c) shows a, then b, then c.
template <class... S>
inline void help(S... lines) {
  const str_number l[] = {static_cast<str_number>(lines)..., 0};
  helpptr = static_cast<int>(sizeof...(lines));
  for (int i = 0; i < helpptr; ++i) helpline[helpptr - 1 - i] = l[i];
}
inline void help() { helpptr = 0; }

void printerr(str_number s);  // starts an error message on a fresh line
// printerr for an error found at line l of text level name rather than where reading is.
void printerrat(int name, int l, str_number s);
// Prints where text level name stands at line l, the way compilers do ("doc.ryl:3: ");
// the terminal, a pseudo-file and a read stream are named as such.
void printfileline(int name, int l);
void printtextname(int name);  // the file name alone, or what the level reads instead
void error();
void interror(int n);
[[noreturn]] void fatalerror(str_number s);
[[noreturn]] void overflow(str_number s, int n);
[[noreturn]] void confusion(str_number s);
void normalizeselector();
void pauseforinstructions();
[[noreturn]] void jumpout();
void giveerrhelp();
void begindiagnostic();
void enddiagnostic(bool blankline);
void clearforerrorprompt();

}  // namespace xryl
