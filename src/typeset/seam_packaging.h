// TEMPORARY: what packaging needs from pieces that have not landed yet: the page
// builder's output flag and the direction stack. Each declaration goes away when its
// owner's header lands.
#pragma once
#include "memory/word.h"
#include "control/nest.h"
#include "strings/display.h"

namespace xryl {

// The page builder's flag (typeset/pagebuilder.h): the output routine is running.
extern bool outputactive;

// The direction stack of bidirectional typesetting: one-word nodes, info the entry.
extern pointer LRptr;
extern int LRproblems;  // 10000 per missing end marker plus 1 per extra one
void pushLR(halfword v);
void popLR();

}  // namespace xryl
