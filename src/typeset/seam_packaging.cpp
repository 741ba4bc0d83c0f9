// TEMPORARY definitions for typeset/seam_packaging.h: a current list over the contribution
// head, the output flag and the direction stack. Remove each with its owner.
#include "typeset/seam_packaging.h"
#include "memory/mem.h"

namespace xryl {

namespace {
pointer seamtail = null;
scaled seamprevdepth = depth_ignored;
}  // namespace

pointer& tail() {
  if (seamtail == null) seamtail = contribution_head();
  return seamtail;
}
scaled& prev_depth() { return seamprevdepth; }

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
