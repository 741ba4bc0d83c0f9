// Math layout: the style rules, the spacing and penalties between atoms, fractions,
// scripts, radicals, variable delimiters, large operators, conditional math glue, the
// conversion of math units, an undefined family and the delimiter arithmetic with huge
// parameters. The fonts are the fixtures xrtext (family 1), xrsymbols (family 2, the 22
// symbol parameters) and xrextension (family 3, the 13 extension parameters), all 10pt in
// every size; expected dimensions follow the layout rules from the fonts' own parameters.
#include <string>
#include "expand_fixture.h"
#include "memory/arith.h"
#include "textfont_fixture.h"
#include "typeset/mathlayout.h"
#include "typeset/pack.h"

using namespace expand_test;

namespace {

constexpr scaled pt = unity;

struct MathLayout : ExpandFixture {
  int rm = 0, sy = 0, ex = 0;
  void SetUp() override {
    ExpandFixture::SetUp();
    nestsize = 40;
    allocnest();
    initnest();
    textfont::resetfonts();
    rm = load("xrtext");
    sy = load("xrsymbols");
    ex = load("xrextension");
    ASSERT_NE(ex, null_font);
    for (int size : {text_size, script_size, script_script_size}) {
      fam_fnt(1 + size) = rm;
      fam_fnt(2 + size) = sy;
      fam_fnt(3 + size) = ex;
    }
    computemathspacing();
    setglue(thin_math_glue, 3 * pt);
    setglue(medium_math_glue, 4 * pt);
    setglue(thick_math_glue, 5 * pt);
    int_par(binary_op_break_penalty) = 700;
    int_par(relation_break_penalty) = 500;
    int_par(hbox_badness_limit) = 10000;
    adjusttail = null;
  }
  int load(const std::string& name) {
    const str_number n = makestr(name);
    const str_number a = makestr(std::string(XRYL_SHARE_DIR) + "/fonts/");
    return readfontinfo(single_base + 'f', n, a, -1000);
  }
  static str_number makestr(const std::string& s) {
    for (char c : s) append_char(static_cast<unsigned char>(c));
    return makestring();
  }
  void setglue(int n, scaled w) {
    const pointer g = newspec(zero_glue_spec);
    width(g) = w;
    deleteglueref(glue_par(n));
    glue_par(n) = g;
  }
  scaled sy_(int n) { return font_param(sy, n); }
  // The kern of f's program for the pair (a, b), or 0.
  static scaled kernfor(int f, int a, int b) {
    const font_word ci = raw_glyph_info(f, a);
    if (char_tag(ci) != lig_tag) return 0;
    for (int k = ligkernstart(f, ci);; ++k) {
      const font_word w = fontinfo[k];
      if (next_char(w) == b && op_byte(w) >= kern_flag) return charkern(f, w);
      if (skip_byte(w) >= stop_flag) return 0;
    }
  }
  scaled ex_(int n) { return font_param(ex, n); }

