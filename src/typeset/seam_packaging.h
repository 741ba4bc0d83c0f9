// TEMPORARY: what packaging needs from pieces that have not landed yet: the semantic
// nest's tail and previous depth, the page builder's output flag and the direction stack.
// Each declaration goes away when its owner's header lands.
#pragma once
#include "memory/word.h"
#include "strings/display.h"

namespace xryl {

// The semantic nest (chief loop's piece, control/nest.h): the current list.
pointer& tail();
scaled& prev_depth();
constexpr scaled depth_ignored = -65536000;  // -1000pt: no interline glue before the next box

// The page builder's flag (typeset/pagebuilder.h): the output routine is running.
extern bool outputactive;

// The direction stack of bidirectional typesetting: one-word nodes, info the entry.
extern pointer LRptr;
extern int LRproblems;  // 10000 per missing end marker plus 1 per extra one
void pushLR(halfword v);
void popLR();

}  // namespace xryl
