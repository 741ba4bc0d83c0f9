// TEMPORARY seam: what the save stack and the sparse arrays use from pieces that other
// subsystems own (allocators, nodes, command codes, displays, input stack, the mode
// flag). Delete this file and seam_savestack.cpp once those headers are merged;
// savestack.cpp and sparse.cpp then include the real headers instead.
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
#include "control/nest.h"
#include "strings/display.h"

namespace xryl {

}  // namespace xryl
