// TEMPORARY definitions for typeset/seam_pagebuilder.h over the nest stand-ins that exist
// so far. Nothing here is the real nest; remove with the header.
#include "typeset/seam_pagebuilder.h"
#include "memory/mem.h"
#include "memory/seam_savestack.h"

namespace xryl {

namespace {
int seam_mode_line = 0;
}  // namespace

int& mode_line() { return seam_mode_line; }

pointer& contrib_tail() { return nestptr == 0 ? tail() : nest[0].tailfield; }

void normalparagraph() {}

}  // namespace xryl
