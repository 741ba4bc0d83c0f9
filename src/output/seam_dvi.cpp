// TEMPORARY definition for output/seam_dvi.h: whatsits do nothing when shipped out until
// the extensions land.
#include "output/seam_dvi.h"

namespace xryl {

void outwhat(pointer) {}

}  // namespace xryl
