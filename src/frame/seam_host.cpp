// TEMPORARY seam of the host services: the input stack does not exist yet, so there are
// no open input files to close before the editor runs. Remove when the input stack lands
// with its own closeinputfiles (closing levels 1 .. inopen, each labelled "inputfile").
#include "frame/host.h"

namespace xryl {

void closeinputfiles() {}

}  // namespace xryl
