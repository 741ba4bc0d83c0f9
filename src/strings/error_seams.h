// Pieces of other subsystems that the error routines, the terminal and the character tables
// call before those subsystems exist. TEMPORARY: each declaration goes away, and error.cpp,
// terminal.cpp and charset.cpp include the real header, as the owning piece lands.
#pragma once
#include "files/filenames.h"
#include "files/transcript.h"
#include "memory/word.h"

namespace xryl {

}  // namespace xryl
#include "input/inputstack.h"
#include "input/tokenizer.h"
namespace xryl {

// The transcript and the job name have landed: files/filenames.h, files/transcript.h.

// The end of the run.
extern int readyalready;            // 314159 while the engine is initialised
void closefilesandterminate();

// Token-list display.
void tokenshow(pointer p);


}  // namespace xryl
