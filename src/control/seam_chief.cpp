// TEMPORARY stand-ins for the pieces declared in seam_chief.h. Each does the least that
// keeps the nest, the save stack and mem sound (mostly nothing); none is the real
// behaviour of its owner. Delete each block when its owner lands.
#include "control/seam_chief.h"
#include "control/prefixed.h"
#include "control/showcmds.h"
#include "strings/seam_displays.h"
#include "files/fonts.h"
#include "control/nest.h"
#include "input/expand.h"
#include "input/seam_expand.h"
#include "input/scanning.h"
#include "typeset/pack.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/seam_packaging.h"
#include "output/dvi.h"

namespace xryl {

// ---- page builder: typeset/pagebuilder.cpp builds the pages now ----
void initpagebuilder();  // typeset/pagebuilder.h, whose names clash with the displays' seam
void init_pagebuilder_seam() { initpagebuilder(); }

// ---- math (TEMPORARY): a formula is a group on its own nest level, dropped at its end ----
void initmath() {
  pushnest();
  mode() = -math_mode;
  pending_fraction() = null;
  newsavelevel(math_shift_group);
}

void aftermath() {
  unsave();
  flushnodelist(link(head()));
  popnest();
}

void subsup() {}
void setmathchar(int) {}

pointer newnoad() {
  const pointer p = getnode(noad_size);
  type(p) = ord_noad;
  subtype(p) = normal;
  mem[nucleus(p)].bits = mem[supscr(p)].bits = mem[subscr(p)].bits = 0;
  return p;
}

// Takes the next token; a left brace opens a math group that the right brace closes.
void scanmath(pointer) {
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if (curcmd == cmd_left_brace) newsavelevel(math_group);
}

void mathac() {}
void starteqno() {}
void mathleftright() {}
void mathlimitswitch() {}
void mathfraction() {}

pointer newstyle(int s) {
  const pointer p = getnode(style_node_size);
  type(p) = style_node;
  subtype(p) = static_cast<quarterword>(s);
  mem[p + 1].bits = mem[p + 2].bits = 0;
  return p;
}

void appendchoices() {}
void mathradical() {}

// ---- alignment (TEMPORARY) ----
void initalign() {}

}  // namespace xryl
