// Seekwell: making a missing file on demand through the kind's generation program.
// Relies on ryl-file.h for the kind's generation settings.
#pragma once

namespace xryl {

// The full name of a newly generated readable file of the kind (malloc'd), or null.
char* skw_make_ryl(int kind, const char* name);

}  // namespace xryl
