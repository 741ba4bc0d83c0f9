// TEMPORARY definitions for output/seam_dvi.h: a small table of font fields, a page file
// opened under the job name in the current folder, and the least magnification check.
#include "output/seam_dvi.h"
#include <string>
#include "memory/eqtb.h"
#include "strings/error_seams.h"
#include "strings/pool.h"
#include "typeset/seam_packaging.h"

namespace xryl {

namespace {
struct seam_font {
  uint8_t check[4];
  scaled size, dsize;
  str_number name, area;
};
seam_font seamfonts[seam_font_max + 1];
}  // namespace

const uint8_t* font_check(int f) { return seamfonts[f].check; }
scaled font_size(int f) { return seamfonts[f].size; }
scaled font_dsize(int f) { return seamfonts[f].dsize; }
str_number font_name(int f) { return seamfonts[f].name; }
str_number font_area(int f) { return seamfonts[f].area; }

void seam_set_font(int f, uint32_t check, scaled size, scaled dsize, str_number name,
                   str_number area) {
  seam_font& s = seamfonts[f];
  for (int k = 0; k < 4; ++k) s.check[k] = uint8_t(check >> (24 - 8 * k));
  s.size = size;
  s.dsize = dsize;
  s.name = name;
  s.area = area;
  if (f > fontptr) fontptr = f;
}

str_number outputfilename = 0;

std::FILE* open_page_file() {
  if (jobname == 0) openlogfile();
  std::string name;
  if (jobname != 0)
    for (pool_pointer k = strstart[jobname]; k < strstart[jobname + 1]; ++k)
      name += char(strpool[k]);
  if (name.empty()) name = "xrylout";
  name += ".dvi";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f) {
    for (char c : name) append_char(static_cast<unsigned char>(c));
    outputfilename = makestring();
  }
  return f;
}

void outwhat(pointer) {}

}  // namespace xryl
