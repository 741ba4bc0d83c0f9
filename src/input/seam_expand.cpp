// TEMPORARY stand-ins for the pieces declared in seam_expand.h that no landed subsystem
// provides yet. Each does the least the expansion tests need; delete each one when its
// owner lands (file names, fonts, the semantic
// nest, the displays).
#include "input/expand.h"
#include "input/seam_expand.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "strings/error.h"
#include "strings/print.h"
#include "memory/arith.h"
#include "memory/eqtb.h"

namespace xryl {


// TEMPORARY (fonts): no font has characters.
bool seam_fontcharexists(int, int) { return false; }


}  // namespace xryl
