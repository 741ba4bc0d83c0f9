// TEMPORARY stand-ins for the nest and hyphenation, used by the line breaker until their
// owners land (see seam_linebreak.h). No real logic here.
#include "typeset/seam_linebreak.h"

#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/print.h"

namespace xryl {

}  // namespace xryl