  // An atom of type t whose nucleus is character c of family f.
  pointer atom(quarterword t, int f, int c) {
    const pointer p = newnoad();
    type(p) = t;
    math_type(nucleus(p)) = field_char;
    fam(nucleus(p)) = static_cast<quarterword>(f);
    character(nucleus(p)) = static_cast<quarterword>(c);
    return p;
  }
  static pointer box(scaled w, scaled h, scaled d) {
    const pointer b = newnullbox();
    width(b) = w;
    height(b) = h;
    depth(b) = d;
    return b;
  }
  // Math field p holds box b.
  static void boxfield(pointer p, pointer b) {
    math_type(p) = field_box;
    info(p) = b;
  }
  static pointer chain(std::initializer_list<pointer> nodes) {
    pointer first = null, last = null;
    for (pointer p : nodes) {
      if (last == null) first = p; else link(last) = p;
      last = p;
    }
    return first;
  }
  // The translation of list p in style s.
  static pointer convert(pointer p, int s, bool penalties) {
    curmlist = p;
    curstyle = s;
    mlistpenalties = penalties;
    mlisttohlist();
    return link(scratch_list_head());
  }
  // A list in brief: a character as itself, a box as B or V, glue as _t, _m, _k for the
  // thin, medium and thick math glue (_ for other glue), a penalty as [n], a kern as <w>.
  static std::string brief(pointer p) {
    std::string s;
    for (; p != null; p = link(p)) {
      if (is_char_node(p)) {
        s += static_cast<char>(character(p));
        continue;
      }
      switch (type(p)) {
        case hlist_node: s += "B"; break;
        case vlist_node: s += "V"; break;
        case glue_node:
          s += subtype(p) == thin_math_glue + 1     ? "_t"
               : subtype(p) == medium_math_glue + 1 ? "_m"
               : subtype(p) == thick_math_glue + 1  ? "_k"
                                                    : "_";
          break;
        case penalty_node: s += "[" + std::to_string(penalty(p)) + "]"; break;
        case kern_node: s += "<" + std::to_string(width(p)) + ">"; break;
        default: s += "?"; break;
      }
    }
    return s;
  }
  static pointer nth(pointer p, int n) {
    while (n-- > 0) p = link(p);
    return p;
  }
};

TEST_F(MathLayout, StyleRules) {
  struct Row {
    int s, cramped, sup, sub, num, denom, size;
  } rows[] = {
      {0, 1, 4, 5, 2, 3, 0},   {1, 1, 5, 5, 3, 3, 0},   {2, 3, 4, 5, 4, 5, 0},
      {3, 3, 5, 5, 5, 5, 0},   {4, 5, 6, 7, 6, 7, 16},  {5, 5, 7, 7, 7, 7, 16},
      {6, 7, 6, 7, 6, 7, 32},  {7, 7, 7, 7, 7, 7, 32},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(cramped_style(r.s), r.cramped) << r.s;
    EXPECT_EQ(sup_style(r.s), r.sup) << r.s;
    EXPECT_EQ(sub_style(r.s), r.sub) << r.s;
    EXPECT_EQ(num_style(r.s), r.num) << r.s;
    EXPECT_EQ(denom_style(r.s), r.denom) << r.s;
    EXPECT_EQ(size_of_style(r.s), r.size) << r.s;
  }
  setcurstyle(script_style);
  EXPECT_EQ(cursize, script_size);
  EXPECT_EQ(curmu, xovern(sy_(6), 18));
}

TEST_F(MathLayout, SpacingAndPenaltiesBetweenAtoms) {
  const quarterword o = ord_noad, b = bin_noad, r = rel_noad, pu = punct_noad, in = inner_noad;
  struct Case {
    const char* name;
    std::vector<std::pair<quarterword, int>> atoms;
    int style;
    bool penalties;
    std::string expected;
  } cases[] = {
      {"binary between ordinaries", {{o, 'x'}, {b, '+'}, {o, 'x'}}, text_style, true,
       "x_m+[700]_mx"},
      {"binary at the start", {{b, '+'}, {o, 'x'}}, text_style, true, "+x"},
      {"binary at the end", {{o, 'x'}, {b, '+'}}, text_style, true, "x+"},
      {"binary after a relation", {{o, 'x'}, {r, '='}, {b, '+'}, {o, 'x'}}, text_style, true,
       "x_k=[500]_k+x"},
      {"binary after punctuation", {{o, 'x'}, {pu, 'x'}, {b, '+'}, {o, 'x'}}, text_style, true,
       "xx_t+x"},
      {"no penalty before a relation", {{o, 'x'}, {r, '='}, {r, '='}, {o, 'x'}}, text_style,
       true, "x_k==[500]_kx"},
      {"no penalties asked", {{o, 'x'}, {b, '+'}, {o, 'x'}}, text_style, false, "x_m+_mx"},
      {"medium and thick glue vanish in scripts", {{o, 'x'}, {b, '+'}, {o, 'x'}, {r, '='},
       {o, 'x'}}, script_style, false, "x+x=x"},
      {"thin glue of entry 1 vanishes in scripts", {{o, 'x'}, {in, 'x'}}, script_style, false,
       "xx"},
      {"thin glue of entry 1 in text style", {{o, 'x'}, {in, 'x'}}, text_style, false, "x_tx"},
  };
  for (const Case& c : cases) {
    pointer first = null, last = null;
    for (auto [t, ch] : c.atoms) {
      const pointer p = atom(t, 2, ch);
      if (last == null) first = p; else link(last) = p;
      last = p;
    }
    EXPECT_EQ(brief(convert(first, c.style, c.penalties)), c.expected) << c.name;
  }
  // Entry 2: the thin glue between two operators stays in script-script style; its width
  // is 3mu of that size.
  const pointer list = chain({atom(op_noad, 2, 'x'), atom(op_noad, 2, 'x')});
  const pointer h = convert(list, script_script_style, false);
  EXPECT_EQ(brief(h), "B_tB");
  EXPECT_EQ(width(glue_ptr(link(h))), 3 * xovern(sy_(6), 18));
}

TEST_F(MathLayout, FractionsWithoutARuleKeepTheirClearance) {
  // Numerator 6pt deep, denominator 6pt high: the shifts alone leave them too close.
  for (int style : {display_style, text_style}) {
    const pointer f = getnode(fraction_noad_size);
    type(f) = fraction_noad;
    subtype(f) = normal;
    thickness(f) = 0;
    boxfield(numerator(f), box(3 * pt, 2 * pt, 6 * pt));
    boxfield(denominator(f), box(5 * pt, 6 * pt, 1 * pt));
    mem[left_delimiter(f)].bits = mem[right_delimiter(f)].bits = 0;
    const pointer h = convert(f, style, false);
    const bool display = style == display_style;
    const scaled t = ex_(8);
    const scaled clr = display ? 7 * t : 3 * t;
    const scaled raise = display ? sy_(8) : sy_(10), drop = display ? sy_(11) : sy_(12);
    const scaled gap = (raise - 6 * pt) - (6 * pt - drop);
    ASSERT_LT(gap, clr);
    const scaled delta = half(clr - gap);
    // The hbox: empty left delimiter, the vbox, empty right delimiter.
    const pointer v = nth(list_ptr(h), 1);
    ASSERT_EQ(type(v), vlist_node);
    EXPECT_EQ(height(v), raise + delta + 2 * pt) << style;
    EXPECT_EQ(depth(v), 1 * pt + drop + delta) << style;
    EXPECT_EQ(width(v), 5 * pt) << style;  // the numerator is reboxed to the wider width
    const pointer k = nth(list_ptr(v), 1);
    EXPECT_EQ(width(k), gap + 2 * delta) << style;
    flushnodelist(h);
  }
}

TEST_F(MathLayout, FractionWithARuleCentresItOnTheAxis) {
  const pointer f = getnode(fraction_noad_size);
  type(f) = fraction_noad;
  subtype(f) = normal;
  thickness(f) = default_code;
  boxfield(numerator(f), box(5 * pt, 2 * pt, 3 * pt));
  boxfield(denominator(f), box(5 * pt, 4 * pt, 1 * pt));
  mem[left_delimiter(f)].bits = mem[right_delimiter(f)].bits = 0;
  const pointer h = convert(f, text_style, false);
  const scaled t = ex_(8), axis = sy_(22), delta = half(t);
  scaled raise = sy_(9), drop = sy_(12);
  const scaled d1 = t - ((raise - 3 * pt) - (axis + delta));
  const scaled d2 = t - ((axis - delta) - (4 * pt - drop));
  if (d1 > 0) raise += d1;
  if (d2 > 0) drop += d2;
  const pointer v = nth(list_ptr(h), 1);
  EXPECT_EQ(height(v), raise + 2 * pt);
  EXPECT_EQ(depth(v), 1 * pt + drop);
  // numerator, kern, rule, kern, denominator
  const pointer k1 = nth(list_ptr(v), 1), rule = nth(list_ptr(v), 2), k2 = nth(list_ptr(v), 3);
  EXPECT_EQ(width(k1), (raise - 3 * pt) - (axis + delta));
  EXPECT_EQ(height(rule), t);
  EXPECT_EQ(width(k2), (axis - delta) - (4 * pt - drop));
  // The empty delimiters are centred on the axis.
  EXPECT_EQ(shift_amount(list_ptr(h)), -axis);
  flushnodelist(h);
}

TEST_F(MathLayout, ScriptsOnABoxNucleus) {
  const scaled xh = sy_(5), t = ex_(8);
  const scaled h = 8 * pt, d = 2 * pt;
  // Superscript alone: raised by the largest of the three rules.
  {
    const pointer q = newnoad();
    boxfield(nucleus(q), box(4 * pt, h, d));
    boxfield(supscr(q), box(2 * pt, 3 * pt, 1 * pt));
    const pointer out = convert(q, text_style, false);
    const scaled raise = std::max({h - sy_(18), sy_(14), std::abs(xh) / 4 + 1 * pt});
    EXPECT_EQ(brief(out), "BB");
    EXPECT_EQ(shift_amount(link(out)), -raise);
    flushnodelist(out);
  }
  // Subscript alone, in a cramped style.
  {
    const pointer q = newnoad();
    boxfield(nucleus(q), box(4 * pt, h, d));
    boxfield(subscr(q), box(2 * pt, 5 * pt, 1 * pt));
    const pointer out = convert(q, text_style + cramped, false);
    const scaled drop =
        std::max({d + sy_(19), sy_(16), 5 * pt - std::abs(xh * 4) / 5});
    EXPECT_EQ(shift_amount(link(out)), drop);
    flushnodelist(out);
  }
  // Both on a character nucleus: the pair keeps 4 rule thicknesses apart.
  {
    const pointer q = atom(ord_noad, 2, 'x');
    boxfield(supscr(q), box(2 * pt, 3 * pt, 2 * pt));
    boxfield(subscr(q), box(2 * pt, 4 * pt, 1 * pt));
    const pointer out = convert(q, display_style, false);
    scaled raise = std::max({0, sy_(13), std::abs(xh) / 4 + 2 * pt});
    scaled drop = std::max(0, sy_(17));
    scaled gap = 4 * t - ((raise - 2 * pt) - (4 * pt - drop));
    if (gap > 0) {
      drop += gap;
      gap = std::abs(xh * 4) / 5 - (raise - 2 * pt);
      if (gap > 0) {
        raise += gap;
        drop -= gap;
      }
    }
    EXPECT_EQ(brief(out), "xV");
    const pointer v = link(out);
    EXPECT_EQ(shift_amount(v), drop);
    EXPECT_EQ(width(nth(list_ptr(v), 1)), (raise - 2 * pt) - (4 * pt - drop));
    EXPECT_GE(width(nth(list_ptr(v), 1)), 4 * t);
    flushnodelist(out);
  }
}

// The superscript's shift, each rule deciding once: the style's own shift (display 5pt,
// text and script 3pt, cramped 2pt), a quarter of the x-height above the script's depth,
// and a boxed nucleus's height less the script size's drop.
TEST_F(MathLayout, SuperscriptShiftFollowsTheStyleTheXHeightAndTheNucleus) {
  font_param(sy, 13) = 5 * pt;
  font_param(sy, 14) = 3 * pt;
  font_param(sy, 15) = 2 * pt;
  font_param(sy, 18) = 1 * pt;
  struct Case {
    const char* name;
    int style;
    scaled xheight, sup_depth, nucleus_height;  // 0: a character nucleus
    scaled raise;
  } cases[] = {
      {"display", display_style, 4 * pt, 0, 0, 5 * pt},
      {"text", text_style, 4 * pt, 0, 0, 3 * pt},
      {"script", script_style, 4 * pt, 0, 0, 3 * pt},
      {"cramped text", text_style + cramped, 4 * pt, 0, 0, 2 * pt},
      {"deep script, x-height 4pt", text_style, 4 * pt, 3 * pt, 0, 4 * pt},
      {"deep script, x-height 8pt", text_style, 8 * pt, 3 * pt, 0, 5 * pt},
      {"deep script, x-height -8pt", text_style, -8 * pt, 3 * pt, 0, 5 * pt},
      {"tall boxed nucleus", text_style, 4 * pt, 0, 10 * pt, 9 * pt},
  };
  for (const Case& c : cases) {
    font_param(sy, 5) = c.xheight;
    pointer q = newnoad();
    if (c.nucleus_height > 0) boxfield(nucleus(q), box(4 * pt, c.nucleus_height, 0));
    else {
      math_type(nucleus(q)) = field_char;
      fam(nucleus(q)) = 2;
      character(nucleus(q)) = 'x';
    }
    boxfield(supscr(q), box(2 * pt, 2 * pt, c.sup_depth));
    const pointer out = convert(q, c.style, false);
    ASSERT_NE(link(out), null) << c.name;
    EXPECT_EQ(shift_amount(link(out)), -c.raise) << c.name;
    flushnodelist(out);
  }
}

TEST_F(MathLayout, RadicalSignGrowsAndClearsItsBody) {
  const pointer q = getnode(radical_noad_size);
  type(q) = radical_noad;
  subtype(q) = normal;
  setemptyfield(supscr(q));
  setemptyfield(subscr(q));
  boxfield(nucleus(q), box(4 * pt, 5 * pt, 1 * pt));
  mem[left_delimiter(q)].bits = 0;
  small_fam(left_delimiter(q)) = 3;
  small_char(left_delimiter(q)) = 4;  // the radical sign, with a larger one after it
  const pointer out = convert(q, text_style, false);
  const scaled t = ex_(8);
  scaled gap = t + std::abs(t) / 4;
  // The text-size sign covers 6pt + gap + t already, so it is the one used.
  const pointer y = list_ptr(out);
  ASSERT_TRUE(is_char_node(list_ptr(y)));
  EXPECT_EQ(character(list_ptr(y)), 4);
  const scaled delta = depth(y) - (6 * pt + gap);
  if (delta > 0) gap += half(delta);
  EXPECT_EQ(shift_amount(y), -(5 * pt + gap));
  const pointer bar = link(y);  // kern, rule, kern, body: as thick as the sign is high
  EXPECT_EQ(height(bar), height(y) + height(y) + gap + 5 * pt);
  EXPECT_EQ(width(nth(list_ptr(bar), 2)), gap);
  flushnodelist(out);
}

TEST_F(MathLayout, VariableDelimitersChooseTheFirstCoveringSize) {
  const pointer d = scratch_node();
  struct Case {
    const char* name;
    scaled cover;
    int chr;      // the character chosen, -1 for the extensible stack
  } cases[] = {
      {"the small bracket covers", 5 * pt, 3},
      {"its larger variant", 11 * pt, 16},
      {"the largest before the extensible", 19 * pt, 18},  // tag 3: chosen at once
  };
  for (const Case& c : cases) {
    mem[d].bits = 0;
    small_fam(d) = 2;
    small_char(d) = 3;
    const pointer b = vardelimiter(d, text_size, c.cover);
    if (c.chr == 18) {
      // The stack: top 20, n repeats of 21, bottom 22, each 6pt; n = 3 for 30pt.
      EXPECT_EQ(type(b), vlist_node) << c.name;
      EXPECT_GE(height(b) + depth(b), c.cover) << c.name;
    } else {
      ASSERT_EQ(type(b), hlist_node) << c.name;
      EXPECT_EQ(character(list_ptr(b)), c.chr) << c.name;
      EXPECT_EQ(shift_amount(b), half(height(b) - depth(b)) - sy_(22)) << c.name;
    }
    flushnodelist(b);
  }
  // The extensible stack for 30pt: bottom, three repeats, top.
  mem[d].bits = 0;
  small_fam(d) = 2;
  small_char(d) = 18;
  const scaled piece = textfont::ht(sy, 21) + textfont::dp(sy, 21);
  const pointer b = vardelimiter(d, text_size, 5 * piece);
  std::string pieces;
  for (pointer p = list_ptr(b); p != null; p = link(p))
    pieces += std::to_string(character(list_ptr(p))) + " ";
  EXPECT_EQ(pieces, "20 21 21 21 22 ");
  EXPECT_EQ(height(b) + depth(b), 5 * piece);
  flushnodelist(b);
  // With a middle piece the repeats grow on both sides of it: 18pt of fixed pieces and
  // 12pt per round, so two rounds for 40pt.
  mem[d].bits = 0;
  small_fam(d) = 2;
  small_char(d) = 26;
  const pointer m = vardelimiter(d, text_size, 40 * pt);
  pieces.clear();
  for (pointer p = list_ptr(m); p != null; p = link(p))
    pieces += std::to_string(character(list_ptr(p))) + " ";
  EXPECT_EQ(pieces, "20 21 21 26 21 21 22 ");
  EXPECT_EQ(height(m) + depth(m), 7 * piece);
  flushnodelist(m);
  // Both variants zero: an empty box of the empty delimiter width, on the axis.
  dimen_par(empty_delimiter_width) = 3 * pt;
  mem[d].bits = 0;
  const pointer e = vardelimiter(d, text_size, 10 * pt);
  EXPECT_EQ(list_ptr(e), null);
  EXPECT_EQ(width(e), 3 * pt);
  EXPECT_EQ(shift_amount(e), -sy_(22));
  flushnodelist(e);
}

TEST_F(MathLayout, DisplayOperatorUsesItsLargerSizeCentredOnTheAxis) {
  const pointer q = atom(op_noad, 3, 0);  // the text summation; character 1 is its larger size
  const pointer out = convert(q, display_style, false);
  // Display style gives limits: the translation is a vbox around the centred operator.
  ASSERT_EQ(type(out), vlist_node);
  const pointer y = list_ptr(out);  // the reboxed operator
  pointer c = list_ptr(y);
  while (!is_char_node(c)) c = list_ptr(c);
  EXPECT_EQ(character(c), 1);
  // Centred on the axis, up to the rounding of half the operator's depth.
  EXPECT_LE(std::abs(height(out) - depth(out) - 2 * sy_(22)), 1);
  flushnodelist(out);
}

TEST_F(MathLayout, OperatorLimitsStackWithTheirGaps) {
  const pointer q = newnoad();
  type(q) = op_noad;
  subtype(q) = op_limits;
  boxfield(nucleus(q), box(10 * pt, 8 * pt, 2 * pt));
  boxfield(supscr(q), box(4 * pt, 3 * pt, 1 * pt));
  boxfield(subscr(q), box(12 * pt, 3 * pt, 1 * pt));
  const pointer v = convert(q, text_style, false);
  ASSERT_EQ(type(v), vlist_node);
  EXPECT_EQ(width(v), 12 * pt);  // the widest of the three
  const scaled raise = std::max(ex_(11) - 1 * pt, ex_(9));
  const scaled drop = std::max(ex_(12) - 3 * pt, ex_(10));
  EXPECT_EQ(height(v), 8 * pt + ex_(13) + 4 * pt + raise);
  EXPECT_EQ(depth(v), 2 * pt + ex_(13) + 4 * pt + drop);
  // padding kern, superscript, kern, nucleus, kern, subscript, padding kern
  EXPECT_EQ(brief(list_ptr(v)), "<" + std::to_string(ex_(13)) + ">B<" + std::to_string(raise) +
                                    ">B<" + std::to_string(drop) + ">B<" +
                                    std::to_string(ex_(13)) + ">");
  flushnodelist(v);
}

TEST_F(MathLayout, AccentSitsOverTheNucleusShiftedByTheSkewKern) {
  skewchar[sy] = 'x';  // 'A' has a kern with 'x': the accent's skew
  const pointer q = getnode(accent_noad_size);
  type(q) = accent_noad;
  subtype(q) = normal;
  setemptyfield(supscr(q));
  setemptyfield(subscr(q));
  math_type(nucleus(q)) = field_char;
  fam(nucleus(q)) = 2;
  character(nucleus(q)) = 'A';
  math_type(accent_chr(q)) = field_char;
  fam(accent_chr(q)) = 2;
  character(accent_chr(q)) = 'x';
  const pointer out = convert(q, text_style, false);
  ASSERT_EQ(type(out), vlist_node);
  // The nucleus box keeps the width of its italic correction though the kern goes; the
  // accent is centred over it and skewed.
  const scaled w = textfont::wd(sy, 'A') + charitalic(sy, raw_glyph_info(sy, 'A'));
  const scaled h = textfont::ht(sy, 'A');
  ASSERT_NE(w, textfont::wd(sy, 'A'));
  const scaled skew = kernfor(sy, 'A', 'x');
  ASSERT_NE(skew, 0);
  const pointer acc = list_ptr(out);
  EXPECT_EQ(shift_amount(acc), skew + half(w - textfont::wd(sy, 'x')));
  EXPECT_EQ(width(acc), 0);
  EXPECT_EQ(width(link(acc)), -std::min(h, sy_(5)));  // lowered by the x-height at most
  EXPECT_EQ(width(out), w);
  EXPECT_EQ(height(out), std::max(h, textfont::ht(sy, 'x') - std::min(h, sy_(5)) + h));
  flushnodelist(out);
}

TEST_F(MathLayout, ConditionalMathGlueRemovesTheNextGlueOnlyInScriptSizes) {
  for (int style : {text_style, script_style, script_script_style}) {
    const pointer c = newglue(zero_glue_spec);
    subtype(c) = cond_math_glue;
    const pointer list = chain({atom(ord_noad, 2, 'x'), c, newglue(zero_glue_spec),
                                atom(ord_noad, 2, 'x')});
    const pointer out = convert(list, style, false);
    EXPECT_EQ(brief(out), style == text_style ? "x__x" : "x_x") << style;
    flushnodelist(out);
  }
}

TEST_F(MathLayout, ChoiceKeepsTheListOfTheCurrentStyle) {
  const std::pair<int, std::string> cases[] = {
      {display_style, "1"}, {text_style + cramped, "2"}, {script_style, "3"},
      {script_script_style + cramped, "4"}};
  for (const auto& [style, kept] : cases) {
    const pointer c = newchoice();
    display_mlist(c) = atom(ord_noad, 1, '1');
    text_mlist(c) = atom(ord_noad, 1, '2');
    script_mlist(c) = atom(ord_noad, 1, '3');
    script_script_mlist(c) = atom(ord_noad, 1, '4');
    const pointer out = convert(chain({c, atom(ord_noad, 1, 'x')}), style, false);
    EXPECT_EQ(brief(out), kept + "x") << style;
    flushnodelist(out);
  }
}

TEST_F(MathLayout, MathUnitsBecomePoints) {
  setcurstyle(text_style);
  const pointer g = newspec(zero_glue_spec);
  width(g) = 18 * pt;
  stretch(g) = 9 * pt;
  shrink(g) = 1 * pt;
  shrink_order(g) = fil;
  const pointer p = mathglue(g, curmu);
  EXPECT_EQ(width(p), 18 * curmu);
  EXPECT_EQ(stretch(p), 9 * curmu);
  EXPECT_EQ(shrink(p), 1 * pt);  // infinite orders are not scaled
  EXPECT_EQ(shrink_order(p), fil);
  deleteglueref(p);
  deleteglueref(g);
  const pointer k = newkern(-2 * pt);
  subtype(k) = mu_glue;
  mathkern(k, curmu);
  EXPECT_EQ(width(k), -2 * curmu);
  EXPECT_EQ(subtype(k), explicit_kern);
  flushnodelist(k);
}

TEST_F(MathLayout, MiddleDelimiterClosesAndReopensAndResetsTheStyle) {
  auto delim = [](quarterword t, quarterword s) {
    const pointer p = newnoad();
    type(p) = t;
    subtype(p) = s;
    mem[delimiter(p)].bits = 0;
    return p;
  };
  // left, x, script style, x, middle, =, x, right: after the middle the relation spaces as
  // after an opening (no glue before it) and in text style again (thick glue after it).
  const pointer list = chain({delim(left_noad, 0), atom(ord_noad, 2, 'x'),
                              newstyle(script_style), atom(ord_noad, 2, 'x'),
                              delim(right_noad, right_middle), atom(rel_noad, 2, '='),
                              atom(ord_noad, 2, 'x'), delim(right_noad, 0)});
  EXPECT_EQ(brief(convert(list, text_style, false)), "BxxB=_kxB");
}

TEST_F(MathLayout, UndefinedFamilyIsReportedOnceAndYieldsNothing) {
  const pointer out = convert(atom(ord_noad, 5, 'x'), text_style, false);
  EXPECT_EQ(out, null);
  const std::string o = output();
  EXPECT_NE(o.find("! \\textfont 5 has no font (character x)."), std::string::npos) << o;
  EXPECT_EQ(o.find("! ", o.find("! ") + 1), std::string::npos) << o;
}

// The size a pair of delimiters must cover, with an ordinary factor (901) and shortfall:
// the larger of (d1 div 500) * 901 and 2 * d1 - shortfall, where d1 is the larger of the
// height above the axis (2.5pt) and the depth below it. The small bracket covers 10pt
// (655360sp) exactly, its larger size 12pt.
//   d1 = 363700sp: 727 * 901 = 655027 fits the small one (363700 * 901 / 500 would not);
//   d1 = 364000sp from the depth: 728 * 901 = 655928 needs the larger one;
//   with a shortfall of 72040sp, 2 * 363700 - 72040 = 655360 still fits, 72039 does not.
TEST_F(MathLayout, DelimitersCoverTheFactorOfTheFormulaOrItLessTheShortfall) {
  int_par(delimiter_coverage_factor) = 901;
  struct Case {
    scaled height, depth, shortfall;
    int chr;
  } cases[] = {
      {527540, 0, 327680, 3},
      {0, 200160, 327680, 16},
      {527540, 0, 72040, 3},
      {527540, 0, 72039, 16},
  };
  ASSERT_EQ(sy_(22), 163840);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + "+" + std::to_string(c.depth) + " less " +
                 std::to_string(c.shortfall));
    dimen_par(delimiter_max_shortfall) = c.shortfall;
    auto delim = [](quarterword t, int chr) {
      const pointer p = newnoad();
      type(p) = t;
      mem[delimiter(p)].bits = 0;
      small_fam(delimiter(p)) = 2;
      small_char(delimiter(p)) = static_cast<quarterword>(chr);
      return p;
    };
    const pointer body = newnoad();
    boxfield(nucleus(body), box(pt, c.height, c.depth));
    const pointer out = convert(chain({delim(left_noad, 3), body, delim(right_noad, 4)}),
                                text_style, false);
    ASSERT_EQ(brief(out), "BBB");
    EXPECT_EQ(character(list_ptr(out)), c.chr);
    EXPECT_EQ(character(list_ptr(link(link(out)))), c.chr + 1);
    flushnodelist(out);
  }
}

TEST_F(MathLayout, HugeCoverageFactorSaturatesInsteadOfOverflowing) {
  // (d1 div 500) * factor does not fit 32 bits: the wanted size is capped at max_dimen,
  // and a delimiter without an extensible form gives its largest character.
  int_par(delimiter_coverage_factor) = 2147483647;
  auto delim = [](quarterword t) {
    const pointer p = newnoad();
    type(p) = t;
    mem[delimiter(p)].bits = 0;
    small_fam(delimiter(p)) = 1;
    small_char(delimiter(p)) = '(';
    return p;
  };
  const pointer list = chain({delim(left_noad), atom(ord_noad, 2, 'x'), delim(right_noad)});
  const pointer out = convert(list, text_style, false);
  EXPECT_EQ(brief(out), "BxB");
  EXPECT_EQ(character(list_ptr(out)), '(');
  flushnodelist(out);
}

}  // namespace
