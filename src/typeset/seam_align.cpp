// TEMPORARY stand-ins for typeset/seam_align.h, doing what the math commands will do, in
// the least form the alignment needs. Delete with the header when the math commands land.
#include "typeset/seam_align.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "typeset/pagebuilder.h"

namespace xryl {

extern int curlang;  // language of the paragraph being built (line breaking)

void flushmath() {
  flushnodelist(link(head()));
  flushnodelist(pending_fraction());
  link(head()) = null;
  tail() = head();
  pending_fraction() = null;
}

void resumeafterdisplay() {
  if (curgroup != math_shift_group) confusion(s_al_confusion_group);
  unsave();
  prev_graf() += 3;
  pushnest();
  mode() = horizontal_mode;
  space_factor() = 1000;
  const int32_t l = int_par(current_language);
  curlang = l >= 1 && l <= 255 ? l : 0;
  par_language() = curlang;
  prev_graf() = (normmin(int_par(min_left_hyphen_fragment)) * 64 +
                 normmin(int_par(min_right_hyphen_fragment))) * 65536 + curlang;
  getxtoken();
  if (curcmd != cmd_spacer) backinput();
  if (nestptr == 1) buildpage();
}

}  // namespace xryl
