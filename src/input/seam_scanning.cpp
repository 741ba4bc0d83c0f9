// TEMPORARY stand-ins for the pieces declared in seam_scanning.h; each does the least the
// scanners and their tests need. Delete each block when its owner lands.
#include "input/seam_scanning.h"
#include "control/nest.h"
#include "frame/sizes.h"
#include <cstdio>
#include <cstdlib>
#include "input/scanning.h"
#include "input/toklists.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (semantic nest, page builder, packaging).
int enclosingprevgraf() {
  nest[nestptr] = curlist;
  int p = nestptr;
  while (p > 0 && std::abs(static_cast<int>(nest[p].mode)) != vertical_mode) --p;
  return nest[p].prev_graf;
}
// lastpenalty, lastkern, lastglue, lastnodetype, insertpenalties: typeset/pagebuilder.cpp.

void seam_scanning_reset() {
  if (nestsize < 40) nestsize = 40;
  allocnest();
  initnest();
}

}  // namespace xryl
