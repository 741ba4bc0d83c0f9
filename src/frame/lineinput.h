// Line input: the line buffer and the character translation tables.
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

bool input_line(std::FILE* f);  // reads the next line of f into buffer[first .. last-1]

}  // namespace xryl
