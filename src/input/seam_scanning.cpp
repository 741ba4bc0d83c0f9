// TEMPORARY stand-ins for the pieces declared in seam_scanning.h; each does the least the
// scanners and their tests need. Delete each block when its owner lands.
#include "input/seam_scanning.h"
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
int seam_nest_mode = vertical_mode;
pointer seam_head = null;
static int seam_spacefactor = 1000;
int& mode() { return seam_nest_mode; }
pointer& head() { return seam_head; }
int& space_factor() { return seam_spacefactor; }
int enclosingprevgraf() { return 0; }
// lastpenalty, lastkern, lastglue, lastnodetype, insertpenalties: typeset/pagebuilder.cpp.

void seam_scanning_reset() {
  seam_nest_mode = vertical_mode;
  seam_head = null;
}

}  // namespace xryl
