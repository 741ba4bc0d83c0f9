// TEMPORARY stand-ins for the nest and hyphenation, used by the line breaker until their
// owners land (see seam_linebreak.h). No real logic here.
#include "typeset/seam_linebreak.h"

#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/print.h"

namespace xryl {

// ---- hyphenation ----
int curlang = 0, lhyf = 0, rhyf = 0;
bool trienotready = false;
void inittrie() {}
void sethyphindex() {}
void hyphenatefollowingword() {}

}  // namespace xryl
