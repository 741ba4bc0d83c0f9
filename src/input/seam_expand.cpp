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
#include "memory/arith.h"
#include "memory/eqtb.h"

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
// TEMPORARY (scanners): dimensions in pt or sp only (a missing unit is pt), and font
// identifiers; no errors.
static bool seam_is_other_char(int c) { return curtok == other_token + c; }
// Reads the two-letter unit ab (either case); puts the tokens back when it is not there.
static bool seam_unit(int a, int b) {
  getxtoken();
  if (curtok == halfword(cmd_letter * 256 + a) || curtok == halfword(cmd_letter * 256 + a - 32)) {
    const halfword t = curtok;
    getxtoken();
    if (curtok == halfword(cmd_letter * 256 + b) || curtok == halfword(cmd_letter * 256 + b - 32))
      return true;
    backinput();
    curtok = t;
  }
  backinput();
  return false;
}
// The sign and the integer part; leaves the first token after the digits current.
static int32_t seam_scan_digits(bool& negative) {
  negative = false;
  do getxtoken();
  while (curcmd == cmd_spacer);
  while (seam_is_other_char('-') || seam_is_other_char('+') || curcmd == cmd_spacer) {
    if (seam_is_other_char('-')) negative = !negative;
    getxtoken();
  }
  int64_t v = 0;
  while (curcs == 0 && curcmd == cmd_other_char && curchr >= '0' && curchr <= '9') {
    v = v * 10 + (curchr - '0');
    if (v > 2147483647) v = 2147483647;
    getxtoken();
  }
  return int32_t(v);
}

void scandimen(bool, bool, bool) {
  bool negative;
  int32_t whole = seam_scan_digits(negative);
  scaled fraction = 0;
  if (seam_is_other_char('.') || seam_is_other_char(',')) {
    int k = 0;
    getxtoken();
    while (curcs == 0 && curcmd == cmd_other_char && curchr >= '0' && curchr <= '9') {
      if (k < 17) dig[k++] = uint8_t(curchr - '0');
      getxtoken();
    }
    fraction = rounddecimals(k);
  }
  backinput();
  int64_t v;
  if (seam_unit('s', 'p')) {
    v = whole;
  } else {
    (void)seam_unit('p', 't');
    v = int64_t(whole) * 65536 + fraction;
  }
  if (v > max_dimen) v = max_dimen;
  curval = negative ? -int32_t(v) : int32_t(v);
  getxtoken();  // one optional space
  if (curcmd != cmd_spacer) backinput();
}

void scanregisternum() { scanint(); }
void scanfourbitint() { scanint(); }
void scanfontident() {
  do getxtoken();
  while (curcmd == cmd_spacer);
  if (curcmd == cmd_def_font) {
    curval = cur_font();
  } else if (curcmd == cmd_set_font) {
    curval = curchr;
  } else {
    backinput();
    curval = 0;  // the null font
  }
}
void scancharnum() { scanint(); }

// TEMPORARY (token lists): the conversions and "the" insert nothing.
void convtoks() {}
void insthetoks() {}
static int seam_readopen[17] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
int* readopen = seam_readopen;

// TEMPORARY (fonts): no font has characters.
bool seam_fontcharexists(int, int) { return false; }

// TEMPORARY (semantic nest): always the outer vertical mode.
int seam_mode() { return 1; }


}  // namespace xryl
