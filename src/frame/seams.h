// TEMPORARY: the pieces of other subsystems that the run sequence calls before they
// exist. Each is a stub in seam_frame.cpp; delete a declaration and its stub as the
// real piece lands (the real one must keep the name, or the caller changes with it).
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

// The search library.

// Terminal input and the input stack.
void resetinputmachinery();       // the input stack, buffer and file state emptied
bool initterminal();              // the first line into buffer[loc .. last-1]
int& curloc();                    // reading position of the current input level
int& curlimit();                  // end of the current input level's line

// The tables' mode of operation.

// Steps of the start-up sequence owned by fonts, trie and page file.
void setupfontsandtrie();         // trie and per-font arrays and the null font, if needed

// Files, the chief loop, format files, the page file, the editor.
void finishpagefile();            // closes the page file or says there was no output
[[noreturn]] void calledit();     // runs the editor on the file the user asked for


}  // namespace xryl
