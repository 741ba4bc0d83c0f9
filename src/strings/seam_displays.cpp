// TEMPORARY stand-ins for the pieces declared in seam_displays.h: the storage of the nest
// and of the page builder's state, and its totals printer. Delete each block when its
// owner lands.
#include "strings/seam_displays.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

}  // namespace xryl
