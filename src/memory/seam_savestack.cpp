// TEMPORARY seam: minimal stand-ins for pieces other subsystems own, so that the save
// stack and the sparse arrays build and can be tested alone. Delete with
// seam_savestack.h once mem, nodes, cmdchr, the displays, the input stack, and the run
// sequence are merged. Nothing here is the real behaviour of those pieces.
#include "memory/seam_savestack.h"
#include "frame/sizes.h"
#include <cstdlib>
#include "strings/print.h"

namespace xryl {


}  // namespace xryl
