// mkrylgly: builds the letters, symbols and extension fonts of an OpenType math font from
// its MATH table through HarfBuzz (constants, italic corrections, top-accent attachments,
// glyph variants, glyph assemblies). The layouts are mathlayout.h's; the table from each
// MATH constant to each font parameter is documented in docs/math.md.
#include "mathfont.h"

#include <hb-ot.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "mathlayout.h"
#include "tables.h"

namespace mkrylgly {

using glyformat::make_word;

MathKind math_kind_of(const std::string& name, std::string& base) {
  static const struct { const char* suffix; MathKind kind; } kinds[] = {
      {"-letters", MathKind::letters}, {"-symbols", MathKind::symbols},
      {"-extension", MathKind::extension}};
  for (const auto& k : kinds) {
    size_t n = std::char_traits<char>::length(k.suffix);
    if (name.size() > n && name.compare(name.size() - n, n, k.suffix) == 0) {
      base = name.substr(0, name.size() - n);
      return k.kind;
    }
  }
  return MathKind::none;
}

namespace {

// One code of the font being made, in font units until the tables are built.
struct Entry {
  bool present = false;
  uint32_t glyph = 0;
  int32_t wd = 0, ht = 0, dp = 0, ic = 0;
  int dx = 0, dy = 0;
  int tag = glyformat::tag_none, rem = 0;
  uint32_t ch = 0;  // the character it stands for (a size or piece: its delimiter's)
  // Vertical pieces of the extension font: the whole extent to share between height and
  // depth, the ink's top less what overlaps the piece above, and whether the height must
  // be the radical's rule thickness.
  bool vertical = false;
  int32_t extent = 0, top = 0;
  bool rule_top = false;
  bool has_skew = false;
  int32_t skew = 0;  // kern to the skew character, placing accents
};

struct Ink {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};

struct Builder {
  hb_font_t* font = nullptr;
  int upem = 1000;
  Entry e[256];
  std::vector<uint32_t> recipes;
  std::vector<std::string>* notes = nullptr;
  // The pieces made so far, by glyph and the overlaps trimmed off at its bottom and top
  // (a glyph may serve as two pieces with different joints).
  std::map<std::tuple<uint32_t, int32_t, int32_t, bool>, int> pieces;
  int next_free = 256;  // the next code to give out, 256 when none are left
  uint32_t ch_now = 0;   // the character whose codes are being made

  hb_position_t constant(hb_ot_math_constant_t c) const { return hb_ot_math_get_constant(font, c); }

  Ink ink(uint32_t g) const {
    Ink k;
    hb_glyph_extents_t x;
    if (hb_font_get_glyph_extents(font, g, &x) && (x.width != 0 || x.height != 0)) {
      k.left = x.x_bearing;
      k.right = x.x_bearing + x.width;
      k.top = x.y_bearing;
      k.bottom = x.y_bearing + x.height;
    }
    return k;
  }

  bool glyph_of(uint32_t ch, uint32_t& g) const {
    hb_codepoint_t cp;
    if (!hb_font_get_nominal_glyph(font, ch, &cp)) return false;
    g = cp;
    return true;
  }

  // A code drawn as the glyph stands, on the baseline.
  void plain(int code, uint32_t g) {
    Entry& x = e[code];
    Ink k = ink(g);
    x = Entry();
    x.present = true;
    x.glyph = g;
    x.ch = ch_now;
    x.wd = hb_font_get_glyph_h_advance(font, g);
    x.ht = std::max(0, k.top);
    x.dp = std::max(0, -k.bottom);
    x.ic = hb_ot_math_get_glyph_italics_correction(font, g);
  }

  // Marks code as a letter that accents are placed over: the kern to the skew character
  // moves an accent's centre from the middle of the advance to the font's attachment.
  void accentable(int code) {
    Entry& x = e[code];
    x.skew = hb_ot_math_get_glyph_top_accent_attachment(font, x.glyph) - x.wd / 2;
    x.has_skew = x.skew != 0;
  }

  // A vertical piece of the extension font (a delimiter or operator size, or a piece of
  // an extensible form); trims are the parts of the ink that overlap the neighbours.
  void vertical(int code, uint32_t g, int32_t trim_bottom, int32_t trim_top, bool radical) {
    Entry& x = e[code];
    Ink k = ink(g);
    x = Entry();
    x.present = true;
    x.glyph = g;
    x.ch = ch_now;
    x.vertical = true;
    x.top = k.top - trim_top;
    x.extent = std::max(0, (k.top - trim_top) - (k.bottom + trim_bottom));
    x.ic = hb_ot_math_get_glyph_italics_correction(font, g);
    // The radical's rule starts where its sign's ink ends.
    x.wd = radical ? std::max(0, k.right) : hb_font_get_glyph_h_advance(font, g);
    x.rule_top = radical && trim_top == 0;
  }

