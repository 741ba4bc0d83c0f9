// TEMPORARY stand-ins for packaging, displays, fonts, the nest and hyphenation, used by
// the line breaker until their owners land (see seam_linebreak.h). No real logic here:
// hpack only measures and sets the glue, and reports nothing.
#include "typeset/seam_linebreak.h"

#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/print.h"

namespace xryl {

// ---- packaging ----
pointer adjusttail = null;
int packbeginline = 0;

pointer hpack(pointer p, scaled w, int m) {
  const pointer r = newnullbox();
  list_ptr(r) = p;
  scaled x = 0;
  scaled st[4] = {0, 0, 0, 0}, sh[4] = {0, 0, 0, 0};
  pointer prev = r + list_offset;  // link(prev) is p
  for (pointer q = p; q != null; q = link(prev)) {
    if (is_char_node(q)) {
      x += charwidth(font(q), character(q));
    } else {
      switch (type(q)) {
        case hlist_node: case vlist_node: case rule_node: case kern_node: case math_node:
          x += width(q);
          break;
        case ligature_node: x += charwidth(font(lig_char(q)), character(lig_char(q))); break;
        case glue_node: {
          const pointer g = glue_ptr(q);
          x += width(g);
          st[stretch_order(g)] += stretch(g);
          sh[shrink_order(g)] += shrink(g);
          break;
        }
        case adjust_node:
          if (adjusttail != null) {  // its material migrates to the adjustment list
            link(prev) = link(q);
            link(adjusttail) = adjust_ptr(q);
            while (link(adjusttail) != null) adjusttail = link(adjusttail);
            freenode(q, small_node_size);
            continue;
          }
          break;
        default: break;
      }
    }
    prev = q;
  }
  if (adjusttail != null) link(adjusttail) = null;
  if (m == additional) w += x;
  width(r) = w;
  x = w - x;
  if (x != 0) {
    const scaled* t = x > 0 ? st : sh;
    int o = 3;
    while (o > 0 && t[o] == 0) --o;
    glue_order(r) = static_cast<quarterword>(o);
    glue_sign(r) = t[o] == 0 ? normal : x > 0 ? stretching : shrinking;
    if (t[o] != 0) glue_set(r) = static_cast<double>(x > 0 ? x : -x) / t[o];
    if (x < 0 && o == 0 && t[0] < -x) glue_set(r) = 1.0;
  }
  return r;
}

void appendtovlist(pointer b) {
  link(curlist.tailfield) = b;
  curlist.tailfield = b;
}

// ---- displays ----
int fontinshortdisplay = 0;

void shortdisplay(pointer p) {
  for (; p != null; p = link(p)) {
    if (is_char_node(p)) {
      printchar(character(p));
      continue;
    }
    switch (type(p)) {
      case rule_node: printchar('|'); break;
      case glue_node: if (glue_ptr(p) != zero_glue_spec) printchar(' '); break;
      case math_node: printchar('$'); break;
      case ligature_node: shortdisplay(lig_ptr(p)); break;
      case disc_node: {
        shortdisplay(pre_break(p));
        shortdisplay(post_break(p));
        for (int n = replace_count(p); n > 0 && link(p) != null; --n) p = link(p);
        break;
      }
      case penalty_node: case kern_node: break;
      default: printchar('['); printchar(']'); break;
    }
  }
}

// ---- fonts ----
namespace {
scaled seamwidths[256];
bool seamwidthsset = false;
}
void seam_setcharwidth(int c, scaled w) {
  if (!seamwidthsset) {
    for (scaled& v : seamwidths) v = 5 * 65536;
    seamwidthsset = true;
  }
  seamwidths[c & 255] = w;
}
scaled charwidth(quarterword, quarterword c) {
  if (!seamwidthsset) seam_setcharwidth(0, 5 * 65536);
  return seamwidths[c & 255];
}

// ---- the nest ----
void pushnest() {
  nest[nestptr++] = curlist;
  curlist.headfield = curlist.tailfield = getavail();
  curlist.pgfield = 0;
  curlist.extauxfield = null;
}
void popnest() {
  freeavail(curlist.headfield);
  curlist = nest[--nestptr];
}

// ---- hyphenation ----
int curlang = 0, lhyf = 0, rhyf = 0;
bool trienotready = false;
void inittrie() {}
void sethyphindex() {}
void hyphenatefollowingword() {}

}  // namespace xryl
