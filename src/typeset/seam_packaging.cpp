// TEMPORARY definitions for typeset/seam_packaging.h: the output flag and the direction
// stack. Remove each with its owner.
#include "typeset/seam_packaging.h"
#include "memory/mem.h"

namespace xryl {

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
