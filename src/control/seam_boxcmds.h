// TEMPORARY: what the box, paragraph and list commands use from pieces that have not landed
// in main yet (the direction markers, math and alignment) and the hyphenation language.
// Every name is its owner's; when an owner's header is merged, delete its block here and
// the stand-ins in seam_boxcmds.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "control/maincontrol.h"      // youcant, normmin
#include "control/nest.h"
#include "memory/word.h"
#include "typeset/linebreak.h"
#include "typeset/pagebuilder.h"

namespace xryl {

// ---- hyphenation ----
extern int curlang;  // language of the paragraph being built or hyphenated

// ---- math: control/mathcmds.h ----

}  // namespace xryl
