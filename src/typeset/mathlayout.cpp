// Math layout: the conversion of a math list into a horizontal list, in two passes. The
// first lays out each atom (its nucleus, scripts, limits, bars, radicals, accents and
// fractions) and measures the list; the second puts the spacing and the break penalties
// between atoms and frees the noads. Relies on packaging, the font tables and arithmetic.
#include "typeset/mathlayout.h"
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include "files/ligkern.h"
#include "control/nest.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pack.h"

namespace xryl {

// curmlist, curstyle and mlistpenalties are the arguments of mlisttohlist, which leaves its result
// at link(scratch_list_head()). Nested conversions overwrite them, so code that starts one saves
// curstyle first and restores it through setcurstyle.
pointer curmlist = null;
int curstyle = text_style;
int cursize = text_size;
scaled curmu = 0;
bool mlistpenalties = false;
// Results of the last fetch: font, character code and font information. Laying out a nucleus
// fetches again, so values needed afterwards must be copied to locals first, as makemathaccent
// does.
int curf = null_font;
int curc = 0;
font_word curi{};
const font_word nullcharacter{};
// With ord_noad at 16, the pair (ord, ord) has index 16*8 + 16 = 144 = 9*16, so subtracting
// 9*ord_noad puts that pair on the first character of the table. computemathspacing must run
// before spacingglue reads the table.
int magicoffset = 0;

namespace {

// Parameter n of font f; 0 when the font has fewer.
scaled fontparam_or_zero(int f, int n) {
  if (f < 0 || f > fontptr || n > fontparams[f]) return 0;  // defensive: refused before layout
  return font_param(f, n);
}

// A box's height plus depth, without overflow.
inline int64_t hd(pointer b) { return int64_t{height(b)} + depth(b); }

// An empty vlist node of size zero.
pointer newvlistnode() {
  const pointer v = newnullbox();
  type(v) = vlist_node;
  return v;
}

}  // namespace

// The size code is added to the family number, so each size has its own font. mathsy takes the
// size as an argument because makescripts needs the next smaller one; mathex depends on cursize,
// so the style must be set first.
scaled mathsy(int n, int s) { return fontparam_or_zero(fam_fnt(2 + s), n); }
scaled mathex(int n) { return fontparam_or_zero(fam_fnt(3 + cursize), n); }

// Keeps style, size and math unit in step. The unit is one eighteenth of the quad of the symbol
// font at that size: a quad of 655360sp gives 36408sp.
void setcurstyle(int s) {
  curstyle = s;
  cursize = size_of_style(s);
  curmu = xovern(sy_quad(cursize), 18);
}

// Entry (r, t) lies at r*8 + t + magicoffset for atom types r and t from ord_noad (16).
void computemathspacing() { magicoffset = strstart[s_math_spacing_table] - 9 * ord_noad; }

// ---- Constructors ----

void setemptyfield(pointer p) {
  math_type(p) = field_empty;
  info(p) = null;
}

// The three fields are emptied because later code tests math_type on them to decide whether there
// is anything to set.
pointer newnoad() {
  const pointer p = getnode(noad_size);
  type(p) = ord_noad;
  subtype(p) = normal;
  setemptyfield(nucleus(p));
  setemptyfield(subscr(p));
  setemptyfield(supscr(p));
  return p;
}

pointer newstyle(int s) {
  const pointer p = getnode(style_node_size);
  type(p) = style_node;
  subtype(p) = static_cast<quarterword>(s);
  width(p) = 0;
  depth(p) = 0;
  return p;
}

// Allocated with the size of a style node because the first pass turns the choice into a style
// node in place, and the second pass frees it with that size.
pointer newchoice() {
  const pointer p = getnode(style_node_size);
  type(p) = choice_node;
  subtype(p) = 0;
  display_mlist(p) = text_mlist(p) = script_mlist(p) = script_script_mlist(p) = null;
  return p;
}

// ---- Building blocks ----

pointer fractionrule(scaled t) {
  // The width stays as newrule leaves it; no caller here sets it before packing.
  const pointer p = newrule();
  height(p) = t;
  depth(p) = 0;
  return p;
}

// The list is built from the bottom up, giving from the top: a kern of t, the rule of thickness t,
// a kern of k, then b. The box b must be unlinked on entry, since it ends the list.
pointer overbar(pointer b, scaled k, scaled t) {
  pointer p = newkern(k);
  link(p) = b;
  const pointer q = fractionrule(t);
  link(q) = p;
  p = newkern(t);
  link(p) = q;
  return vpack(p, 0, additional);
}

// The box width includes the italic correction although the list holds only the character, so the
// box can be wider than its content.
pointer charbox(int f, int c) {
  const font_word q = glyph_info(f, c);
  const int hdb = height_depth(q);
  const pointer b = newnullbox();
  width(b) = charwidth(f, q) + charitalic(f, q);
  height(b) = charheight(f, hdb);
  depth(b) = chardepth(f, hdb);
  const pointer p = getavail();
  character(p) = static_cast<quarterword>(c);
  font(p) = static_cast<quarterword>(f);
  list_ptr(b) = p;
  return b;
}

// Pushes a piece on top of the stack, so pieces must come from bottom to top. The height becomes
// that of the new top piece; the depth is left stale for the caller to set.
void stackintobox(pointer b, int f, int c) {
  const pointer p = charbox(f, c);
  link(p) = list_ptr(b);
  list_ptr(b) = p;
  height(b) = height(p);
}

scaled heightplusdepth(int f, int c) {
  const font_word q = glyph_info(f, c);
  const int hdb = height_depth(q);
  return charheight(f, hdb) + chardepth(f, hdb);
}

namespace {

// The extensible box for recipe character (f, c) covering at least v.
pointer extensiblebox(int f, int c, scaled v) {
  const pointer b = newvlistnode();
  // The recipe gives up to four character codes: bottom, middle, top and the repeatable piece. A
  // zero code for any of the first three means that piece is absent.
  const font_word r = exten_recipe(f, raw_glyph_info(f, c));
  const int rep = ext_rep(r);
  const font_word q = glyph_info(f, rep);
  width(b) = charwidth(f, q) + charitalic(f, q);
  const int64_t u = heightplusdepth(f, rep);
  int64_t w = 0;
  if (ext_bot(r) != 0) w += heightplusdepth(f, ext_bot(r));
  if (ext_mid(r) != 0) w += heightplusdepth(f, ext_mid(r));
  if (ext_top(r) != 0) w += heightplusdepth(f, ext_top(r));
  // Repeats until the stack covers v: each round adds one repeatable piece, or one on
  // each side of the middle piece. Counted at once, so a tiny piece cannot spin here.
  int64_t n = 0;
  if (u > 0 && w < v) {
    // Rounds up. For v = 100, fixed pieces w = 30 and u = 20, n = (70 + 19) / 20 = 4 and w becomes
    // 110. With a middle piece the step is 40, n = 2, and w is again 110, as both halves get two.
    // The test u > 0 also keeps the division from having a zero divisor.
    const int64_t step = ext_mid(r) != 0 ? 2 * u : u;
    n = (v - w + step - 1) / step;
    w += n * step;
  }
  if (ext_bot(r) != 0) stackintobox(b, f, ext_bot(r));
  for (int64_t m = 1; m <= n; ++m) stackintobox(b, f, rep);
  if (ext_mid(r) != 0) {
    stackintobox(b, f, ext_mid(r));
    for (int64_t m = 1; m <= n; ++m) stackintobox(b, f, rep);
  }
  if (ext_top(r) != 0) stackintobox(b, f, ext_top(r));
  // The last push left the height of the top piece in height(b); the rest of the stack must hang
  // below the baseline as depth.
  depth(b) = capsum(w - height(b));
  return b;
}

}  // namespace

// Finds a character of delimiter d with height plus depth of at least v: first along the small
// variant, then the large one. The first that reaches v, or the first extensible one, ends the
// search; failing both, the tallest seen is used.
pointer vardelimiter(pointer d, int s, scaled v) {
  int f = null_font, c = 0;
  int64_t w = 0;
  bool largeattempt = false;
  int z = small_fam(d);
  int x = small_char(d);
  bool found = false;
  for (;;) {
    if (z != 0 || x != 0) {
      // Goes from the requested size towards text size in steps of 16, so s = 32 tries families z
      // + 32, z + 16 and z. Undefined fonts are passed over.
      for (int k = z + s; k >= z && !found; k -= 16) {
        const int g = fam_fnt(k);
        if (g == null_font) continue;
        int y = x;
        // A chain of larger variants never repeats a character; the bound guards a bad file.
        for (int steps = 0; steps <= 256; ++steps) {
          if (y < fontbc[g] || y > fontec[g]) break;
          const font_word q = raw_glyph_info(g, y);
          if (!char_exists(q)) break;
          // An extensible character is accepted whatever its own size, since extensiblebox can
          // build it up to v.
          if (char_tag(q) == ext_tag) {
            f = g;
            c = y;
            found = true;
            break;
          }
          const int hdq = height_depth(q);
          const int64_t u = int64_t{charheight(g, hdq)} + chardepth(g, hdq);
          // Strictly greater, so among equal candidates the first stays. The best so far survives
          // into the large variant, as w is not reset.
          if (u > w) {
            f = g;
            c = y;
            w = u;
            if (u >= v) {
              found = true;
              break;
            }
          }
          // Only a list tag makes the remainder byte the code of the next larger character; for
          // other tags it means something else.
          if (char_tag(q) != list_tag) break;
          y = rem_byte(q);
        }
      }
    }
    if (found || largeattempt) break;
    largeattempt = true;
    z = large_fam(d);
    x = large_char(d);
  }
  pointer b;
  if (f != null_font) {
    if (char_tag(raw_glyph_info(f, c)) == ext_tag)
      b = extensiblebox(f, c, v);
    else
      b = charbox(f, c);
  } else {
    b = newnullbox();
    // A delimiter with no usable character still takes up the configured width.
    width(b) = dimen_par(empty_delimiter_width);
  }
  // Centres the box on the axis; a positive shift lowers it. With height 8, depth 2 and axis 2.5
  // the shift is 3 - 2.5 = 0.5, which brings the middle from 3 down to 2.5.
  shift_amount(b) = capsum(int64_t{half(height(b) - depth(b))} - sy_axis_height(s));
  return b;
}

// Centres the contents of b in width w. It takes over b and may free it, so the caller must go on
// with the returned pointer.
pointer rebox(pointer b, scaled w) {
  if (width(b) == w || list_ptr(b) == null) {
    width(b) = w;
    return b;
  }
  // The glue is added at the ends of a horizontal list, so a vertical box must first be wrapped in
  // a horizontal one.
  if (type(b) == vlist_node) b = hpack(b, 0, additional);
  pointer p = list_ptr(b);
  // cleanbox drops the italic kern after a lone character but leaves the box width as it was. The
  // difference goes back in as a kern, so that centring uses the full width.
  if (is_char_node(p) && link(p) == null) {
    const scaled v = charwidth(font(p), glyph_info(font(p), character(p)));
    if (v != width(b)) link(p) = newkern(width(b) - v);
  }
  // Frees the box node alone; its list lives on between the two glues.
  freenode(b, box_node_size);
  b = newglue(stretch_shrink_glue_spec);
  link(b) = p;
  while (link(p) != null) p = link(p);
  link(p) = newglue(stretch_shrink_glue_spec);
  return hpack(b, w, exactly);
}

// Builds a new glue specification from g, whose dimensions are in math units, with m as the size
// of one unit. The specification g is neither changed nor released; that is left to the caller.
pointer mathglue(pointer g, scaled m) {
  int32_t n = xovern(m, 0200000);
  int32_t f = rylremainder;
  // Moves a negative remainder into 0 to 65535. For m = -98304 (-1.5), n = -1 and f = -32768
  // become n = -2 and f = 32768, which is still -1.5.
  if (f < 0) {
    --n;
    f += 0200000;
  }
  // Computes x times m as n*x + x*f/65536, limited to 2^30 - 1. With m = 163840 (2.5) and x =
  // 196608, that is 393216 + 98304 = 491520.
  auto convert = [n, f](scaled x) { return multandadd(n, x, xnoverd(x, f, 0200000), 07777777777); };
  const pointer p = getnode(glue_spec_size);
  width(p) = convert(width(g));
  stretch_order(p) = stretch_order(g);
  // Infinite stretch and shrink are proportions, not lengths, so they are copied without scaling.
  stretch(p) = stretch_order(p) == normal ? convert(stretch(g)) : stretch(g);
  shrink_order(p) = shrink_order(g);
  shrink(p) = shrink_order(p) == normal ? convert(shrink(g)) : shrink(g);
  glue_ref_count(p) = null;
  return p;
}

// Converts a kern from math units with the same arithmetic as mathglue. Kerns of other kinds are
// left alone, and the changed subtype keeps a converted kern from being scaled twice.
void mathkern(pointer p, scaled m) {
  if (subtype(p) != mu_glue) return;
  int32_t n = xovern(m, 0200000);
  int32_t f = rylremainder;
  if (f < 0) {
    --n;
    f += 0200000;
  }
  width(p) = multandadd(n, width(p), xnoverd(width(p), f, 0200000), 07777777777);
  subtype(p) = explicit_kern;
}


// Discards the math list being built and its pending fraction. The pointers are reset so that
// nothing still refers to the freed nodes.
void flushmath() {
  flushnodelist(link(head()));
  flushnodelist(pending_fraction());
  link(head()) = null;
  tail() = head();
  pending_fraction() = null;
}

// Loads the character of field a in the current size. If the family is undefined or the character
// missing, the field is emptied and curi becomes nullcharacter, so callers test char_exists(curi)
// before using the result.
void fetch(pointer a) {
  curc = character(a);
  curf = fam_fnt(fam(a) + cursize);
  if (curf == null_font) {
    printerr(s_empty);
    printsize(cursize);
    printchar(' ');
    printint(fam(a));
    print(s_math_undefined_family);
    print(curc);
    printchar(')');
    help(s_math_undefined_family_help1, s_math_undefined_family_help2,
         s_math_undefined_family_help3, s_math_undefined_family_help4);
    error();
    curi = nullcharacter;
    setemptyfield(a);
    return;
  }
  // The range test comes first because the code may lie outside the characters the font covers.
  curi = curc >= fontbc[curf] && curc <= fontec[curf] ? raw_glyph_info(curf, curc) : nullcharacter;
  if (!char_exists(curi)) {
    charwarning(curf, curc);
    setemptyfield(a);
    curi = nullcharacter;
  }
}

// Converts a noad field in style s to a single box with no shift, so that callers may set its
// shift and link freely. The list or box in the field is taken over, not copied; an empty field
// gives an empty box.
pointer cleanbox(pointer p, int s) {
  pointer q;
  switch (math_type(p)) {
    case field_char:
      // A single character is wrapped in a noad so that it goes through the ordinary conversion;
      // the second pass frees that noad.
      curmlist = newnoad();
      mem[nucleus(curmlist)] = mem[p];
      break;
    case field_box:
      q = info(p);
      goto found;
    case field_list:
      curmlist = info(p);
      break;
    default:
      q = newnullbox();
      goto found;
  }
  {
    const int savestyle = curstyle;
    // Plain assignment is enough here because mlisttohlist begins with setcurstyle. Restoring
    // needs the full call, since the conversion also changes the size and the math unit.
    curstyle = s;
    mlistpenalties = false;
    mlisttohlist();
    q = link(scratch_list_head());
    setcurstyle(savestyle);
  }
found:
  pointer x;
  if (q == null || is_char_node(q))
    x = hpack(q, 0, additional);
  else if (link(q) == null && type(q) <= vlist_node && shift_amount(q) == 0)
    x = q;  // it is already clean
  else
    x = hpack(q, 0, additional);
  // A lone character's italic correction is not wanted in a box of its own.
  q = list_ptr(x);
  if (q != null && is_char_node(q)) {
    const pointer r = link(q);
    // Matches exactly one character followed by one kern and nothing else. Only the kern goes; the
    // box width still counts it, which rebox relies on.
    if (r != null && link(r) == null && !is_char_node(r) && type(r) == kern_node) {
      freenode(r, small_node_size);
      link(q) = null;
    }
  }
  return x;
}

namespace {

// ---- Laying out one atom ----

void makeover(pointer q) {
  // The nucleus is set cramped, with a clearance of three rule thicknesses under the bar. The
  // result goes back as a box field, which the common nucleus step then picks up.
  info(nucleus(q)) = overbar(cleanbox(nucleus(q), cramped_style(curstyle)),
                             capsum(3 * int64_t{ex_rule_thickness()}), ex_rule_thickness());
  math_type(nucleus(q)) = field_box;
}

void makeunder(pointer q) {
  const pointer x = cleanbox(nucleus(q), curstyle);
  const pointer p = newkern(capsum(3 * int64_t{ex_rule_thickness()}));
  link(x) = p;
  link(p) = fractionrule(ex_rule_thickness());
  const pointer y = vpack(x, 0, additional);
  const int64_t delta = hd(y) + ex_rule_thickness();
  // Puts the baseline back on that of the nucleus, with one more rule thickness below the rule.
  // For height 7, depth 2 and thickness 0.4, the packed size is 10.6, delta is 11 and the depth
  // becomes 4.
  height(y) = height(x);
  depth(y) = capsum(delta - height(y));
  info(nucleus(q)) = y;
  math_type(nucleus(q)) = field_box;
}

void makevcenter(pointer q) {
  const pointer v = info(nucleus(q));
  if (type(v) != vlist_node) confusion(s_math_confusion_vcenter);
  const int64_t delta = hd(v);
  // Splits the total size evenly about the axis: a total of 20 with the axis at 2.5 gives height
  // 12.5 and depth 7.5.
  height(v) = capsum(sy_axis_height(cursize) + int64_t{half(capsum(delta))});
  depth(v) = capsum(delta - height(v));
}

void makeradical(pointer q) {
  const pointer x = cleanbox(nucleus(q), cramped_style(curstyle));
  const int64_t t = ex_rule_thickness();
  int64_t clr;
  if (curstyle < text_style)
    clr = t + std::abs(int64_t{sy_x_height(cursize)}) / 4;
  else
    clr = t + std::abs(t) / 4;
  // The sign must cover the nucleus, the clearance and the rule.
  const pointer y = vardelimiter(left_delimiter(q), cursize, capsum(hd(x) + clr + t));
  const int64_t delta = depth(y) - (hd(x) + clr);
  // A sign deeper than needed shares its excess between the space above and below the nucleus.
  // With nucleus size 10, clearance 0.5 and depth 12, delta is 1.5 and the clearance becomes 1.25.
  if (delta > 0) clr += half(capsum(delta));
  // Raises the sign so that its baseline meets the underside of the rule. The height of the sign
  // serves as the rule thickness in the next line, so the two join flush.
  shift_amount(y) = capsum(-(height(x) + clr));
  link(y) = overbar(x, capsum(clr), height(y));
  info(nucleus(q)) = hpack(y, 0, additional);
  math_type(nucleus(q)) = field_box;
}

void makemathaccent(pointer q) {
  fetch(accent_chr(q));
  // Without an accent character the nucleus stays as it is and the common step sets it unaccented.
  if (!char_exists(curi)) return;
  font_word i = curi;
  int c = curc;
  const int f = curf;
  // The skew: the kern between the nucleus character and the font's skew character.
  scaled s = 0;
  // Only a lone character has a skew; a compound nucleus has its accent centred without one.
  if (math_type(nucleus(q)) == field_char) {
    fetch(nucleus(q));
    if (char_tag(curi) == lig_tag) {
      const int at = ligkernofchar(curf, rem_byte(curi), skewchar[curf]);
      if (at >= 0 && metricfile::lk_is_kern(lkword_at(at))) s = charkern(curf, fontinfo[at]);
    }
  }
  pointer x = cleanbox(nucleus(q), cramped_style(curstyle));
  const scaled w = width(x);
  scaled h = height(x);
  // The widest accent of the chain that still fits over the nucleus.
  for (int steps = 0; steps <= 256 && char_tag(i) == list_tag; ++steps) {
    // Follows the chain of wider accents and stops at the first one wider than the nucleus,
    // keeping the one before it.
    const int y = rem_byte(i);
    if (y < fontbc[f] || y > fontec[f]) break;
    const font_word iy = raw_glyph_info(f, y);
    if (!char_exists(iy) || charwidth(f, iy) > w) break;
    c = y;
    i = iy;
  }
  // The part of the nucleus height over which the accent is pulled back down. With height 7 and an
  // x-height of 4.3, an accent without depth has its baseline raised by 7 - 4.3 = 2.7.
  int64_t delta = std::min(h, font_param(f, x_height_code));
  if ((math_type(supscr(q)) != field_empty || math_type(subscr(q)) != field_empty) &&
      math_type(nucleus(q)) == field_char) {
    // The scripts go with the accented character, so the accent sits over both.
    flushnodelist(x);
    // The new noad takes over the nucleus and both scripts. The fields of q are then emptied, or
    // the scripts would be set a second time in the nucleus step.
    x = newnoad();
    mem[nucleus(x)] = mem[nucleus(q)];
    mem[supscr(x)] = mem[supscr(q)];
    mem[subscr(x)] = mem[subscr(q)];
    setemptyfield(supscr(q));
    setemptyfield(subscr(q));
    math_type(nucleus(q)) = field_list;
    info(nucleus(q)) = x;
    x = cleanbox(nucleus(q), curstyle);
    // Adds the height gained from the scripts to the overlap, so the accent stays at the level
    // found for the bare character.
    delta = delta + height(x) - h;
    h = height(x);
  }
  pointer y = charbox(f, c);
  // Centres the accent over the bare nucleus width w, not over the scripts, then adds the skew.
  shift_amount(y) = capsum(int64_t{s} + half(capsum(int64_t{w} - width(y))));
  // A zero width keeps a wide accent from widening the packed box, whose width is then taken from
  // the nucleus.
  width(y) = 0;
  pointer p = newkern(capsum(-delta));
  link(p) = x;
  link(y) = p;
  y = vpack(y, 0, additional);
  width(y) = width(x);
  // The box must not end up lower than the nucleus, so a kern on top makes up the difference.
  if (height(y) < h) {
    p = newkern(h - height(y));
    link(p) = list_ptr(y);
    list_ptr(y) = p;
    height(y) = h;
  }
  info(nucleus(q)) = y;
  math_type(nucleus(q)) = field_box;
}

void makefraction(pointer q) {
  if (thickness(q) == default_code) thickness(q) = ex_rule_thickness();
  const int64_t t = thickness(q);
  pointer x = cleanbox(numerator(q), num_style(curstyle));
  pointer z = cleanbox(denominator(q), denom_style(curstyle));
  // Centres the narrower part to the width of the wider one.
  if (width(x) < width(z))
    x = rebox(x, width(z));
  else
    z = rebox(z, width(x));
  const bool display = curstyle < text_style;
  int64_t raiseby, dropby;
  if (display) {
    raiseby = sy_num_shift_display(cursize);
    dropby = sy_denom_shift_display(cursize);
  } else {
    dropby = sy_denom_shift_text(cursize);
    raiseby = t != 0 ? sy_num_shift_text(cursize) : sy_num_shift_noline(cursize);
  }
  const int64_t axis = sy_axis_height(cursize);
  int64_t delta;
  if (t == 0) {
    const int64_t gap = (display ? 7 : 3) * int64_t{ex_rule_thickness()};
    // Without a rule, the shortage of space is split evenly: a missing 2 raises the numerator by 1
    // and lowers the denominator by 1.
    delta = half(capsum(gap - ((raiseby - depth(x)) - (height(z) - dropby))));
    if (delta > 0) {
      raiseby += delta;
      dropby += delta;
    }
  } else {
    const int64_t gap = display ? 3 * t : t;
    delta = half(capsum(t));
    // With a rule, each side is corrected on its own because the rule stays centred on the axis.
    // In display style with t = 0.4, axis 2.5, raiseby 6.8 and numerator depth 3, the space is 3.8
    // - 2.7 = 1.1 against a gap of 1.2, so the numerator rises by 0.1.
    const int64_t d1 = gap - ((raiseby - depth(x)) - (axis + delta));
    const int64_t d2 = gap - ((axis - delta) - (height(z) - dropby));
    if (d1 > 0) raiseby += d1;
    if (d2 > 0) dropby += d2;
  }
  const pointer v = newvlistnode();
  height(v) = capsum(raiseby + height(x));
  depth(v) = capsum(depth(z) + dropby);
  width(v) = width(x);
  pointer p;
  if (t == 0) {
    p = newkern(capsum((raiseby - depth(x)) - (height(z) - dropby)));
    link(p) = z;
  } else {
    const pointer y = fractionrule(capsum(t));
    p = newkern(capsum((axis - delta) - (height(z) - dropby)));
    link(y) = p;
    link(p) = z;
    p = newkern(capsum((raiseby - depth(x)) - (axis + delta)));
    link(p) = y;
  }
  link(x) = p;
  list_ptr(v) = x;
  // The delimiters are sized by a font parameter for the style, not by the measured height of the
  // fraction.
  const scaled size = display ? sy_delim_size_display(cursize) : sy_delim_size_text(cursize);
  x = vardelimiter(left_delimiter(q), cursize, size);
  link(x) = v;
  z = vardelimiter(right_delimiter(q), cursize, size);
  link(v) = z;
  new_hlist(q) = hpack(x, 0, additional);
}

// Returns the italic correction that separates the operator's scripts.
scaled makeop(pointer q) {
  // An operator with no explicit choice gets limits in the display styles. The choice is written
  // back because the caller tests the subtype to skip the nucleus step.
  if (subtype(q) == normal && curstyle < text_style) subtype(q) = op_limits;
  scaled delta = 0;
  if (math_type(nucleus(q)) == field_char) {
    fetch(nucleus(q));
    if (curstyle < text_style && char_tag(curi) == list_tag) {  // the display size
      const int c = rem_byte(curi);
      if (c >= fontbc[curf] && c <= fontec[curf]) {
        const font_word i = raw_glyph_info(curf, c);
        if (char_exists(i)) {
          curc = c;
          curi = i;
          // Stored in the field because cleanbox fetches the character again from there.
          character(nucleus(q)) = static_cast<quarterword>(c);
        }
      }
    }
    delta = charitalic(curf, curi);
    const pointer x = cleanbox(nucleus(q), curstyle);
    // Taking the italic correction off the width draws the subscript in under the overhang;
    // makescripts moves a superscript above it back out by delta.
    if (math_type(subscr(q)) != field_empty && subtype(q) != op_limits) width(x) -= delta;
    shift_amount(x) = capsum(int64_t{half(height(x) - depth(x))} - sy_axis_height(cursize));
    math_type(nucleus(q)) = field_box;
    info(nucleus(q)) = x;
  }
  if (subtype(q) == op_limits) {
    pointer x = cleanbox(supscr(q), sup_style(curstyle));
    pointer y = cleanbox(nucleus(q), curstyle);
    pointer z = cleanbox(subscr(q), sub_style(curstyle));
    const pointer v = newvlistnode();
    width(v) = std::max({width(x), width(y), width(z)});
    x = rebox(x, width(v));
    y = rebox(y, width(v));
    z = rebox(z, width(v));
    // A slanted operator has its limits offset half the correction each way: for delta = 2 the
    // upper one moves right by 1 and the lower one left by 1.
    shift_amount(x) = half(delta);
    shift_amount(z) = -shift_amount(x);
    height(v) = height(y);
    depth(v) = depth(y);
    const int64_t pad = ex_limit_padding();
    if (math_type(supscr(q)) == field_empty) {
      // An empty field gave an empty box, which rebox returned with only its width changed, so
      // freeing this one node is enough.
      freenode(x, box_node_size);
      list_ptr(v) = y;
    } else {
      // The space grows so that the baseline of the limit reaches the wanted rise, but stays at
      // least the minimum gap. Rise 2, depth 0.5 and gap 1.1 give 1.5.
      const int64_t raiseby =
          std::max(int64_t{ex_upper_limit_rise()} - depth(x), int64_t{ex_upper_limit_gap()});
      pointer p = newkern(capsum(raiseby));
      link(p) = y;
      link(x) = p;
      p = newkern(capsum(pad));
      link(p) = x;
      list_ptr(v) = p;
      height(v) = capsum(height(v) + pad + hd(x) + raiseby);
    }
    if (math_type(subscr(q)) == field_empty) {
      freenode(z, box_node_size);
    } else {
      const int64_t dropby =
          std::max(int64_t{ex_lower_limit_drop()} - height(z), int64_t{ex_lower_limit_gap()});
      pointer p = newkern(capsum(dropby));
      link(y) = p;
      link(p) = z;
      p = newkern(capsum(pad));
      link(z) = p;
      depth(v) = capsum(depth(v) + pad + hd(z) + dropby);
    }
    new_hlist(q) = v;
  }
  return delta;
}

// Ligatures and kerns between adjacent characters of one family in ordinary atoms.
void makeord(pointer q) {
  // A bad font could make its ligatures cycle; each restart makes progress in a good one.
  for (int restarts = 0; restarts < 10000; ++restarts) {
    // Runs again on every restart: a ligature may have brought scripts over from the next atom,
    // and scripts end the joining.
    if (math_type(subscr(q)) != field_empty || math_type(supscr(q)) != field_empty ||
        math_type(nucleus(q)) != field_char)
      return;
    const pointer p = link(q);
    if (p == null || type(p) < ord_noad || type(p) > punct_noad ||
        math_type(nucleus(p)) != field_char || fam(nucleus(p)) != fam(nucleus(q)))
      return;
    // Marks the character as followed by another of its family, for which the nucleus step drops
    // the italic correction in fonts with a word space.
    math_type(nucleus(q)) = field_text_char;
    fetch(nucleus(q));
    if (char_tag(curi) != lig_tag) return;
    curc = character(nucleus(p));
    const int at = ligkernofchar(curf, rem_byte(curi), curc);
    if (at < 0) return;
    curi = fontinfo[at];
    if (metricfile::lk_is_kern(lkword_of(curi))) {
      const pointer k = newkern(charkern(curf, curi));
      link(k) = link(q);
      link(q) = k;
      return;
    }
    if (interrupt != 0) pauseforinstructions();
    const int op = op_byte(curi);
    const quarterword lig = static_cast<quarterword>(rem_byte(curi));
    switch (op) {
      case metricfile::lig_keep_right:
      case metricfile::lig_keep_right_pass:
        character(nucleus(q)) = lig;
        break;
      case metricfile::lig_keep_left:
      case metricfile::lig_keep_left_pass:
        character(nucleus(p)) = lig;
        break;
      case metricfile::lig_keep_both:
      case metricfile::lig_keep_both_pass:
      case metricfile::lig_keep_both_pass_two: {
        const pointer r = newnoad();
        character(nucleus(r)) = lig;
        fam(nucleus(r)) = fam(nucleus(q));
        link(q) = r;
        link(r) = p;
        // As a text character the inserted ligature fails the test at the top of makeord, so it
        // does not join with what follows.
        math_type(nucleus(r)) = op == metricfile::lig_keep_both_pass_two ? field_text_char : field_char;
        break;
      }
      default:  // both replaced (and a byte outside the kinds)
        // Both characters become one ligature in q, which inherits the scripts of p. The scripts
        // of q were found empty above, so nothing is lost by overwriting them.
        link(q) = link(p);
        character(nucleus(q)) = lig;
        mem[subscr(q)] = mem[subscr(p)];
        mem[supscr(q)] = mem[supscr(p)];
        freenode(p, noad_size);
        break;
    }
    // After a kind that passes over a character the atom is done; after the others its
    // program runs again for the new pair.
    if (metricfile::lig_passes(op) > 0) return;
    math_type(nucleus(q)) = field_char;
  }
}

// Attaches the scripts to the translated nucleus. delta is the italic correction by which a
// superscript is moved right when there is also a subscript.
void makescripts(pointer q, scaled delta) {
  pointer p = new_hlist(q);
  int64_t raiseby, dropby;
  if (p != null && is_char_node(p)) {
    // For a lone character the font's standard shifts decide; for anything else the scripts start
    // from the edges of the nucleus.
    raiseby = dropby = 0;
  } else {
    // Packed only to be measured. Freeing the box node leaves the list with new_hlist(q).
    const pointer z = hpack(p, 0, additional);
    const int t = curstyle < script_style ? script_size : script_script_size;
    raiseby = int64_t{height(z)} - sy_sup_drop(t);
    dropby = int64_t{depth(z)} + sy_sub_drop(t);
    freenode(z, box_node_size);
  }
  const int64_t xh = sy_x_height(cursize);
  pointer x;
  if (math_type(supscr(q)) == field_empty) {
    x = cleanbox(subscr(q), sub_style(curstyle));
    addto(width(x), dimen_par(script_trailing_space));
    // The last term keeps the top of a lone subscript from rising above 4/5 of the x-height: with
    // height 6 and x-height 4.3, the drop is at least 6 - 3.44 = 2.56.
    dropby = std::max({dropby, int64_t{sy_sub_shift_alone(cursize)},
                       height(x) - std::abs(xh * 4) / 5});
    shift_amount(x) = capsum(dropby);
  } else {
    x = cleanbox(supscr(q), sup_style(curstyle));
    addto(width(x), dimen_par(script_trailing_space));
    int64_t gap;
    if (curstyle % 2 == 1)
      gap = sy_sup_shift_cramped(cursize);
    else if (curstyle < text_style)
      gap = sy_sup_shift_display(cursize);
    else
      gap = sy_sup_shift_text(cursize);
    // The last term keeps the bottom of the superscript at least a quarter of the x-height above
    // the baseline.
    raiseby = std::max({raiseby, gap, std::abs(xh) / 4 + depth(x)});
    if (math_type(subscr(q)) == field_empty) {
      shift_amount(x) = capsum(-raiseby);
    } else {
      const pointer y = cleanbox(subscr(q), sub_style(curstyle));
      addto(width(y), dimen_par(script_trailing_space));
      dropby = std::max(dropby, int64_t{sy_sub_shift_with_sup(cursize)});
      // The scripts need four rule thicknesses between them. With thickness 0.4, superscript
      // bottom at 3 and subscript top at 2, gap is 0.6, so dropby grows from 2.5 to 3.1.
      gap = 4 * int64_t{ex_rule_thickness()} - ((raiseby - depth(x)) - (height(y) - dropby));
      if (gap > 0) {
        dropby += gap;
        // If the superscript's bottom is below 4/5 of the x-height, both scripts move up together
        // and their distance stays the same. Continuing with an x-height of 4.3, both rise by 3.44
        // - 3 = 0.44.
        gap = std::abs(xh * 4) / 5 - (raiseby - depth(x));
        if (gap > 0) {
          raiseby += gap;
          dropby -= gap;
        }
      }
      shift_amount(x) = delta;
      p = newkern(capsum((raiseby - depth(x)) - (height(y) - dropby)));
      link(x) = p;
      link(p) = y;
      x = vpack(x, 0, additional);
      // The packed pair has its baseline on the subscript, so lowering it by dropby puts both in
      // place.
      shift_amount(x) = capsum(dropby);
    }
  }
  // With an empty nucleus the scripts are the whole translation; otherwise they follow its last
  // node.
  if (new_hlist(q) == null) {
    new_hlist(q) = x;
  } else {
    p = new_hlist(q);
    while (link(p) != null) p = link(p);
    link(p) = x;
  }
}

// Sets the delimiter of a left, middle or right noad q to cover the list's height and
// depth about the axis; returns the atom type that spaces it.
quarterword makeleftright(pointer q, int style, scaled listdepth, scaled listheight) {
  // Uses the style of the whole list, so a style change inside it does not affect the delimiters.
  setcurstyle(style);
  int64_t d2 = int64_t{listdepth} + sy_axis_height(cursize);
  // The larger extent above or below the axis. For height 20, depth 10 and axis 2.5 it is
  // max(17.5, 12.5) = 17.5.
  const int64_t d1 = std::max(int64_t{listheight} + listdepth - d2, d2);
  // The coverage is a product of a dimension and a free integer: 64 bits, then saturated.
  const int64_t delta = (d1 / 500) * int_par(delimiter_coverage_factor);
  // The delimiter may fall short of twice d1 by the allowed amount, and the larger of the two
  // bounds counts. With d1 = 17.5pt, factor 901 and shortfall 5pt, these are about 31.5pt and
  // 30pt.
  d2 = 2 * d1 - dimen_par(delimiter_max_shortfall);
  new_hlist(q) = vardelimiter(delimiter(q), cursize, capsum(std::max(delta, d2)));
  // A left noad is spaced as an opening atom, and a right noad as the type at the same distance
  // after open_noad.
  return static_cast<quarterword>(type(q) - (left_noad - open_noad));
}

// The glue parameter for a spacing-table entry in the current style, or -1 for none.
int spacingglue(int prevtype, int t) {
  // The row is the left atom and the column the right one. '1', '3' and '4' give space only in
  // display and text styles, '2' in every style; any other character is an internal error.
  const int entry = strpool[prevtype * 8 + t + magicoffset];
  const bool big = curstyle < script_style;
  switch (entry) {
    case '0': return -1;
    case '1': return big ? thin_math_glue : -1;
    case '2': return thin_math_glue;
    case '3': return big ? medium_math_glue : -1;
    case '4': return big ? thick_math_glue : -1;
    default: confusion(s_math_confusion_spacing);
  }
}

// The translation of a sub-formula: converted in its own style without penalties.
pointer convertsublist(pointer list) {
  curmlist = list;
  const int savestyle = curstyle;
  mlistpenalties = false;
  mlisttohlist();
  setcurstyle(savestyle);
  // Packed at once because the next conversion reuses the scratch list head.
  return hpack(link(scratch_list_head()), 0, additional);
}

}  // namespace

// Converts curmlist in curstyle, consuming the list. Delimiters wait for the second pass because
// their size depends on the height and depth gathered in the first.
void mlisttohlist() {
  // Local copies, as nested conversions in the first pass overwrite the globals.
  const pointer mlist = curmlist;
  const bool penalties = mlistpenalties;
  const int style = curstyle;
  pointer q = mlist;
  pointer r = null;
  // Starting as if after an operator turns a binary atom at the head of the list into an ordinary
  // one, since it has no left operand.
  quarterword rtype = op_noad;
  scaled maxh = 0, maxd = 0;
  setcurstyle(style);
  // First pass: each atom's translation, and the list's height and depth.
  while (q != null) {
    scaled delta = 0;
    bool nucleusstep = true, measure = true;
  reswitch:
    switch (type(q)) {
      case bin_noad:
        switch (rtype) {
          case bin_noad: case op_noad: case rel_noad: case open_noad: case punct_noad:
          case left_noad:
            type(q) = ord_noad;
            // Going round again sends the atom through makeord like other ordinary atoms.
            goto reswitch;
          default: break;
        }
        break;
      case rel_noad: case close_noad: case punct_noad: case right_noad:
        // A binary atom just before one of these has no right operand, so it becomes ordinary for
        // the spacing of the second pass.
        if (rtype == bin_noad) type(r) = ord_noad;
        if (type(q) == right_noad) nucleusstep = measure = false;
        break;
      case left_noad:
        nucleusstep = measure = false;
        break;
      case fraction_noad:
        makefraction(q);
        nucleusstep = false;
        break;
      case op_noad:
        delta = makeop(q);
        if (subtype(q) == op_limits) nucleusstep = false;
        break;
      case ord_noad: makeord(q); break;
      case open_noad: case inner_noad: break;
      case radical_noad: makeradical(q); break;
      case over_noad: makeover(q); break;
      case under_noad: makeunder(q); break;
      case accent_noad: makemathaccent(q); break;
      case vcenter_noad: makevcenter(q); break;
      case style_node:
        setcurstyle(subtype(q));
        q = link(q);
        continue;
      case choice_node: {
        pointer p = null;
        for (int k = 0; k < 4; ++k) {
          pointer& l = k == 0 ? display_mlist(q) : k == 1 ? text_mlist(q)
                     : k == 2 ? script_mlist(q) : script_script_mlist(q);
          // Styles come in pairs, normal and cramped, so halving the style gives the branch:
          // styles 2 and 3 both choose the text list. The other three lists are freed.
          if (k == curstyle / 2) p = l; else flushnodelist(l);
          l = null;
        }
        type(q) = style_node;
        // The choice becomes a style node for the style already in force, so it changes nothing
        // when read again. The chosen list is linked in after it and handled next by the same
        // loop.
        subtype(q) = static_cast<quarterword>(curstyle);
        mem[q + 1].bits = mem[q + 2].bits = 0;
        if (p != null) {
          const pointer z = link(q);
          link(q) = p;
          while (link(p) != null) p = link(p);
          link(p) = z;
        }
        q = link(q);
        continue;
      }
      // These nodes are passed over without touching r or rtype, so atoms on either side still
      // count as neighbours.
      case ins_node: case mark_node: case adjust_node: case whatsit_node: case penalty_node:
      case disc_node:
        q = link(q);
        continue;
      case rule_node:
        maxh = std::max(maxh, height(q));
        maxd = std::max(maxd, depth(q));
        q = link(q);
        continue;
      case glue_node:
        if (subtype(q) == mu_glue) {
          const pointer x = glue_ptr(q);
          glue_ptr(q) = mathglue(x, curmu);
          // The glue node now holds the converted specification, so its reference to the old one
          // is given up.
          deleteglueref(x);
          subtype(q) = normal;
        } else if (cursize != text_size && subtype(q) == cond_math_glue) {
          // In script sizes this glue cancels the glue or kern right after it. That node is
          // unlinked before it is freed, so the rest of the list survives.
          const pointer p = link(q);
          if (p != null && !is_char_node(p) && (type(p) == glue_node || type(p) == kern_node)) {
            link(q) = link(p);
            link(p) = null;
            flushnodelist(p);
          }
        }
        q = link(q);
        continue;
      case kern_node:
        mathkern(q, curmu);
        q = link(q);
        continue;
      default:
        confusion(s_math_confusion_first_pass);
    }
    if (nucleusstep) {
      pointer p = null;
      switch (math_type(nucleus(q))) {
        case field_char:
        case field_text_char:
          fetch(nucleus(q));
          if (char_exists(curi)) {
            delta = charitalic(curf, curi);
            p = newcharacter(curf, curc);
            if (math_type(nucleus(q)) == field_text_char && font_param(curf, space_code) != 0)
              delta = 0;  // no italic correction between the letters of a word
            // With no subscript the correction becomes a kern after the character. With one, delta
            // goes on to makescripts, which shifts only the superscript; clearing it here keeps it
            // from being applied twice.
            if (p != null && math_type(subscr(q)) == field_empty && delta != 0) {
              link(p) = newkern(delta);
              delta = 0;
            }
          }
          break;
        case field_empty: p = null; break;
        case field_box: p = info(nucleus(q)); break;
        case field_list: p = convertsublist(info(nucleus(q))); break;
        default: confusion(s_math_confusion_field);
      }
      new_hlist(q) = p;
      if (math_type(subscr(q)) != field_empty || math_type(supscr(q)) != field_empty)
        makescripts(q, delta);
    }
    if (measure) {
      // The box exists only to be measured; its list stays with the noad for the second pass.
      const pointer z = hpack(new_hlist(q), 0, additional);
      maxh = std::max(maxh, height(z));
      maxd = std::max(maxd, depth(z));
      freenode(z, box_node_size);
    }
    r = q;
    rtype = type(r);
    if (rtype == right_noad) {  // a middle delimiter: what follows starts afresh
      rtype = left_noad;
      setcurstyle(style);
    }
    q = link(q);
  }
  // A binary atom at the end has no right operand either. For an empty list rtype is still
  // op_noad, so the null r is not touched.
  if (rtype == bin_noad) type(r) = ord_noad;

  // Second pass: spacing and penalties between the translations; the noads are freed.
  pointer p = scratch_list_head();
  link(p) = null;
  q = mlist;
  // Zero means no atom has been output yet, so no space goes before the first one.
  int prevtype = 0;
  setcurstyle(style);
  while (q != null) {
    quarterword t = ord_noad;
    // Must match the size the noad was allocated with, because it is passed to freenode below.
    int s = noad_size;
    int32_t pen = 10000;
    switch (type(q)) {
      case op_noad: case open_noad: case close_noad: case punct_noad: case inner_noad:
        t = type(q);
        break;
      case bin_noad:
        t = bin_noad;
        pen = int_par(binary_op_break_penalty);
        break;
      case rel_noad:
        t = rel_noad;
        pen = int_par(relation_break_penalty);
        break;
      case ord_noad: case vcenter_noad: case over_noad: case under_noad: break;
      case radical_noad: s = radical_noad_size; break;
      case accent_noad: s = accent_noad_size; break;
      case fraction_noad:
        t = inner_noad;
        s = fraction_noad_size;
        break;
      case left_noad: case right_noad:
        t = makeleftright(q, style, maxd, maxh);
        break;
      case style_node: {
        setcurstyle(subtype(q));
        const pointer next = link(q);
        freenode(q, style_node_size);
        q = next;
        continue;
      }
      case whatsit_node: case penalty_node: case rule_node: case disc_node: case adjust_node:
      case ins_node: case mark_node: case glue_node: case kern_node:
        link(p) = q;
        p = q;
        q = link(q);
        link(p) = null;
        continue;
      default:
        confusion(s_math_confusion_second_pass);
    }
    if (prevtype > 0) {
      const int x = spacingglue(prevtype, t);
      if (x >= 0) {
        const pointer y = mathglue(glue_par(x), curmu);
        const pointer z = newglue(y);
        glue_ref_count(y) = null;  // the new node is its only owner
        link(p) = z;
        p = z;
        // Records which glue parameter the space came from, as its index plus one.
        subtype(z) = static_cast<quarterword>(x + 1);
      }
    }
    if (new_hlist(q) != null) {
      link(p) = new_hlist(q);
      // The translation may be several nodes long, so p moves on to its last one before anything
      // else is attached.
      do p = link(p); while (link(p) != null);
    }
    // A break penalty needs something after the atom, and is left out before an explicit penalty
    // or a relation. The value 10000, also the default for other atoms, means no penalty is added.
    if (penalties && link(q) != null && pen < 10000) {
      const quarterword nt = type(link(q));
      if (nt != penalty_node && nt != rel_noad) {
        const pointer z = newpenalty(pen);
        link(p) = z;
        p = z;
      }
    }
    // What follows a middle delimiter is spaced as after an opening one, matching the restart in
    // the first pass.
    prevtype = type(q) == right_noad ? open_noad : t;
    const pointer next = link(q);
    freenode(q, s);
    q = next;
  }
}

}  // namespace xryl
