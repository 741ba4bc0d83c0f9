// TEMPORARY: the pieces of other subsystems that file names, the transcript and the fonts
// call before those subsystems exist: the scanners and the definitions' name reader.
// Each declaration keeps the owner's name and shape; delete it and its stand-in in
// seam_fonts.cpp, and include the real header, as the owner lands.
#pragma once
#include <cstdint>
#include <cstdio>
#include "frame/host.h"
#include "search/ryl-file.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/word.h"

namespace xryl {

}  // namespace xryl
#include "input/expand.h"       // getxtoken
#include "input/scanning.h"  // the scanners have landed
#include "frame/sizes.h"
#include "strings/display.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/pooltable.h"
#include "input/toklists.h"
#include "files/filenames.h"
#include "files/transcript.h"
namespace xryl {

// The definitions' target (control/assignments).
void getrtoken();

}  // namespace xryl
#include "input/expand.h"       // getxtoken
namespace xryl {

// The definitions' target (control/assignments).
void getrtoken();

// Host services not yet in frame/host.h (aclose is there).
extern int rylinputtype;       // 1 while a document input file is opened
extern int glytemp;            // the first byte of a metric file, read when opened
bool open_input(std::FILE*& f, int kind, const char* mode);
bool open_output(std::FILE*& f, const char* mode);
bool openinnameok(const char* name);

}  // namespace xryl
