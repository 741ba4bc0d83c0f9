// TEMPORARY definitions for typeset/seam_packaging.h: a small metric table, a current list
// over the contribution head, and displays that print nothing. Remove each with its owner.
#include "typeset/seam_packaging.h"
#include "memory/mem.h"

namespace xryl {

namespace {
struct seam_metrics {
  scaled w, h, d;
  bool exists;
};
seam_metrics seamchars[seam_font_max + 1][256];
}  // namespace

bool char_exists(int f, int c) {
  return f > 0 && f <= seam_font_max && c >= 0 && c < 256 && seamchars[f][c].exists;
}
scaled char_width(int f, int c) { return char_exists(f, c) ? seamchars[f][c].w : 0; }
scaled char_height(int f, int c) { return char_exists(f, c) ? seamchars[f][c].h : 0; }
scaled char_depth(int f, int c) { return char_exists(f, c) ? seamchars[f][c].d : 0; }
void seam_set_char(int f, int c, scaled w, scaled h, scaled d) {
  seamchars[f][c] = seam_metrics{w, h, d, true};
  if (f > fontptr) fontptr = f;
}

bool outputactive = false;


pointer LRptr = null;
int LRproblems = 0;
void pushLR(halfword v) {
  pointer t = getavail();
  info(t) = v;
  link(t) = LRptr;
  LRptr = t;
}
void popLR() {
  pointer t = LRptr;
  LRptr = link(t);
  freeavail(t);
}

}  // namespace xryl
