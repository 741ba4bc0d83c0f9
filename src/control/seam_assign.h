// TEMPORARY: what the assignments and show commands use from pieces that have not landed
// in main yet. Each block names its owner; when that piece is merged, delete the block
// here (and its stand-in in seam_assign.cpp) and include the owner's header instead.
#pragma once
#include <cstdint>
#include "files/filenames.h"
#include "files/fonts.h"
#include "input/scanning.h"
#include "input/seam_scanning.h"
#include "input/toklists.h"
#include "memory/seam_savestack.h"
#include "memory/word.h"
#include "output/dvi.h"

namespace xryl {

// ---- the semantic nest (control/nest.h): field access over the stand-in record ----
inline int16_t& list_mode(liststaterecord& r) { return r.modefield; }
inline int32_t& list_prev_graf(liststaterecord& r) { return r.pgfield; }
inline memory_word& list_aux(liststaterecord& r) { return r.auxfield; }

// ---- the chief loop (control/maincontrol.h) ----
void reportillegalcase();

// ---- boxes (the box commands) ----
constexpr int32_t box_flag = 010000000000;
constexpr int32_t global_box_flag = box_flag + 32768;
void scanbox(int32_t boxcontext);

// ---- hyphenation ----
void newhyphexceptions();
void newpatterns();

}  // namespace xryl
