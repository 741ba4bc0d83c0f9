// TEMPORARY: what the page builder needs from the semantic nest and the paragraph commands
// before those pieces land (control/nest.h, Part of the box and paragraph commands). Delete
// this file and seam_pagebuilder.cpp then and include the real headers instead.
#pragma once
#include "memory/word.h"
#include "memory/seam_savestack.h"   // the nest stand-in and vertical_mode
#include "typeset/seam_linebreak.h"   // pushnest, popnest (the line breaker's nest stand-in)
#include "typeset/seam_packaging.h"  // tail(), prev_depth(), depth_ignored

namespace xryl {

// ---- semantic nest (control/nest.h) ----
int& mode();          // of the current list (stand-in in input/seam_scanning.cpp)
int& mode_line();     // of the current list; negative for an output routine's list
// The tail of the contribution list: the current list's when the nest is at its outer
// level, else nest[0]'s.
pointer& contrib_tail();
// The head of the current list (head() of the nest), kept by the line breaker's stand-in.
inline pointer& nest_head() { return curlist.headfield; }

// ---- paragraph commands ----
void normalparagraph();  // resets the paragraph shape parameters

}  // namespace xryl
