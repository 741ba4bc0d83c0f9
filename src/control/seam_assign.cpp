// TEMPORARY stand-ins for the pieces declared in seam_assign.h. Each does the least the
// assignment tests need and none is its owner's real behaviour; delete each block when
// its owner lands in main.
#include "control/seam_assign.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// ---- boxes (TEMPORARY): the box specification is left unread ----
void scanbox(int32_t) {}

// ---- hyphenation (TEMPORARY): the data is skipped ----
void newhyphexceptions() {
  do gettoken(); while (curcmd != cmd_right_brace);
}
void newpatterns() {
  do gettoken(); while (curcmd != cmd_right_brace);
}

}  // namespace xryl
