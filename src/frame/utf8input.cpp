// UTF-8 input lines and the printed forms of layout codes. The layouts' characters come
// from the tables the font generator uses (mkrylgly/encoding.h and layouts.h), so the
// engine and the faces never disagree.
#include "frame/utf8input.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "mkrylgly/layouts.h"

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

// The text layout's code of u by its table (-1 for none): the slow way, for filling the
// tables below and for the few characters beyond them.
int textcodeslowly(uint32_t u) {
  if (u >= 0xA0 && u <= 0xFF) return int(u);
  if (u < 0x100) return -1;  // ASCII is never decoded; U+0080 .. U+009F are controls
  for (const mkrylgly::Slot& s : mkrylgly::extra_slots)
    if ((s.text[1] == 0 && s.text[0] == u) || s.fallback == u) return s.code;
  return -1;
}

// Every layout's codes of the characters U+00A0 .. U+045F, where all but a few of the
// other layouts' letters lie, filled once: a decoded letter costs a lookup.
struct layout_lookup {
  static constexpr uint32_t low = 0xA0, high = 0x460;
  int16_t text[high - low];                            // the text layout's code, or -1
  int16_t code[layout_marker_count + 1][high - low] = {};  // layout l's code, 0 for none
  int16_t extra[layout_marker_count + 1][3] = {};          // U+0490, U+0491, U+2116
  layout_lookup() {
    for (uint32_t u = low; u < high; ++u) text[u - low] = int16_t(textcodeslowly(u));
    for (int l = 1; l <= layout_marker_count; ++l) {
      const mkrylgly::LayoutTable& t = mkrylgly::layout_table(l);
      for (int c = 128; c < 256; ++c) {
        const uint32_t u = t.point[c];
        if (u >= low && u < high) code[l][u - low] = int16_t(c);
        else if (u == 0x490 || u == 0x491) extra[l][u - 0x490] = int16_t(c);
        else if (u == 0x2116) extra[l][2] = int16_t(c);
      }
    }
  }
  // The code of u in layout l (1 .. 3), or 0.
  int of(int l, uint32_t u) const {
    if (u >= low && u < high) return code[l][u - low];
    if (u == 0x490 || u == 0x491) return extra[l][u - 0x490];
    return u == 0x2116 ? extra[l][2] : 0;
  }
};
const layout_lookup others;

}  // namespace

int layoutcode(uint32_t u) {
  if (u >= layout_lookup::low && u < layout_lookup::high) return others.text[u - layout_lookup::low];
  return textcodeslowly(u);
}

bool layoutmarker(int c) {
  return c >= 1 && c <= layout_marker_count && cat_code(c) == cmd_active_char &&
         eq_type(active_base + c) == cmd_char_num && equiv(active_base + c) == c;
}

