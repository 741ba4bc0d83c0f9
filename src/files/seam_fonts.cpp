// TEMPORARY stand-ins for the pieces declared in seam_fonts.h. Each does the least that
// file names, the transcript, the fonts and their tests need, reading real tokens from
// the input stack; delete each one when the real piece lands.
#include "files/seam_fonts.h"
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

// TEMPORARY (expansion): the next token, packed; nothing is expanded.
void getxtoken() {
  getnext();
  curtok = curcs == 0 ? halfword(256 * curcmd + curchr) : halfword(cs_token_flag + curcs);
}

// TEMPORARY (scanners): decimal numbers and dimensions in pt or sp only, without the
// errors of the real scanners (a missing number is 0, a missing unit is pt).
int32_t curval = 0;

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

// The sign and the integer part; leaves the first token after the digits current.
static int32_t seam_scan_digits(bool& negative) {
  negative = false;
  seam_skip_blanks();
  while (seam_is_other('-') || seam_is_other('+') || curcmd == cmd_spacer) {
    if (seam_is_other('-')) negative = !negative;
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

void scanint() {
  bool negative;
  curval = seam_scan_digits(negative);
  if (negative) curval = -curval;
  if (curcmd != cmd_spacer) backinput();
}

void scandimen(bool, bool, bool) {
  bool negative;
  int32_t whole = seam_scan_digits(negative);
  scaled fraction = 0;
  if (seam_is_other('.') || seam_is_other(',')) {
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
  if (seam_keyword(reinterpret_cast<const unsigned char*>("sp"), 2)) {
    v = whole;
  } else {
    (void)seam_keyword(reinterpret_cast<const unsigned char*>("pt"), 2);
    v = int64_t(whole) * 65536 + fraction;
  }
  if (v > max_dimen) v = max_dimen;
  curval = negative ? -int32_t(v) : int32_t(v);
  getxtoken();  // one optional space
  if (curcmd != cmd_spacer) backinput();
}

void scanoptionalequals() {
  seam_skip_blanks();
  if (!seam_is_other('=')) backinput();
}

void scanfontident() {
  seam_skip_blanks();
  if (curcmd == cmd_def_font) {
    curval = cur_font();
  } else if (curcmd == cmd_set_font) {
    curval = curchr;
  } else {
    backinput();
    curval = null_font;
  }
}

// TEMPORARY (definitions): the next token that is not a space.
void getrtoken() {
  do gettoken();
  while (curtok == space_token);
}

// TEMPORARY (host services): plain fopen of nameoffile; document inputs also with ".ryl"
// and metric files with ".gly" added, as the search supplies them.
int rylinputtype = 0;
int glytemp = 0;
bool open_input(std::FILE*& f, int kind, const char* mode) {
  f = std::fopen(nameoffile + 1, mode);
  const char* suffix = kind == skw_gly_format ? ".gly" : kind == skw_ryl_format ? ".ryl" : nullptr;
  if (f == nullptr && suffix != nullptr) {
    char* longer = static_cast<char*>(std::malloc(size_t(namelength) + 6));
    std::memcpy(longer, nameoffile, size_t(namelength) + 2);
    std::strcat(longer + 1, suffix);
    f = std::fopen(longer + 1, mode);
    if (f == nullptr) {
      std::free(longer);
    } else {
      std::free(nameoffile);
      nameoffile = longer;
      namelength = int(std::strlen(longer + 1));
    }
  }
  if (f != nullptr && kind == skw_gly_format) glytemp = std::getc(f);
  return f != nullptr;
}
bool open_output(std::FILE*& f, const char* mode) {
  f = std::fopen(nameoffile + 1, mode);
  return f != nullptr;
}
bool openinnameok(const char*) { return true; }

}  // namespace xryl
