// Math-mode commands: entering and leaving in-line formulas and displays (with the width
// of the line before a display and the equation numbers), and the commands that build
// math lists: characters by math code, scripts, fractions, radicals, accents, delimiters,
// limits and choices. Relies on the nest, the save stack, the scanners, math layout
// (typeset/mathlayout.h), packaging, the line breaker and the page builder.
#pragma once
#include "control/nest.h"
#include "memory/word.h"

namespace xryl {

// Fields of a math list's nest record.
inline pointer& delim_ptr() { return ext_aux(); }          // innermost open left or middle
inline pointer& display_proto_box() { return ext_aux(); }  // display math: the line's model

// Pushes the nest for an in-line math list and opens a group with code c.
void pushmath(int c);
// A math shift in horizontal mode: an in-line formula, or a display when doubled in a
// paragraph (the paragraph so far is broken into lines and its last line measured).
void initmath();
// The equation-number commands in a display: the number is an in-line formula of its own.
void starteqno();
// Fills math field p from the next token, or opens a braced sub-formula for it.
void scanmath(pointer p);
// Appends a noad for math code c (an active character when c is 32768).
void setmathchar(int c);
// The limits commands: sets the subtype of the operator at the tail.
void mathlimitswitch();
// Fills delimiter word p from the next token, or from a 27-bit number when r.
void scandelimiter(pointer p, bool r);
void mathradical();
void mathac();
void appendchoices();
// Ends one part of a choice: stores its list, and opens the next part.
void buildchoices();
// Ends the current math list, appending p (a right or middle delimiter, or null), pops
// the nest and returns the list; a pending fraction takes the list as its denominator.
pointer finmlist(pointer p);
void subsup();
void mathfraction();
void mathleftright();
// Appends the display line b with displacement d to the vertical list (j the prototype
// box of the line before the display, or null).
void appdisplay(pointer j, pointer b, scaled d);
// A math shift in math mode: ends an in-line formula, an equation number or a display.
void aftermath();
// Resumes the paragraph after a display.
void resumeafterdisplay();
// Reads the second math shift that ends a display; a single one is accepted after the
// error. Also after a display's alignment.
void checkseconddollar();

}  // namespace xryl
