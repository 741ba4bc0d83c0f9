// TEMPORARY seam of the tables engineer: stand-ins for what option parsing will provide.
// Remove each piece when its owner lands.
#include "memory/cmdchr.h"
#include "memory/eqtb.h"
#include "memory/primitives.h"
#include "strings/pool.h"
#include "strings/print.h"

namespace xryl {


}  // namespace xryl
