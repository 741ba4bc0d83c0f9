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
int seam_nest_mode = vertical_mode;
pointer seam_head = null;
static int seam_spacefactor = 1000;
int& mode() { return seam_nest_mode; }
pointer& head() { return seam_head; }
int& space_factor() { return seam_spacefactor; }
int enclosingprevgraf() { return 0; }
int32_t lastpenalty = 0;
scaled lastkern = 0;
pointer lastglue = max_halfword;
int lastnodetype = -1;
int insertpenalties = 0;

void seam_scanning_reset() {
  seam_nest_mode = vertical_mode;
  seam_head = null;
  for (auto& w : seam_fontinfo) w.bits = 0;
}

}  // namespace xryl
