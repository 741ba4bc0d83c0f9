// The terminal: its input file, the first line from the command line or a prompt, and the
// lines read during the run for the dialogue and other prompts.
#pragma once
#include <cstdio>

namespace xryl {

extern std::FILE* termin;     // the terminal input file: standard input unless replaced
extern int termwordcount;     // command-line words left after the options (set by the
extern char** termwords;      //   option parser); topenin uses them once, then sets 0

// Copies the remaining command-line words into the buffer as the first line (each followed
// by a space, trailing blanks removed, translated); a line that does not fit ends the run.
void topenin();

// Makes buffer[loc .. last-1] a non-blank first line, from the command line or by asking
// with "**"; false when the terminal ends first.
bool initterminal();

// Reads a terminal line into buffer[first .. last-1] and copies it to the transcript only;
// end of file on the terminal is a fatal error.
void terminput();

// terminput, except that the interrupt key ends the wait: then false, with the line
// discarded and the interrupt left pending for the next check.
bool terminputinterruptible();

}  // namespace xryl
