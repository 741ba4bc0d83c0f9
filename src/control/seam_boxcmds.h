// TEMPORARY: what the box, paragraph and list commands use from pieces that have not landed
// in main yet: the page builder's splitter, discards and box check, the direction markers,
// math and alignment. Every name is its owner's; when an owner's header is merged, delete
// its block here and the stand-ins in seam_boxcmds.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "control/maincontrol.h"      // youcant, normmin; buildpage and newnoad (chief's seam)
#include "control/nest.h"
#include "input/seam_scanning.h"      // lastglue, insertpenalties
#include "memory/word.h"
#include "typeset/linebreak.h"
#include "typeset/seam_linebreak.h"   // curlang
#include "typeset/seam_packaging.h"   // outputactive

namespace xryl {

// ---- page builder (typeset/pagebuilder.h) ----
pointer vsplit(halfword n, scaled h);
extern pointer discptr[4];
extern pointer pagetail;
void boxerror(int n);

// ---- bidirectional typesetting ----
constexpr quarterword end_M_code = 3;  // math node subtype: end of a mirrored run
extern pointer LRtemp;
void removeendM();
void insertendM();

// ---- math ----
pointer finmlist(pointer p);
void buildchoices();

// ---- alignment ----
void alignpeek();
bool fincol();
void finrow();

}  // namespace xryl