  int take_code() {
    if (next_free > 255) return -1;
    return next_free++;
  }

  std::string char_name(uint32_t ch) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(ch));
    return buf;
  }

  void build_letters();
  void build_symbols();
  void build_extension();
  void operator_size(int code, uint32_t g);
  void accent_chain(int code, uint32_t g);
  int delimiter_chain(int code, uint32_t ch, bool radical);
  bool assembly(uint32_t ch, uint32_t g, bool radical, int& ext_code, int largest);
};

// An accent drawn centred on its own attachment, so that the box's middle is that point;
// its wider sizes follow, narrowest first, each reached from the one before.
void Builder::accent_chain(int code, uint32_t g) {
  hb_ot_math_glyph_variant_t v[16];
  unsigned n = 16;
  hb_ot_math_get_glyph_variants(font, g, HB_DIRECTION_LTR, 0, &n, v);
  unsigned i = 0;
  for (;;) {
    Entry& x = e[code];
    Ink k = ink(g);
    int32_t a = hb_ot_math_get_glyph_top_accent_attachment(font, g);
    x = Entry();
    x.present = true;
    x.glyph = g;
    x.ch = ch_now;
    x.wd = 2 * std::max(a - k.left, k.right - a);
    x.dx = x.wd / 2 - a;
    x.ht = std::max(0, k.top);
    x.dp = std::max(0, -k.bottom);
    while (i < n && ink(v[i].glyph).right - ink(v[i].glyph).left <= k.right - k.left) i++;
    if (i >= n) return;
    int c = take_code();
    if (c < 0) {
      notes->push_back("no code is left for the wider sizes of an accent");
      return;
    }
    x.tag = glyformat::tag_list;
    x.rem = c;
    code = c;
    g = v[i++].glyph;
  }
}

void Builder::build_letters() {
  next_free = letters_free_from;
  uint32_t g;
  for (const MathSlot& s : letter_slots)
    if (glyph_of(ch_now = s.ch, g)) {
      plain(s.code, g);
      if (s.code < 0x2C || s.code >= 0x80) accentable(s.code);
    }
  for (int c = 'A'; c <= 'z'; c++)
    if (uint32_t ch = italic_latin(c); ch && glyph_of(ch_now = ch, g)) {
      plain(c, g);
      accentable(c);
    }
  for (const MathSlot& s : accent_slots)
    if (glyph_of(ch_now = s.ch, g)) accent_chain(s.code, g);
}

void Builder::build_symbols() {
  uint32_t g;
  for (const MathSlot& s : symbol_slots)
    if (glyph_of(ch_now = s.ch, g)) plain(s.code, g);
  for (int c = 'A'; c <= 'Z'; c++)
    if (glyph_of(ch_now = calligraphic(c), g)) {
      plain(c, g);
      accentable(c);
    }
  for (int c = 'a'; c <= 'z'; c++)
    if (glyph_of(ch_now = double_struck(c), g)) {
      plain(c, g);
      accentable(c);
    }
  // The slash takes no room and is centred over an equals sign's advance, the middle of a
  // typical relation that follows it.
  uint32_t eq;
  if (glyph_of(ch_now = negation_slash, g) && glyph_of('=', eq)) {
    plain(symbols_not_code, g);
    Ink k = ink(g);
    Entry& x = e[symbols_not_code];
    x.dx = hb_font_get_glyph_h_advance(font, eq) / 2 - (k.left + k.right) / 2;
    x.wd = 0;
  }
}

