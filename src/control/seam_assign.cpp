// TEMPORARY stand-ins for the pieces declared in seam_assign.h. Each does the least the
// assignment tests need and none is its owner's real behaviour; delete each block when
// its owner lands in main.
#include "control/seam_assign.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

}  // namespace xryl
