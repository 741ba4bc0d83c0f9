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

// TEMPORARY (scanners): keywords, the optional equals sign, without the real scanners'
// errors (the numbers, dimensions and font identifiers are stood in for by the expansion
// seam, input/seam_expand.cpp).

static void seam_skip_blanks() {
  do getxtoken();
  while (curcmd == cmd_spacer);
}

static bool seam_is_other(int c) { return curcs == 0 && curcmd == cmd_other_char && curchr == c; }

// Matches the letters w[0 .. len-1], upper case too, after optional spaces; on a mismatch
// every token read is put back.
static bool seam_keyword(const unsigned char* w, int len) {
  halfword matched[32];
  int n = 0;
  for (int k = 0; k < len;) {
    getxtoken();
    const int c = w[k];
    if (curcs == 0 && n < 32 && (curchr == c || (c >= 'a' && c <= 'z' && curchr == c - 'a' + 'A'))) {
      matched[n++] = curtok;
      ++k;
    } else if (curcmd != cmd_spacer || n > 0) {
      backinput();
      while (n > 0) {
        curtok = matched[--n];
        backinput();
      }
      return false;
    }
  }
  return true;
}

bool scankeyword(str_number s) { return seam_keyword(strpool + strstart[s], length(s)); }

void scanoptionalequals() {
  seam_skip_blanks();
  if (!seam_is_other('=')) backinput();
}

// TEMPORARY (definitions): the next token that is not a space.
void getrtoken() {
  do gettoken();
  while (curtok == space_token);
}

}  // namespace xryl