// Fits a glyph assembly into the four-piece form (bottom, repeated, middle, top): at most
// one piece at each end, one repeated piece, and at most one middle piece with the same
// repeated piece on both sides. On success the extensible code is made (with the metrics
// of the largest size) and its recipe recorded.
bool Builder::assembly(uint32_t ch, uint32_t g, bool radical, int& ext_code, int largest) {
  hb_ot_math_glyph_part_t parts[16];
  unsigned n = 16;
  hb_position_t italic = 0;
  unsigned total = hb_ot_math_get_glyph_assembly(font, g, HB_DIRECTION_TTB, 0, &n, parts, &italic);
  if (total == 0) return false;
  auto extender = [&](unsigned i) { return (parts[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0; };
  int bottom = -1, top = -1, middle = -1, rep = -1;
  bool fits = total <= n;
  unsigned i = 0, end = n;
  if (fits && n > 0 && !extender(0)) bottom = int(i++);
  if (fits && end > i && !extender(end - 1)) top = int(--end);
  // Between the ends: runs of one repeated glyph, with at most one other piece inside.
  for (; fits && i < end; i++) {
    if (extender(i)) {
      if (rep < 0) rep = int(i);
      else if (parts[i].glyph != parts[rep].glyph) fits = false;
    } else if (middle < 0 && rep >= 0) {
      middle = int(i);
    } else {
      fits = false;
    }
  }
  if (fits && middle >= 0 && !extender(end - 1)) fits = false;
  if (fits && rep < 0) fits = false;
  if (!fits) {
    notes->push_back("the glyph assembly of " + char_name(ch) +
                     " has no four-piece form; its largest size stands for every larger one");
    return false;
  }
  // Each piece loses at each joint its share of the overlap the font asks for.
  int32_t overlap = hb_ot_math_get_min_connector_overlap(font, HB_DIRECTION_TTB);
  auto trim = [&](hb_position_t connector) { return std::min<int32_t>(connector, 2 * overlap) / 2; };
  auto piece = [&](int p) {
    if (p < 0) return 0;
    int32_t tb = trim(parts[p].start_connector_length), tt = p == top ? 0 : trim(parts[p].end_connector_length);
    auto key = std::make_tuple(uint32_t(parts[p].glyph), tb, tt, radical);
    auto it = pieces.find(key);
    if (it != pieces.end()) return it->second;
    int c = take_code();
    if (c < 0) return -1;
    vertical(c, parts[p].glyph, tb, tt, radical);
    pieces[key] = c;
    return c;
  };
  int code = take_code();
  int t = piece(top), m = piece(middle), b = piece(bottom), r = piece(rep);
  if (code < 0 || t < 0 || m < 0 || b < 0 || r < 0) {
    notes->push_back("no code is left for the extensible form of " + char_name(ch));
    return false;
  }
  e[code] = e[largest];
  e[code].tag = glyformat::tag_ext;
  e[code].rem = int(recipes.size());
  recipes.push_back(make_word(t, m, b, r));
  ext_code = code;
  return true;
}

// The sizes of a growing delimiter from code up (the font's variants, smallest first),
// ending in its extensible form when its assembly fits. Returns the last code of the chain.
int Builder::delimiter_chain(int code, uint32_t ch, bool radical) {
  uint32_t g;
  if (!glyph_of(ch_now = ch, g)) return -1;
  hb_ot_math_glyph_variant_t v[32];
  unsigned n = 32;
  hb_ot_math_get_glyph_variants(font, g, HB_DIRECTION_TTB, 0, &n, v);
  std::vector<uint32_t> sizes{g};
  for (unsigned i = 0; i < n; i++)
    if (v[i].glyph != g) sizes.push_back(v[i].glyph);
  int last = code;
  vertical(code, g, 0, 0, radical);
  for (size_t i = 1; i < sizes.size(); i++) {
    int c = take_code();
    if (c < 0) {
      notes->push_back("no code is left for the larger sizes of " + char_name(ch));
      return last;
    }
    vertical(c, sizes[i], 0, 0, radical);
    e[last].tag = glyformat::tag_list;
    e[last].rem = c;
    last = c;
  }
  int ext = -1;
  if (assembly(ch, g, radical, ext, last)) {
    e[last].tag = glyformat::tag_list;
    e[last].rem = ext;
    last = ext;
  }
  return last;
}

// A large operator whose ink reaches right of its advance (a slanted integral) takes
// that overhang as its italic correction when the font gives none, so that a
// superscript clears its top and a subscript tucks under it.
void Builder::operator_size(int code, uint32_t g) {
  vertical(code, g, 0, 0, false);
  Entry& x = e[code];
  int32_t right = ink(g).right;
  if (x.ic == 0 && right > x.wd) {
    x.ic = right - x.wd;
    x.wd = right;
  }
}

void Builder::build_extension() {
  next_free = extension_free_from;
  for (const MathSlot& s : delimiter_slots) delimiter_chain(s.code, s.ch, s.code == radical_code);
  // A large operator's display size is its first variant at least as tall as the font
  // asks display operators to be, or its largest.
  int32_t display_min = constant(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT);
  uint32_t g;
  for (const MathSlot& s : operator_slots) {
    if (!glyph_of(ch_now = s.ch, g)) continue;
    hb_ot_math_glyph_variant_t v[32];
    unsigned n = 32;
    hb_ot_math_get_glyph_variants(font, g, HB_DIRECTION_TTB, 0, &n, v);
    uint32_t big = g;
    for (unsigned i = 0; i < n; i++) {
      big = v[i].glyph;
      if (v[i].advance >= display_min) break;
    }
    operator_size(s.code, g);
    operator_size(s.code + display_operator_offset, big);
    e[s.code].tag = glyformat::tag_list;
    e[s.code].rem = s.code + display_operator_offset;
  }
}

// Shares the extents of the extension font's vertical codes between the height and depth
// tables. Only the sum of a code's height and depth matters for a delimiter or an
// operator (the engine centres them on the axis and stacks pieces box on box), so heights
// take coarse steps and depths fine ones: with 16 entries each their sums come within half
// a fine step of every extent. A radical code's height is the rule thickness exactly, so
// its depth gets an entry of its own.
void split_extents(Entry e[256], int upem, int32_t rule, glyformat::Gly& g, int hi[256], int di[256]) {
  int32_t r = fix_of(rule, upem), biggest = 0;
  std::vector<int32_t> exact;
  for (int c = 0; c < 256; c++) {
    if (!e[c].present || !e[c].vertical) continue;
    int32_t x = fix_of(e[c].extent, upem);
    biggest = std::max(biggest, x);
    if (e[c].rule_top && exact.size() < 8 &&
        std::find(exact.begin(), exact.end(), std::max(0, x - r)) == exact.end())
      exact.push_back(std::max(0, x - r));
  }
  int fine = 15 - int(exact.size());                 // depth entries s, 2s, .. fine*s
  int64_t span = 14 * int64_t(fine + 1) + fine;      // in steps of s
  int32_t s = int32_t(std::max<int64_t>(1, (biggest + span - 1) / span));
  int32_t coarse = s * (fine + 1);
  g.height.assign(1, 0);
  g.height.push_back(uint32_t(r));
  for (int k = 1; k <= 14; k++) g.height.push_back(uint32_t(coarse * k));
  g.depth.assign(1, 0);
  for (int j = 1; j <= fine; j++) g.depth.push_back(uint32_t(s * j));
  for (int32_t x : exact) g.depth.push_back(uint32_t(x));
  for (int c = 0; c < 256; c++) {
    if (!e[c].present || !e[c].vertical) continue;
    int32_t x = fix_of(e[c].extent, upem);
    int32_t h = 0;
    if (e[c].rule_top) {
      hi[c] = 1;
      h = r;
      // The nearest depth entry to what lies below the rule.
      int best = 0;
      for (int j = 0; j < int(g.depth.size()); j++)
        if (std::llabs(int64_t(g.depth[j]) - (x - r)) < std::llabs(int64_t(g.depth[best]) - (x - r))) best = j;
      di[c] = best;
    } else {
      int k = std::min(14, x / coarse);
      int j = std::min(fine, int(std::lround(double(x - int64_t(k) * coarse) / s)));
      hi[c] = k == 0 ? 0 : k + 1;
      h = coarse * k;
      di[c] = j;
    }
    // The ink's top sits at the top of the box.
    e[c].dy = int(std::lround(double(h) * upem / unity)) - e[c].top;
  }
}

// The symbols font's parameters from the MATH constants, in font units (docs/math.md).
std::vector<int32_t> symbol_params(const Builder& b, int32_t x_height) {
  auto k = [&](hb_ot_math_constant_t c) { return int32_t(b.constant(c)); };
  using C = hb_ot_math_constant_t;
  int32_t num1 = k(C::HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP);
  int32_t num2 = k(C::HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP);
  int32_t denom1 = k(C::HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN);
  int32_t denom2 = k(C::HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN);
  int32_t sup = k(C::HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP);
  int32_t sub = k(C::HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN);
  return {0, 0, 0, 0, x_height, b.upem, 0,
          num1, num2, k(C::HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP),
          denom1, denom2,
          sup, sup, k(C::HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED),
          sub, sub,
          k(C::HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX),
          k(C::HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN),
          num1 + denom1, num2 + denom2,
          k(C::HB_OT_MATH_CONSTANT_AXIS_HEIGHT),
          b.upem * k(C::HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN) / 100,
          b.upem * k(C::HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN) / 100,
          k(C::HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT)};
}

std::vector<int32_t> extension_params(const Builder& b, int32_t x_height) {
  auto k = [&](hb_ot_math_constant_t c) { return int32_t(b.constant(c)); };
  using C = hb_ot_math_constant_t;
  return {0, 0, 0, 0, x_height, b.upem, 0,
          k(C::HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS),
          k(C::HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN),
          k(C::HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN),
          k(C::HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN),
          k(C::HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN),
          0};
}

}  // namespace

bool make_math_font(hb_font_t* font, MathKind kind, uint32_t sum, MathMade& made, std::string& why) {
  hb_face_t* face = hb_font_get_face(font);
  if (!hb_ot_math_has_data(face)) {
    why = "the font has no MATH table, so it cannot make math fonts";
    return false;
  }
  Builder b;
  b.font = font;
  b.upem = int(hb_face_get_upem(face));
  b.notes = &made.notes;
  hb_position_t xh = 0;
  if (!hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_X_HEIGHT, &xh)) {
    uint32_t g;
    xh = b.glyph_of('x', g) ? b.ink(g).top : b.upem / 2;
  }
  std::vector<int32_t> params;
  int skew_code = -1;
  switch (kind) {
    case MathKind::letters:
      b.build_letters();
      skew_code = letters_skew_code;
      params = {0, 0, 0, 0, int32_t(b.constant(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT)), b.upem, 0};
      break;
    case MathKind::symbols:
      b.build_symbols();
      skew_code = symbols_skew_code;
      params = symbol_params(b, xh);
      break;
    case MathKind::extension:
      b.build_extension();
      params = extension_params(b, xh);
      break;
    case MathKind::none:
      why = "no math font kind was asked for";
      return false;
  }
  if (skew_code >= 0 && !b.e[skew_code].present)
    for (Entry& x : b.e) x.has_skew = false;

  glyformat::Gly& g = made.gly;
  g = glyformat::Gly();
  g.header = {sum, uint32_t(design_size_pt) << 20};
  int bc = 256, ec = -1;
  for (int c = 0; c < 256; c++)
    if (b.e[c].present) { bc = std::min(bc, c); ec = c; }
  if (ec < 0) {
    why = "the font has none of the characters of the layout";
    return false;
  }
  g.bc = bc;
  g.ec = ec;
  std::vector<int> codes;
  std::vector<int32_t> w, h, d, ic;
  for (int c = bc; c <= ec; c++) {
    if (!b.e[c].present) continue;
    codes.push_back(c);
    w.push_back(fix_of(b.e[c].wd, b.upem));
    h.push_back(fix_of(b.e[c].ht, b.upem));
    d.push_back(fix_of(b.e[c].dp, b.upem));
    ic.push_back(std::max(0, fix_of(b.e[c].ic, b.upem)));
  }
  std::vector<int> wi, hi, di, ii;
  make_table(w, 255, true, g.width, wi);
  make_table(ic, 63, false, g.italic, ii);
  int vh[256] = {0}, vd[256] = {0};
  if (kind == MathKind::extension) {
    split_extents(b.e, b.upem, int32_t(b.constant(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS)), g, vh, vd);
  } else {
    make_table(h, 15, false, g.height, hi);
    make_table(d, 15, false, g.depth, di);
  }
  // Kerns to the skew character, one program a letter.
  std::map<int32_t, int> kern_index;
  for (int c : codes)
    if (b.e[c].has_skew) kern_index.emplace(fix_of(b.e[c].skew, b.upem), 0);
  for (auto& [amount, i] : kern_index) {
    i = int(g.kern.size());
    g.kern.push_back(uint32_t(amount));
  }
  g.info.assign(size_t(ec - bc + 1), 0);
  for (size_t i = 0; i < codes.size(); i++) {
    int c = codes[i];
    Entry& x = b.e[c];
    int tag = x.tag, rem = x.rem;
    if (x.has_skew && g.lig.size() < 256) {
      int k = kern_index[fix_of(x.skew, b.upem)];
      tag = glyformat::tag_lig;
      rem = int(g.lig.size());
      g.lig.push_back(make_word(128, skew_code, 128 + (k >> 8), k & 0xff));
    }
    int hx = kind == MathKind::extension ? vh[c] : hi[i];
    int dx = kind == MathKind::extension ? vd[c] : di[i];
    g.info[size_t(c - bc)] = make_word(wi[i], hx * 16 + dx, ii[i] * 4 + tag, rem);
    made.places.push_back({c, x.glyph, x.dx, x.dy, x.ch});
  }
  g.recipe = b.recipes;
  for (size_t i = 0; i < params.size(); i++)
    g.param.push_back(i == 0 ? 0u : uint32_t(fix_of(params[i], b.upem)));
  glyformat::Fault fault;
  glyformat::Gly back;
  if (!glyformat::read_gly(glyformat::write_gly(g), back, fault)) {
    why = "internal fault: the math font made does not check (" + fault.reason + ")";
    return false;
  }
  return true;
}

}  // namespace mkrylgly
