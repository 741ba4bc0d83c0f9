// Pieces of other subsystems that the error routines, the terminal and the character tables
// call before those subsystems exist. TEMPORARY: each declaration goes away, and error.cpp,
// terminal.cpp and charset.cpp include the real header, as the owning piece lands.
#pragma once
#include "files/filenames.h"
#include "files/transcript.h"
#include "memory/word.h"

namespace xryl {

// Input levels (input stack). A text level has state != st_token_list; name 0 is the terminal,
// names above 19 are source files.
constexpr int st_token_list = 0;
constexpr int st_new_line = 33;
struct instaterecord {
  int state, index, start, loc, limit, name;
};
extern instaterecord curinput;      // the level being read
extern instaterecord* inputstack;   // levels below curinput, 0 .. inputptr - 1
extern int inputptr;                // levels below the current one
extern int baseptr;                 // set by showcontext: innermost level reading a file, or 0
extern int line;                    // line number in the current file
void showcontext();                 // prints the input context; sets baseptr
void beginfilereading();            // pushes a terminal text level starting at first
void endfilereading();              // pops the current text level, giving its line space back

// The tokenizer's current token.
extern halfword curtok;
extern int curcmd, curchr;
extern int alignstate;
void gettoken();                    // next token without expansion
extern int seamtokenstaken;         // tokens gettoken has taken (for tests of the dialogue)

// The transcript and the job name have landed: files/filenames.h, files/transcript.h.

// The end of the run.
extern int readyalready;            // 314159 while the engine is initialised
void closefilesandterminate();

// Token-list display.
void tokenshow(pointer p);

// The translation file's search (host-files kind); a malloc'd full name or nullptr.
char* findtranslationfile(const char* name);

}  // namespace xryl
