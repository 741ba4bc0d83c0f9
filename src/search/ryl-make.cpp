// Seekwell: on-demand generation. For now no program is ever run: every request
// answers none, after the same checks of the kind's settings that the real one makes.
// Relies on ryl-file.h.
#include "search/ryl-make.h"
#include "search/ryl-file.h"

namespace xryl {

char* skw_make_ryl(int kind, const char* name) {
  skw_init_format(kind);
  const skw_kind_info& k = skw_kinds[kind];
  if (!k.program || !k.program_enabled || !name) return nullptr;
  // Running the program, reading its answer and recording it come with the generation
  // scripts; until then a missing file stays missing.
  return nullptr;
}

}  // namespace xryl
