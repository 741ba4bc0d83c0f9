// Line input: the line buffer, reading one line of a host text file into it, and the
// character translation tables every byte passes through on its way in and out.
#pragma once
#include <cstdio>

namespace xryl {

extern unsigned char* buffer;  // bufsize + 1 bytes: the lines being read
extern int first;              // first unused position of buffer
extern int last;               // end of the line just read
extern int maxbufstack;        // largest last seen (statistics)

extern unsigned char xord[256];  // external byte to internal code
extern unsigned char xchr[256];  // internal code to external byte
extern bool isprintable[256];    // printed as itself rather than in two-caret notation
extern bool readsinterruptible;  // a pending interrupt ends the line being read

// Reads the next line of f into buffer[first .. last-1], without its line end (LF, CR LF or
// a lone CR) and trailing blanks, translated through xord (or, with UTF-8 input on, decoded
// into layout codes, its faults recorded for the reader to report); buffer[last] is free.
// False only at end of file with nothing read. A line that does not fit ends the run.
bool input_line(std::FILE* f);

// For the pool file reader: true for a missing file, a file at its end, or when the next
// byte is end of file; fileeoln also when the next byte is a line feed. Neither consumes.
bool fileeof(std::FILE* f);
bool fileeoln(std::FILE* f);

// Writes the two-line buffer-overflow message to standard error and ends the run with
// status 1 (through the closing path once the engine is running).
[[noreturn]] void bufferoverflow();

}  // namespace xryl
