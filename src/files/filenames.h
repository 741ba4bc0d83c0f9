// File names: splitting a name into area, name and extension as it is scanned, packing
// names into the host name buffer, making strings of found names, and asking the user for
// another name. Relies on the pool, printing, errors, the line buffer and the terminal.
#pragma once
#include <vector>
#include "frame/host.h"
#include "memory/word.h"

namespace xryl {

extern str_number curname;   // name of the last file name scanned ("" if none)
extern str_number curarea;   // its directory part with the final separator, or ""
extern str_number curext;    // its extension with the leading period, or ""
extern int areadelimiter;    // while scanning: length up to the last separator, or 0
extern int extdelimiter;     // while scanning: length before the last period after it, or 0
extern bool nameinprogress;  // a file name is being scanned: input is not expanded
extern bool stopatspace;     // a space ends a name (false only while re-parsing a found path)
extern str_number jobname;   // the job name; 0 until fixed

// The host name buffer nameoffile / namelength belongs to the host services (frame/host.h).

void beginname();            // starts a new name
bool morename(int c);        // appends c; false when c (a space) ends the name
void endname();              // makes curarea, curname and curext of the name built

// Scans a file name from the input (expanding), ending at a space (consumed) or at a token
// that is not a character (read again).
void scanfilename();

// nameoffile := area a, name n, extension e (through xchr).
void packfilename(str_number n, str_number a, str_number e);

// curarea := "", curname := jobname, curext := e, then packs them.
void packjobname(str_number e);

// nameoffile := the first n characters of the default format name, buffer[a .. b], and
// the format extension.
void packbufferedname(int n, int a, int b);

// The characters of nameoffile as codes: its UTF-8 decoded into layout codes when UTF-8
// input is on and every character has one, else its bytes through xord.
std::vector<unsigned char> nameoffilecodes();

// A new string holding nameoffile, or "?" when that cannot be made now.
str_number makenamestring();
inline str_number amakenamestring() { return makenamestring(); }
inline str_number bmakenamestring() { return makenamestring(); }
inline str_number wmakenamestring() { return makenamestring(); }

extern bool missinginputgiveup;  // a missing input file may be skipped instead of named again

// Reports that the file just packed cannot be opened (s the subject, input or other) and
// reads another name from the terminal, giving it extension e when it has none; fatal in
// the non-stop modes. With missinginputgiveup an input file may be given up instead: in
// the non-stop modes the report is an error, at the terminal the answer is empty or X, or
// the interrupt key is pressed (the interrupt is left pending). False when given up.
bool promptfilename(str_number s, str_number e);

}  // namespace xryl
