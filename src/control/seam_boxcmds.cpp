// TEMPORARY stand-ins for the pieces declared in seam_boxcmds.h. Each does the least the
// box and paragraph commands and their tests need; none is its owner's real behaviour.
// Delete each block when its owner lands in main.
#include "control/seam_boxcmds.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/savestack.h"

namespace xryl {


}  // namespace xryl
