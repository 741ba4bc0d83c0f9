// TEMPORARY: what the line breaker uses from the semantic nest and hyphenation before
// those pieces land. Each block goes away (and linebreak.cpp includes the owner's header
// instead) when its owner merges; the names are the ones their owners will use.
#pragma once
#include "memory/seam_savestack.h"   // curlist, nest and nestptr (another temporary seam)
#include "memory/word.h"
#include "control/nest.h"

namespace xryl {

// ---- the semantic nest: the real one ----

}  // namespace xryl
