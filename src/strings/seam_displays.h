// TEMPORARY: what the displays read from the semantic nest before it exists. Each block
// names its owner; when that piece lands, delete the block here and its definitions in
// seam_displays.cpp, and include the real header instead.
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

}  // namespace xryl
