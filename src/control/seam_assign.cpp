// TEMPORARY stand-ins for the pieces declared in seam_assign.h. Each does the least the
// assignment tests need and none is its owner's real behaviour; delete each block when
// its owner lands in main.
#include "control/seam_assign.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/pool.h"

namespace xryl {

// ---- scanners (TEMPORARY) ----
void scanoptionalequals() {
  do getxtoken(); while (curcmd == cmd_spacer);
  if (curtok != other_token + '=') backinput();
}

bool scankeyword(str_number s) {
  pointer p = backup_list_head();
  link(p) = null;
  pool_pointer k = strstart[s];
  while (k < strstart[s + 1]) {
    getxtoken();
    const int c = strpool[k];
    if (curcs == 0 && (curchr == c || curchr == c - 'a' + 'A')) {
      const pointer q = getavail();
      link(p) = q;
      info(q) = curtok;
      p = q;
      ++k;
    } else if (curcmd != cmd_spacer || p != backup_list_head()) {
      backinput();
      if (p != backup_list_head()) backlist(link(backup_list_head()));
      return false;
    }
  }
  flushlist(link(backup_list_head()));
  return true;
}

void scanfifteenbitint() { scanint(); }

void scanglue(int) {
  scanint();
  const pointer q = newspec(zero_glue_spec);
  width(q) = curval;
  curval = q;
}

// ---- token lists (TEMPORARY): #1 .. #9 parameters, balanced bodies, expansion of
// parameterless macros only when xpand ----
std::FILE* readfile[16];

pointer scantoks(bool macrodef, bool xpand) {
  defref = getavail();
  token_ref_count(defref) = null;
  pointer p = defref;
  auto store = [&p](halfword t) {
    const pointer q = getavail();
    info(q) = t;
    link(p) = q;
    p = q;
  };
  if (macrodef) {
    for (;;) {
      gettoken();
      if (curcmd == cmd_left_brace) break;
      if (curcmd == cmd_mac_param) {
        gettoken();
        store(match_token + curchr);
      } else {
        store(curtok);
      }
    }
    store(end_match_token);
  } else {
    do gettoken(); while (curcmd == cmd_spacer);  // the left brace
  }
  int balance = 1;
  for (;;) {
    if (xpand) getxtoken();
    else gettoken();
    if (curcmd == cmd_left_brace) ++balance;
    if (curcmd == cmd_right_brace && --balance == 0) break;
    if (macrodef && curcmd == cmd_mac_param) {
      gettoken();
      if (curcmd != cmd_mac_param) {
        store(256 * cmd_out_param + curchr - '0');
        continue;
      }
    }
    store(curtok);
  }
  return p;
}

void readtoks(int32_t, pointer, int) {
  defref = getavail();
  token_ref_count(defref) = null;
  curval = defref;
}

pointer thetoks() {
  link(scratch_list_head()) = null;
  return scratch_list_head();
}

// ---- chief loop (TEMPORARY) ----
void reportillegalcase() {}

// ---- page builder (TEMPORARY) ----
int deadcycles = 0;
int insertpenalties = 0;

// ---- boxes (TEMPORARY): the box specification is left unread ----
void scanbox(int32_t) {}

// ---- fonts (TEMPORARY): room for a few parameters of the null font ----
static font_word seam_fontinfo[16];
static int seam_hyphenchar[4], seam_skewchar[4];
font_word* fontinfo = seam_fontinfo;
int* hyphenchar = seam_hyphenchar;
int* skewchar = seam_skewchar;
void newfont(int) {}
void findfontdimen(bool) {
  scanint();
  const int n = curval;
  scanfontident();
  curval = n >= 1 && n <= 7 ? n : 0;
}

// ---- file names (TEMPORARY): names are never scanned ----
str_number curname = 0, curarea = 0, curext = 0;
bool stopatspace = true;
void beginname() {}
bool morename(int) { return true; }
void endname() {}
void scanfilename() {}
void packfilename(str_number, str_number, str_number) {}

// ---- hyphenation (TEMPORARY): the data is skipped ----
void newhyphexceptions() {
  do gettoken(); while (curcmd != cmd_right_brace);
}
void newpatterns() {
  do gettoken(); while (curcmd != cmd_right_brace);
}

}  // namespace xryl
