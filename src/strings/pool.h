// The string pool: every string the engine keeps, one after another in one byte array.
// Strings 0 .. 255 are the single characters; the pool file (or a format) supplies the rest.
#pragma once
#include "memory/word.h"

namespace xryl {

extern unsigned char* strpool;  // bytes 0 .. poolsize, internal character codes
extern pool_pointer* strstart;  // string s is strpool[strstart[s] .. strstart[s+1]-1]
extern pool_pointer poolptr;    // first unused pool position
extern str_number strptr;       // number of the next string to be made
extern pool_pointer initpoolptr;  // poolptr when the document starts
extern str_number initstrptr;     // strptr when the document starts

inline int length(str_number s) { return strstart[s + 1] - strstart[s]; }
inline int cur_length() { return poolptr - strstart[strptr]; }
inline void append_char(int c) { strpool[poolptr++] = static_cast<unsigned char>(c); }
inline void flush_char() { --poolptr; }
inline void flush_string() { --strptr; poolptr = strstart[strptr]; }

void str_room(int n);             // fatal capacity overflow unless n more bytes fit
str_number makestring();          // closes the string under construction
bool streqbuf(str_number s, int k);   // string s equals buffer[k ..]
bool streqstr(str_number s, str_number t);
str_number searchstring(str_number s);  // an older equal string, or 0
str_number slowmakestring();      // makestring, reusing an equal older string
void printcurrentstring();        // the string under construction, through printchar
bool getstringsstarted();         // the single characters, then the pool file
// The single characters, then the texts of the compiled-in table, as a good pool file gives
// them: for tests and tools that run without a pool file. The arrays must be in place.
void loadpooltable();
char* findpoolfile();             // malloc'd path of xryl.pool, or nullptr

}  // namespace xryl
