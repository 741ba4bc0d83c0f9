// The engine's use of the search library (see searchglue.h).
#include "frame/searchglue.h"
#include <cstring>
#include "search/seekwell.h"

namespace xryl {

// Thin wrappers pass the program identity, generation settings and file searches on to the search
// library, so callers need none of its format constants.
int seekwell_debug = 0;

void search_set_program_name(const char* invocation, const char* progname) {
  skw_set_program_name(invocation, progname);
  // The bits are ORed in, so those already set in the library stay, and 0 changes nothing.
  skw_debug |= static_cast<unsigned>(seekwell_debug);
}

void search_reset_program_name(const char* progname) { skw_reset_program_name(progname); }

void search_set_generation(const char* kind, bool enable) {
  // Matching is exact; other words go unchanged to skw_makeryl_option.
  if (std::strcmp(kind, "gly-default") == 0)
    skw_set_program_enabled(skw_gly_format, enable, skw_src_compile);
  else if (std::strcmp(kind, "ryl-default") == 0)
    skw_set_program_enabled(skw_ryl_format, enable, skw_src_compile);
  else
    skw_makeryl_option(kind, enable);
}

char* findinputfile(const char* name) { return skw_find_file(name, skw_ryl_format, false); }

char* findformatfile(const char* name) { return skw_find_file(name, skw_fmt_format, true); }

char* findpoolfile() { return skw_find_file("xryl.pool", skw_pool_format, true); }

}  // namespace xryl
