// TEMPORARY seam: what the save stack and the sparse arrays use from pieces that other
// subsystems own (allocators, nodes, command codes, displays, input stack, semantic nest,
// the mode flag). Delete this file and seam_savestack.cpp once those headers are merged;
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
#include "strings/display.h"

namespace xryl {

// ---- semantic nest (control/nest.h) ----
constexpr int vertical_mode = 1;
constexpr int horizontal_mode = 102;
constexpr int math_mode = 203;
struct liststaterecord {
  int16_t modefield;
  pointer headfield, tailfield, extauxfield;
  int pgfield, mlfield;
  memory_word auxfield;
};
extern liststaterecord* nest;
extern int nestptr;
extern liststaterecord curlist;

}  // namespace xryl
