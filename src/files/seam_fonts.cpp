// TEMPORARY stand-ins for the pieces declared in seam_fonts.h. Each does the least that
// file names, the transcript, the fonts and their tests need; delete each one when the
// real piece lands.
#include "files/seam_fonts.h"
#include <cstdlib>
#include <cstring>
#include "frame/lineinput.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "files/filenames.h"

namespace xryl {

// TEMPORARY (save stack): assignments without saving.
void eqdefine(int p, int t, halfword e) {
  eq_type(p) = quarterword(t);
  equiv(p) = e;
}
void geqdefine(int p, int t, halfword e) {
  eq_level(p) = 1;
  eqdefine(p, t, e);
}

// TEMPORARY (tokenizer and expansion): tokens come from the queue given by seam_feed.
pointer curcs = 0;
int openparens = 0;
static std::FILE* seam_files[16];
std::FILE** inputfile = seam_files;
static seam_token seam_queue[64];
static int seam_pos = 0, seam_end = 0;
void seam_feed(const seam_token* t, int n) {
  seam_pos = 16;  // room in front for backinput
  seam_end = seam_pos;
  for (int k = 0; k < n && seam_end < 64; ++k) seam_queue[seam_end++] = t[k];
}
void getxtoken() {
  const seam_token t = seam_pos < seam_end ? seam_queue[seam_pos++] : seam_token{cmd_relax, 256};
  curcmd = t.cmd;
  curchr = t.chr;
  const bool character = t.cmd <= cmd_other_char && t.chr <= 255;
  curcs = character ? 0 : frozen_relax_cs;
  curtok = character ? 256 * t.cmd + t.chr : cs_token_flag + curcs;
}
void backinput() {
  if (seam_pos > 0) seam_queue[--seam_pos] = {curcmd, curchr};
}
void firmuptheline() { curinput.limit = last; }

// TEMPORARY (scanners): the values and keywords queued as special tokens.
int32_t curval = 0;
static bool seam_next_is(int cmd, int chr) {
  return seam_pos < seam_end && seam_queue[seam_pos].cmd == cmd &&
         (chr < 0 || seam_queue[seam_pos].chr == chr);
}
bool scankeyword(str_number s) {
  if (!seam_next_is(seam_keyword_cmd, s)) return false;
  ++seam_pos;
  return true;
}
void scanint() { curval = seam_next_is(seam_value_cmd, -1) ? seam_queue[seam_pos++].chr : 0; }
void scandimen(bool, bool, bool) { scanint(); }
void scanfontident() { scanint(); }
void scanoptionalequals() {
  if (seam_next_is(cmd_other_char, '=')) ++seam_pos;
}
void getrtoken() {
  curcs = seam_next_is(seam_cs_cmd, -1) ? seam_queue[seam_pos++].chr : frozen_relax_cs;
  curtok = cs_token_flag + curcs;
}

// TEMPORARY (mode of operation).
int Xrylmode = 0;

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
