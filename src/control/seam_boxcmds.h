// TEMPORARY: what the box, paragraph and list commands use from pieces that have not landed
// in main yet: the nest's pushing and popping, the chief loop's error helpers, the page
// builder, the line breaker, the direction markers, math and alignment. Every name is its
// owner's; when an owner's header is merged, delete its block here and the stand-ins in
// seam_boxcmds.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "input/seam_scanning.h"        // mode, head, space_factor (nest stand-ins)
#include "memory/seam_savestack.h"      // nest, nestptr, curlist (nest stand-ins)
#include "memory/word.h"
#include "typeset/seam_packaging.h"     // tail, prev_depth, depth_ignored, outputactive

namespace xryl {

// ---- semantic nest (control/nest.h) ----
void pushnest();  // saves the current list and starts an empty one with a fresh head
void popnest();   // frees the innermost head and returns to the enclosing list
int32_t& prev_graf();
pointer& ext_aux();
halfword& par_language();
inline void tail_append(pointer p) {
  link(tail()) = p;
  tail() = p;
}
void seam_boxcmds_reset();  // TEMPORARY: only the main vertical list, empty

// ---- chief loop (control/maincontrol.h) ----
void youcant();        // starts the error: the command cannot be used in this mode
int normmin(int h);    // h clamped to 1 .. 63

// ---- page builder (typeset/pagebuilder.h) ----
void buildpage();
pointer vsplit(halfword n, scaled h);
extern pointer discptr[4];
extern pointer pagetail;
void boxerror(int n);

// ---- line breaking (typeset/linebreak.h) ----
void linebreak(bool d);

// ---- bidirectional typesetting ----
constexpr quarterword end_M_code = 3;  // math node subtype: end of a mirrored run
extern pointer LRtemp;
void removeendM();
void insertendM();

// ---- math ----
pointer newnoad();
pointer finmlist(pointer p);
void buildchoices();

// ---- alignment ----
void alignpeek();
bool fincol();
void finrow();

}  // namespace xryl

namespace xryl {
// ---- nest records (control/nest.h names the field tail) ----
inline pointer& list_tail(liststaterecord& r) { return r.tailfield; }
// ---- hyphenation ----
extern int curlang;  // the language of the paragraph being built or hyphenated
}  // namespace xryl
