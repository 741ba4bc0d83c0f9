// TEMPORARY: what the displays read from the semantic nest and the page builder before
// those pieces exist. Each block names its owner; when that piece lands, delete the block
// here and its definitions in seam_displays.cpp, and include the real header instead.
#pragma once
#include <cstdint>
#include "memory/word.h"
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "control/nest.h"

namespace xryl {

// ---- semantic nest: the real one (control/nest.h) ----

// ---- page builder ----
constexpr int page_empty = 0;
constexpr int split_up = 1;  // type of a page insertion record whose class is split
extern int pagecontents;     // page_empty, 1 inserts only, 2 a box is there
extern scaled pagesofar[8];  // 0 the goal, 1 the total, 2 .. 5 stretch, 6 shrink, 7 depth
extern pointer pagetail;     // last node of the page list
extern bool outputactive;    // an output routine is running (stand-in with the packaging seam)
inline halfword& broken_ins(pointer r) { return info(r + 1); }
void printtotals();          // the page total with its stretch and shrink

}  // namespace xryl
