// TEMPORARY: what the scanners and the token-list builders use from pieces that have not
// landed yet (the semantic nest, the displays' stand-ins). Each block names its owner;
// when that piece is merged, delete the block here and its stand-ins in seam_scanning.cpp,
// and include the real header instead.
// Names and shapes follow the owners' headers, so the switch changes no caller.
#pragma once
#include <cstdio>
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "strings/display.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "frame/run.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/sparse.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "memory/word.h"
#include "output/dvi.h"              // deadcycles
#include "typeset/pack.h"             // lastbadness
#include "control/nest.h"

namespace xryl {

// ---- semantic nest: the real one (control/nest.h) ----
int enclosingprevgraf();  // prev_graf of the innermost vertical-mode list of the nest

}  // namespace xryl

namespace xryl {
// ---- stand-in state the tests set (goes with the seam) ----
void seam_scanning_reset();       // the nest back to the outer vertical list
}  // namespace xryl
