// TEMPORARY: what the chief loop calls in pieces that have not landed yet: expansion,
// scanners, fonts, displays, the page builder, and the command routines of boxes and
// paragraphs, math, assignments, extensions and alignment. Every name is the one its owner
// gives; when the owner's header is merged, delete the block here and its stand-ins in
// seam_chief.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "control/boxcmds.h"
#include "control/paragraph.h"
#include "memory/word.h"

namespace xryl {

// ---- boxes, paragraphs and lists: control/boxcmds.h and control/paragraph.h ----

// ---- math: control/mathcmds.h and typeset/mathlayout.h ----

// ---- assignments: control/prefixed.h and control/showcmds.h ----


}  // namespace xryl
