// The steps of the run sequence that reach into the other subsystems: table set-up,
// allocation of the arrays they own, their starting values, and the page file's end.
// The glue steps are defined in runsteps.cpp; the rest by their owners.
#pragma once
#include <cstdio>
#include "files/fonts.h"
#include "memory/mem.h"
#include "files/transcript.h"
#include "memory/word.h"

namespace xryl {

// Initialisation of the tables: memory, equivalents and hash, primitives.
void init_eqtb_ini();             // equivalents' starting values and the empty hash
void initprim();                  // enters the primitives of compatibility mode
void init_extended_primitives();  // enters the extended-mode primitives
void init_other_runtime_values(); // starting values owned by other subsystems
void allocate_other_arrays(bool ini);  // the arrays whose element types live elsewhere
void setupcharset();              // the character tables (terminal and line input)


// Terminal input and the input stack.
void resetinputmachinery();       // the input stack, buffer and file state emptied
bool initterminal();              // the first line into buffer[loc .. last-1]
int& curloc();                    // reading position of the current input level
int& curlimit();                  // end of the current input level's line


// Steps of the start-up sequence owned by fonts, trie and page file.
void setupfontsandtrie();         // trie and per-font arrays and the null font, if needed

// Files, the chief loop, format files, the page file, the editor.
void finishpagefile();            // closes the page file or says there was no output
[[noreturn]] void calledit();     // runs the editor on the file the user asked for
}  // namespace xryl
