// TEMPORARY: what the assignments and show commands use from pieces that have not landed
// in main yet. Each block names its owner; when that piece is merged, delete the block
// here (and its stand-in in seam_assign.cpp) and include the owner's header instead.
#pragma once
#include <cstdint>
#include "files/filenames.h"
#include "files/fonts.h"
#include "input/scanning.h"
#include "input/seam_scanning.h"
#include "input/toklists.h"
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "control/nest.h"
#include "control/maincontrol.h"
#include "memory/word.h"
#include "output/dvi.h"

namespace xryl {

// ---- the chief loop: the real one ----

}  // namespace xryl
