// TEMPORARY: what expansion and the conditionals use from pieces that have not landed in
// main yet. Each block names its owner; when that piece is merged, delete the block here
// (and its stand-in in seam_expand.cpp) and include the owner's header instead.
#pragma once
#include "frame/sizes.h"
#include "memory/word.h"
#include "strings/display.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/pooltable.h"
#include "input/scanning.h"  // the scanners and token-list builders have landed
#include "input/toklists.h"
#include "files/filenames.h"  // nameinprogress

namespace xryl {

// ---- file names, fonts, the semantic nest ----
void startinput();
bool seam_fontcharexists(int f, int c);  // in range and present after substitution


}  // namespace xryl
