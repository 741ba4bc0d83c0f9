// TEMPORARY: what the input stack and the tokenizer use from pieces that have not landed
// yet (memory, tables, save stack, conditionals, expansion, scanners, displays, files,
// alignment, terminal). Each block names its owner; when that piece is merged, delete the
// block here and its definitions in seam_tokenizer.cpp, and include the real header instead.
#pragma once
#include <cstdio>
#include "frame/sizes.h"
#include "memory/word.h"
#include "frame/host.h"
#include "frame/terminal.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "strings/display.h"

namespace xryl {

}  // namespace xryl
#include "memory/savestack.h"
namespace xryl {

}  // namespace xryl
#include "input/conditional.h"
#include "input/expand.h"
namespace xryl {

// ---- scanners: landed in input/scanning.h; include it instead of this line ----
void scangeneraltext();  // balanced text, left after scratch_list_head

// ---- file names and transcript ----
void openlogfile();

}  // namespace xryl
