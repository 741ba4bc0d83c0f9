// TEMPORARY stand-ins for the pieces declared in seam_displays.h. Delete each block when
// its owner lands.
#include "strings/seam_displays.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

}  // namespace xryl
