// The semantic nest: its storage, the starting state, push and pop. Relies on the
// one-word allocator, the configured nestsize, the input line number and the overflow stop.
#include "control/nest.h"
#include "frame/sizes.h"
#include "input/inputstack.h"
#include "memory/mem.h"
#include "strings/error.h"
#include "strings/pooltable.h"

namespace xryl {

liststaterecord* nest = nullptr;
int nestptr = 0;
int maxneststack = 0;
liststaterecord curlist{};
int shownmode = 0;

namespace {
int allocated = -1;  // the nestsize nest was allocated for
}  // namespace

void allocnest() {
  if (nest != nullptr && allocated == nestsize) return;
  delete[] nest;
  nest = new liststaterecord[nestsize + 1]();
  allocated = nestsize;
}

void initnest() {
  nestptr = 0;
  maxneststack = 0;
  curlist = liststaterecord{};
  mode() = vertical_mode;
  head() = tail() = contribution_head();
  ext_aux() = null;
  prev_depth() = depth_ignored;
  mode_line() = 0;
  prev_graf() = 0;
  shownmode = 0;
}

void pushnest() {
  if (nestptr > maxneststack) {
    maxneststack = nestptr;
    if (nestptr == nestsize) overflow(s_overflow_semantic_nest, nestsize);
  }
  nest[nestptr] = curlist;
  ++nestptr;
  head() = getavail();
  tail() = head();
  prev_graf() = 0;
  mode_line() = line;
  ext_aux() = null;
}

void popnest() {
  freeavail(head());
  --nestptr;
  curlist = nest[nestptr];
}

}  // namespace xryl
