// TEMPORARY stand-ins for the pieces declared in seam_boxcmds.h. Each does the least the
// box and paragraph commands and their tests need; none is its owner's real behaviour.
// Delete each block when its owner lands in main.
#include "control/seam_boxcmds.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pack.h"

namespace xryl {

// ---- semantic nest (TEMPORARY): the scattered stand-ins saved into the stand-in records ----
namespace {
halfword seamparlanguage = 0;
}  // namespace
int32_t& prev_graf() { return curlist.pgfield; }
pointer& ext_aux() { return curlist.extauxfield; }
halfword& par_language() { return seamparlanguage; }

void pushnest() {
  liststaterecord& r = nest[nestptr];
  r.modefield = static_cast<int16_t>(mode());
  r.headfield = head();
  r.tailfield = tail();
  r.pgfield = curlist.pgfield;
  r.extauxfield = curlist.extauxfield;
  r.mlfield = line;
  r.auxfield.hh.rh = prev_depth();
  r.auxfield.hh.lh = space_factor();
  ++nestptr;
  head() = getavail();
  tail() = head();
  curlist.pgfield = 0;
  curlist.extauxfield = null;
}

void popnest() {
  freeavail(head());
  --nestptr;
  const liststaterecord& r = nest[nestptr];
  mode() = r.modefield;
  head() = r.headfield;
  tail() = r.tailfield;
  curlist.pgfield = r.pgfield;
  curlist.extauxfield = r.extauxfield;
  prev_depth() = r.auxfield.hh.rh;
  space_factor() = r.auxfield.hh.lh;
}

void seam_boxcmds_reset() {
  nestptr = 0;
  mode() = vertical_mode;
  head() = contribution_head();
  tail() = contribution_head();
  link(contribution_head()) = null;
  prev_depth() = depth_ignored;
  space_factor() = 1000;
  curlist.pgfield = 0;
  curlist.extauxfield = null;
  for (pointer& p : discptr) p = null;
  LRtemp = null;
}

// ---- chief loop (TEMPORARY): the command and the mode named in an error ----
void youcant() {
  printerr(s_as_bad);
  printcmdchr(curcmd, curchr);
  print(' ');
  printmode(mode());
}
int normmin(int h) { return h <= 0 ? 1 : h >= 63 ? 63 : h; }

// ---- page builder (TEMPORARY): nothing moves to the page; a split takes nothing ----
pointer discptr[4] = {null, null, null, null};
void buildpage() {}
pointer vsplit(halfword, scaled) { return null; }
void boxerror(int) {}

// ---- line breaking (TEMPORARY): the whole paragraph becomes one line at natural width ----
void linebreak(bool) {
  const pointer p = link(head());
  link(head()) = null;
  popnest();
  if (p != null) appendtovlist(hpack(p, 0, additional));
}

// ---- bidirectional typesetting (TEMPORARY): no markers are ever detached ----
pointer LRtemp = null;
void removeendM() {}
void insertendM() {}

// ---- math (TEMPORARY): an ordinary noad with empty fields; a list is taken whole ----
pointer newnoad() {
  const pointer p = getnode(noad_size);
  type(p) = ord_noad;
  subtype(p) = normal;
  mem[nucleus(p)].hh.rh = mem[nucleus(p)].hh.lh = 0;
  mem[subscr(p)].hh.rh = mem[subscr(p)].hh.lh = 0;
  mem[supscr(p)].hh.rh = mem[supscr(p)].hh.lh = 0;
  return p;
}
pointer finmlist(pointer p) {
  const pointer q = link(head());
  if (p != null) link(tail()) = p;
  popnest();
  return q;
}
void buildchoices() { unsave(); }

// ---- alignment (TEMPORARY): no alignment is ever open ----
void alignpeek() {}
bool fincol() { return false; }
void finrow() {}

}  // namespace xryl

namespace xryl {
// ---- hyphenation (TEMPORARY) ----
int curlang = 0;
}  // namespace xryl
