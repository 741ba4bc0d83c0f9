// TEMPORARY stand-ins for the pieces declared in seam_expand.h that no landed subsystem
// provides yet. Each does the least the expansion tests need; delete each one when its
// owner lands (the scanners, the token-list builders, file names, fonts, the semantic
// nest, the displays).
#include "input/expand.h"
#include "input/seam_expand.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "strings/error.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (scanners): decimal integers only, optional minus signs, one optional space.
int curval = 0, curvallevel = 0, radix = 0, curorder = 0;
void scanint() {
  bool negative = false;
  do {
    getxtoken();
    if (curtok == other_token + '-') negative = !negative;
  } while (curcmd == cmd_spacer || curtok == other_token + '-');
  curval = 0;
  radix = 10;
  while (curtok >= other_token + '0' && curtok <= other_token + '9') {
    curval = curval * 10 + (curtok - other_token - '0');
    getxtoken();
  }
  if (curcmd != cmd_spacer) backinput();
  if (negative) curval = -curval;
}
void scandimen(bool, bool, bool) { scanint(); }
void scanregisternum() { scanint(); }
void scanfourbitint() { scanint(); }
void scanfontident() { scanint(); }
void scancharnum() { scanint(); }

// TEMPORARY (token lists): the conversions and "the" insert nothing.
void convtoks() {}
void insthetoks() {}
static int seam_readopen[17] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
int* readopen = seam_readopen;

// TEMPORARY (file names): no file name is ever being scanned.
bool nameinprogress = false;

// TEMPORARY (fonts): no font has characters.
bool seam_fontcharexists(int, int) { return false; }

// The displays' command tracing stand-in lives in control/seam_chief.cpp.

}  // namespace xryl
