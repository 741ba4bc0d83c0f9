// Companion faces of the other layouts: the name rule and the table of those loaded.
// Loading goes through readfontinfo, so a missing companion is made by the font
// generator like any other face, or reported like any other.
#include "files/companions.h"

#include <cstdlib>
#include <cstring>

#include "files/fonts.h"
#include "frame/host.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "mkrylgly/layouts.h"
#include "strings/pool.h"

namespace xryl {

namespace {

constexpr int others = mkrylgly::layout_count - 1;  // layouts 1 .. 3
constexpr int unknown = -1;

int tablesize = 0;
signed char* layouts = nullptr;  // per font: its layout, or unknown
int* companions = nullptr;       // per font and layout 1 .. 3: the companion, or unknown

// The length of s's layout ending ("-greek"), 0 when it has none; its layout in l.
int layoutending(str_number s, int& l) {
  const int n = length(s);
  for (l = 1; l <= others; ++l) {
    const char* name = mkrylgly::layout_names[l];
    const int m = int(std::strlen(name)) + 1;
    if (n <= m || strpool[strstart[s] + n - m] != '-') continue;
    if (std::memcmp(&strpool[strstart[s] + n - m + 1], name, size_t(m - 1)) == 0) return m;
  }
  l = 0;
  return 0;
}

}  // namespace

void alloccompanions(int n) {
  std::free(layouts);
  std::free(companions);
  tablesize = n;
  layouts = static_cast<signed char*>(std::malloc(size_t(n)));
  companions = static_cast<int*>(std::malloc(size_t(n) * others * sizeof(int)));
  if (layouts == nullptr || companions == nullptr) {
    std::fputs("! Out of memory for the font arrays\n", stderr);
    uexit(1);
  }
  std::memset(layouts, unknown, size_t(n));
  for (int k = 0; k < n * others; ++k) companions[k] = unknown;
}

int fontlayout(int f) {
  if (f <= null_font || f >= tablesize) return 0;
  if (layouts[f] == unknown) {
    int l;
    layoutending(fontname[f], l);
    layouts[f] = static_cast<signed char>(l);
  }
  return layouts[f];
}

int companionfont(int f, int l) {
  if (l < 1 || l > others || f <= null_font || f >= tablesize) return null_font;
  if (fontlayout(f) == l) return f;
  int& known = companions[f * others + l - 1];
  if (known != unknown) return known;
  // The name: f's own without its layout ending, then the layout's.
  int had;
  const int keep = length(fontname[f]) - layoutending(fontname[f], had);
  const char* tag = mkrylgly::layout_names[l];
  str_room(keep + 1 + int(std::strlen(tag)));
  for (int k = 0; k < keep; ++k) append_char(strpool[strstart[fontname[f]] + k]);
  append_char('-');
  for (const char* t = tag; *t != 0; ++t) append_char(*t);
  const str_number name = makestring();
  int g = null_font;
  for (int h = font_base + 1; h <= fontptr; ++h)
    if (fontsize[h] == fontsize[f] && streqstr(fontname[h], name) && streqstr(fontarea[h], fontarea[f])) {
      g = h;
      break;
    }
  if (g != null_font) {
    flush_string();
  } else {
    g = readfontinfo(font_id_base + f, name, fontarea[f], fontsize[f]);
    if (g != null_font) {
      // Displays name the companion as its face and layout: \tenrm/cyrillic.
      eqtb[font_id_base + g] = eqtb[font_id_base + f];
      const str_number id = text(font_id_base + f);
      if (id != 0) {
        str_room(length(id) + 1 + int(std::strlen(tag)));
        for (int k = strstart[id]; k < strstart[id + 1]; ++k) append_char(strpool[k]);
        append_char('/');
        for (const char* t = tag; *t != 0; ++t) append_char(*t);
        text(font_id_base + g) = makestring();
      }
      // It breaks words (or not, as program text) like its face.
      hyphenchar[g] = hyphenchar[f];
      skewchar[g] = skewchar[f];
    }
  }
  known = g;
  return g;
}

}  // namespace xryl
