// Printing meanings in words: a command with its modifier, and the parameter names.
// Relies on the primitive table (memory/primitives.h) and the printers (strings/print.h).
#pragma once
#include "memory/word.h"

namespace xryl {

// Prints command c with modifier o: a primitive as its escaped name, other meanings in a
// few words (characters, shorthand values, registers, fonts, macros).
void printcmdchr(int c, halfword o);

// The escaped name of integer parameter n (0 .. 67), dimension parameter n (0 .. 20) or
// glue parameter n (0 .. 17); another n prints a text saying the parameter is unknown.
void printparam(int n);
void printlengthparam(int n);
void printskipparam(int n);

}  // namespace xryl
