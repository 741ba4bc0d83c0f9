// UTF-8 input lines and the printed forms of layout codes. The layout's characters come
// from the one table the font generator and the renderer use, so the three never disagree.
#include "frame/utf8input.h"
#include "frame/lineinput.h"
#include "mkrylgly/encoding.h"

namespace xryl {

int unicodeinput = 0;
utf8_fault linefaults[max_line_faults];
int linefaultcount = 0;

namespace {

// Code points of the layout's codes (0 for ASCII and unused codes), and the letters of the
// ligature codes, filled once from the layout table.
struct layout_tables {
  uint32_t point[256] = {};
  unsigned char letters[256][4] = {};  // 0-ended; empty but for the ligatures
  layout_tables() {
    for (int c = 160; c < 256; ++c) point[c] = uint32_t(c);
    for (const mkrylgly::Slot& s : mkrylgly::extra_slots) {
      point[s.code] = s.text[1] == 0 ? s.text[0] : s.fallback;
      for (int i = 0; s.text[1] != 0 && i < 3 && s.text[i] != 0; ++i)
        letters[s.code][i] = static_cast<unsigned char>(s.text[i]);
    }
  }
};
const layout_tables layout;

void record(int at, int kind, uint32_t value, const unsigned char* b, int n) {
  if (linefaultcount < max_line_faults) {
    utf8_fault& f = linefaults[linefaultcount];
    f.at = at;
    f.kind = kind;
    f.value = value;
    // A faulty sequence is at most four bytes long; the bound also says so to the compiler.
    const int kept = n < 0 ? 0 : n > 4 ? 4 : n;
    f.nbytes = kept;
    for (int i = 0; i < kept; ++i) f.bytes[i] = b[i];
  }
  ++linefaultcount;
}

}  // namespace

int layoutcode(uint32_t u) {
  if (u >= 0xA0 && u <= 0xFF) return int(u);
  if (u < 0x100) return -1;  // ASCII is never decoded; U+0080 .. U+009F are controls
  for (const mkrylgly::Slot& s : mkrylgly::extra_slots)
    if ((s.text[1] == 0 && s.text[0] == u) || s.fallback == u) return s.code;
  return -1;
}

uint32_t printedcodepoint(int c) {
  // Codes 0 .. 15 keep their caret forms: the end of a line is code 13 whatever the layout
  // puts there.
  return c >= 16 && c < 256 && (c < 32 || c > 126) ? layout.point[c] : 0;
}

int utf8encode(uint32_t u, unsigned char out[4]) {
  if (u < 0x80) {
    out[0] = static_cast<unsigned char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
  return 4;
}

int utf8next(const unsigned char* s, int n, uint32_t& u, int& kind) {
  const unsigned char b = s[0];
  // The sequence's length and the smallest code point that needs it.
  int need;
  uint32_t least;
  if (b >= 0xC0 && b < 0xE0) {
    need = 2, u = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b < 0xF0) {
    need = 3, u = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b < 0xF8) {
    need = 4, u = b & 0x07, least = 0x10000;
  } else {
    kind = utf8_stray;
    u = 0;
    return 1;
  }
  int k = 1;
  while (k < need && k < n && (s[k] & 0xC0) == 0x80) {
    u = (u << 6) | (s[k] & 0x3F);
    ++k;
  }
  if (k < need) kind = utf8_cut, u = 0;
  else if (u < least) kind = utf8_overlong;
  else if (u >= 0xD800 && u <= 0xDFFF) kind = utf8_surrogate;
  else if (u > 0x10FFFF) kind = utf8_beyond;
  else if (layoutcode(u) < 0) kind = utf8_outside;
  else kind = utf8_ok;
  return k;
}

int decodeutf8line(int from, int to, bool translate) {
  linefaultcount = 0;
  int out = from;
  int k = from;
  while (k < to) {
    const unsigned char b = buffer[k];
    if (b < 0x80) {  // the common case: one byte, one code
      buffer[out++] = translate ? xord[b] : b;
      ++k;
      continue;
    }
    uint32_t u;
    int kind;
    const int n = utf8next(&buffer[k], to - k, u, kind);
    if (kind != utf8_ok) {
      record(out, kind, u, &buffer[k], n);
    } else if (const int c = layoutcode(u); layout.letters[c][0] == 0) {
      buffer[out++] = static_cast<unsigned char>(c);
    } else {
      // A ligature is typed as its letters (never longer than its three bytes): the
      // faces' ligature programs join them again, and the word still hyphenates.
      for (const unsigned char* l = layout.letters[c]; *l != 0; ++l)
        buffer[out++] = translate ? xord[*l] : *l;
    }
    k += n;
  }
  return out;
}

}  // namespace xryl