uint32_t layoutcodepoint(int layout, int c) {
  if (layout <= 0 || layout > layout_marker_count || c < 128 || c > 255) return printedcodepoint(c);
  return mkrylgly::layout_table(layout).point[c];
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

namespace {

// The layouts holding code point u, one bit each (bit L for layout L); 0 for none.
unsigned layoutmask(uint32_t u) {
  const int c = layoutcode(u);
  if (c >= 0 && c < 128) return (2u << layout_marker_count) - 1;  // the shared half
  unsigned m = c >= 0 ? 1u : 0u;
  for (int l = 1; l <= layout_marker_count; ++l)
    if (others.of(l, u) != 0) m |= 1u << l;
  return m;
}

inline bool asciiletter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

unsigned char* scratch = nullptr;  // bufsize + 1 bytes, made on first use: a line to decode

// Writes code c at out, failing the line when it would reach the end of the buffer.
inline void put(int& out, int c) {
  if (out >= bufsize - 1) bufferoverflow();
  buffer[out++] = static_cast<unsigned char>(c);
}

// The layouts a document can use now: the text layout, and each layout whose marker
// is set up.
unsigned usablelayouts() {
  unsigned m = 1;
  for (int l = 1; l <= layout_marker_count; ++l)
    if (layoutmarker(l)) m |= 1u << l;
  return m;
}

// Decodes a line that has a character of another layout, word by word, into buffer from
// ws on: first the decoded codes buffer[ws .. out-1] of the word that character is in
// (ASCII letters and text-layout codes, turned back into UTF-8), then the bytes
// buffer[k .. to-1]. Returns the new end.
int decodewithlayouts(int ws, int out, int k, int to, bool translate, unsigned usable) {
  if (scratch == nullptr) {
    scratch = static_cast<unsigned char*>(std::malloc(size_t(bufsize) + 1));
    if (scratch == nullptr) {
      std::fputs("! Out of memory for the line buffer\n", stderr);
      uexit(1);
    }
  }
  int n = 0;
  for (int p = ws; p < out; ++p) {
    const uint32_t u = buffer[p] < 0x80 ? buffer[p] : layout.point[buffer[p]];
    if (u == 0) continue;  // defensive: every code here was decoded from a character
    unsigned char e[4];
    const int len = utf8encode(u, e);
    for (int q = 0; q < len && n < bufsize; ++q) scratch[n++] = e[q];
  }
  if (n + (to - k) > bufsize) bufferoverflow();
  std::memcpy(scratch + n, &buffer[k], size_t(to - k));
  n += to - k;
  out = ws;
  int i = 0;
  while (i < n) {
    const unsigned char b = scratch[i];
    if (b < 0x80 && !asciiletter(b)) {
      put(out, translate ? xord[b] : b);
      ++i;
      continue;
    }
    // A word: ASCII letters and the characters beyond ASCII. First the layout that holds
    // all of its characters (-1 when no one layout does).
    int j = i;
    unsigned all = usable;
    while (j < n && (scratch[j] >= 0x80 || asciiletter(scratch[j]))) {
      if (scratch[j] < 0x80) {
        ++j;
        continue;
      }
      uint32_t u;
      int kind;
      j += utf8next(&scratch[j], n - j, u, kind);
      if (kind == utf8_ok || kind == utf8_outside) all &= layoutmask(u);
    }
    int word = 0;
    if (all == 0) word = -1;
    else while (!(all & (1u << word))) ++word;
    // The leading ASCII letters join the word's face.
    if (word > 0 && scratch[i] < 0x80) put(out, word);
    while (i < j) {
      const unsigned char c = scratch[i];
      if (c < 0x80) {
        put(out, translate ? xord[c] : c);
        ++i;
        continue;
      }
      uint32_t u;
      int kind;
      const int len = utf8next(&scratch[i], n - i, u, kind);
      const unsigned m = kind == utf8_ok || kind == utf8_outside ? layoutmask(u) & usable : 0;
      // A character of the shared half (a quote, a dash) is every layout's: it needs no
      // marker.
      int l = m == usable && layoutcode(u) < 128 ? 0 : word;
      if (l < 0 && m != 0) {
        l = 0;
        while (!(m & (1u << l))) ++l;
      }
      if (m == 0) {
        record(out, kind == utf8_ok ? utf8_outside : kind, u, &scratch[i], len);
      } else if (l == 0) {
        const int code = layoutcode(u);
        if (layout.letters[code][0] == 0) {
          put(out, code);
        } else {
          for (const unsigned char* t = layout.letters[code]; *t != 0; ++t)
            put(out, translate ? xord[*t] : *t);
        }
      } else {
        const int code = others.of(l, u);
        put(out, l);
        put(out, code);
      }
      i += len;
    }
  }
  return out;
}

}  // namespace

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
    if (kind == utf8_outside && layoutmask(u) > 1) {
      if (const unsigned usable = usablelayouts(); (layoutmask(u) & usable) != 0) {
        // A character of another layout: the line goes word by word from the start of
        // the word it is in.
        int ws = out;
        while (ws > from && (buffer[ws - 1] >= 0x80 || asciiletter(buffer[ws - 1]))) --ws;
        return decodewithlayouts(ws, out, k, to, translate, usable);
      }
    }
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
