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

// TEMPORARY (input stack and tokenizer): tokens come from a stack that tests fill; what is
// put back goes on top. An empty feed gives the frozen relax command.
static halfword seam_toks[4096];
static int seam_top = 0;
static int seam_empty_reads = 0;
int scannerstatus = ss_normal;
pointer warningindex = null;
pointer defref = null;
pointer curcs = 0;

static void seam_push(halfword t) {
  if (seam_top == 4096) {
    std::fputs("seam_scanning: feed full\n", stderr);
    std::abort();
  }
  seam_toks[seam_top++] = t;
}

void seam_scanning_feed(const halfword* toks, int n) {
  for (int k = n - 1; k >= 0; --k) seam_push(toks[k]);
}
int seam_scanning_left() { return seam_top; }

void getnext() {
  halfword t;
  if (seam_top > 0) {
    t = seam_toks[--seam_top];
  } else {
    if (++seam_empty_reads > 10000) {
      std::fputs("seam_scanning: reading past the feed\n", stderr);
      std::abort();
    }
    t = cs_token_flag + frozen_relax_cs;
  }
  if (t >= cs_token_flag) {
    curcs = t - cs_token_flag;
    curcmd = eq_type(curcs);
    curchr = equiv(curcs);
    if (curcs == frozen_relax_cs) curcmd = cmd_relax, curchr = relax_code;
  } else {
    curcs = 0;
    curcmd = t / 256;
    curchr = t % 256;
  }
}

void backinput() { seam_push(curtok); }
void backerror() { backinput(); error(); }
void inserror() { backinput(); error(); }

void begintokenlist(pointer p, int t) {
  pointer q = t >= 5 ? link(p) : p;
  halfword buf[4096];
  int n = 0;
  for (; q != null && n < 4096; q = link(q)) buf[n++] = info(q);
  seam_scanning_feed(buf, n);
  if (t < 5) flushlist(p);
}

// TEMPORARY (expansion): only the-command and the conversions are carried out.
void expand() {
  if (curcmd == cmd_the) insthetoks();
  else if (curcmd == cmd_convert) convtoks();
}
void xtoken() {
  while (curcmd > max_command) {
    expand();
    getnext();
  }
  curtok = curcs == 0 ? curcmd * 256 + curchr : cs_token_flag + curcs;
}
void getxtoken() {
  getnext();
  xtoken();
}
pointer condptr = null;
int iflimit = 0, curif = 0;

// TEMPORARY (save stack, sparse arrays): one level, registers above 255 never exist.
int curlevel = 1, curgroup = 0;
void geqworddefine(int p, int32_t w) { eqtb[p].hh.rh = w; }
int maxregnum = 255;
str_number maxreghelpline = s_eight_bit_help;
pointer curptr = null;
void findsaelement(int, int, bool) { curptr = null; }

// TEMPORARY (fonts): the null font only, with seven zero parameters.
static memory_word seam_fontinfo[64];
static int seam_parambase[1] = {-1}, seam_hyphenchar[1] = {'-'}, seam_skewchar[1] = {-1},
           seam_fontbc[1] = {1}, seam_fontec[1] = {0};
static scaled seam_fontsize[1] = {0}, seam_fontdsize[1] = {0};
static str_number seam_fontname[1] = {s_empty};
scaled& font_sc(int k) { return seam_fontinfo[k < 0 || k >= 64 ? 63 : k].hh.rh; }
int fmemptr = 7;
int* parambase = seam_parambase;
int* hyphenchar = seam_hyphenchar;
int* skewchar = seam_skewchar;
int* fontbc = seam_fontbc;
int* fontec = seam_fontec;
scaled* fontsize = seam_fontsize;
scaled* fontdsize = seam_fontdsize;
str_number* fontname = seam_fontname;
void findfontdimen(bool) {
  scanint();
  const int n = curval;
  scanfontident();
  curval = n >= 1 && n <= 7 ? parambase[curval] + n : fmemptr;
}
scaled charmetric(int, int, int) { return 0; }

// TEMPORARY (semantic nest, page builder, packaging).
int seam_mode = vertical_mode;
pointer seam_head = null, seam_tail = null;
static scaled seam_prevdepth = 0;
static int seam_spacefactor = 1000;
int& mode() { return seam_mode; }
pointer& head() { return seam_head; }
pointer& tail() { return seam_tail; }
scaled& prev_depth() { return seam_prevdepth; }
int& space_factor() { return seam_spacefactor; }
int enclosingprevgraf() { return 0; }
int pagecontents = 0;
bool outputactive = false;
scaled pagesofar[8] = {};
int32_t lastpenalty = 0;
scaled lastkern = 0;
pointer lastglue = max_halfword;
int lastnodetype = -1;
int deadcycles = 0;
int insertpenalties = 0;
int lastbadness = 0;

// TEMPORARY (displays): the command's name only; a glue value as its width.
void printmeaning() { printcmdchr(curcmd, curchr); }
void showtokenlist(pointer, pointer, int) {}
void printspec(pointer p, str_number s) {
  printscaled(width(p));
  if (s != 0) print(s);
}

void seam_scanning_reset() {
  seam_top = 0;
  seam_empty_reads = 0;
  scannerstatus = ss_normal;
  curcs = 0;
  condptr = null;
  seam_mode = vertical_mode;
  seam_head = seam_tail = null;
  for (auto& w : seam_fontinfo) w.bits = 0;
}

}  // namespace xryl
