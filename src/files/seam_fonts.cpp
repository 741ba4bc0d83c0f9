// TEMPORARY stand-ins for the pieces declared in seam_fonts.h. Each does the least that
// file names, the transcript, the fonts and their tests need, reading real tokens from
// the input stack; delete each one when the real piece lands.
#include "files/seam_fonts.h"
#include "input/expand.h"
#include <cstdlib>
#include <cstring>
#include "files/filenames.h"
#include "files/fonts.h"
#include "frame/lineinput.h"
#include "memory/arith.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "strings/pool.h"
#include "strings/print.h"

namespace xryl {


}  // namespace xryl
