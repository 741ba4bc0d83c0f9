// Packaging: hboxes and vboxes from lists at natural or given sizes, with their glue
// setting and badness reports, and boxes appended to vertical lists with baseline glue.
// Relies on the nodes (memory/nodes.h), arithmetic (badness) and the parameters of eqtb.
#pragma once
#include "memory/word.h"

namespace xryl {

constexpr int exactly = 0;     // the size argument is the box's size
constexpr int additional = 1;  // the size argument is added to the natural size

extern scaled totalstretch[4];  // stretch of the list being packed, per glue order
extern scaled totalshrink[4];   // shrink of the list being packed, per glue order
// The highest glue order (0 finite .. 3) whose total in t, totalstretch or totalshrink, is
// nonzero; 0 when none is.
inline int highest_order(const scaled* t) {
  for (int o = 3; o > 0; --o)
    if (t[o] != 0) return o;
  return 0;
}
extern int lastbadness;         // badness of the last box packed; 1000000 when overfull
extern pointer adjusttail;      // when not null, the tail receiving migrated material
extern int packbeginline;       // 0; a paragraph's first line; minus an alignment's first

// A new hlist node for the list p at width w (mode exactly) or natural width plus w
// (mode additional). Moves insertions, marks and adjustments after adjusttail when that
// is not null, and reports boxes badly set.
pointer hpack(pointer p, scaled w, int m);

// A new vlist node for the list p at height h in mode m whose depth is at most l
// (max_dimen for no limit).
pointer vpackage(pointer p, scaled h, int m, scaled l);
inline pointer vpack(pointer p, scaled h, int m) { return vpackage(p, h, m, max_dimen); }

// Appends box b to the current vertical list, preceded by the glue that keeps its
// baseline baseline_distance_glue below the previous one (or interline_glue when too close).
void appendtovlist(pointer b);

// Scans a box specification ("to" or "spread" and a dimension, else spread 0) and the left
// brace after it, pushes the mode and the size on the save stack and opens a group with
// code c. With threecodes the word the caller pushed last stays on top of them.
void scanspec(int c, bool threecodes);

}  // namespace xryl
