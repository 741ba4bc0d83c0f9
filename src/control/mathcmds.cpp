// Math-mode commands: the actions of the chief loop that build math lists and that enter
// and leave formulas, displays and equation numbers. A formula is a group with its own
// nest level; at its end the list is converted by the math layout and either put in the
// paragraph between two math nodes or set as a display. Relies on the nest, the save
// stack, the scanners, math layout, packaging, the line breaker and the page builder.
#include "control/mathcmds.h"
#include <cstdint>
#include <cstdlib>
#include "control/maincontrol.h"
#include "control/paragraph.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "typeset/hyphenate.h"
#include "typeset/linebreak.h"
#include "typeset/pagebuilder.h"
#include "files/fonts.h"
#include "frame/run.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/bidi.h"
#include "typeset/mathlayout.h"
#include "typeset/pack.h"

namespace xryl {

extern pointer justbox;  // typeset/linebreak.h, whose penalty names clash with the page builder's

namespace {

constexpr int math_active = 0x8000;    // the math code of a character acting as active
constexpr int var_code = 0x7000;       // math codes from here take the current family
constexpr int delimited_fraction = 3;  // fraction modifiers from here scan two delimiters
constexpr int given_thickness = 0;     // fraction modifier mod 3: a given rule thickness
constexpr int default_thickness = 1;   // the default thickness
// The math node subtypes of a left-to-right run.
constexpr quarterword left_to_right_begin = L_code + begin_M_code;
constexpr quarterword left_to_right_end = L_code + end_M_code;

// A 64-bit intermediate brought back to a dimension, saturated at max_dimen.
scaled fit_dimen(int64_t v) {
  if (v > max_dimen) return max_dimen;
  if (v < -max_dimen) return -max_dimen;
  return static_cast<scaled>(v);
}

bool faminrange() { return int_par(current_family) >= 0 && int_par(current_family) < 16; }

// Starts a formula's every-math or every-display tokens when they are set.
void insertevery(int loc, int t) {
  if (equiv(loc) != null) begintokenlist(equiv(loc), t);
}

// The current character acts as an active character: its meaning is expanded and the
// result read again.
void backasactive() {
  curcs = curchr + active_base;
  curcmd = eq_type(curcs);
  curchr = equiv(curcs);
  xtoken();
  backinput();
}

// Fills field p with math character c: its character and family, the current family
// instead for a variable-family code when that family is 0 .. 15.
void setmathfield(pointer p, int c) {
  math_type(p) = field_char;
  character(p) = static_cast<quarterword>(c % 256);
  if (c >= var_code && faminrange())
    fam(p) = static_cast<quarterword>(int_par(current_family));
  else
    fam(p) = static_cast<quarterword>((c / 256) % 16);
}

// The direction before a display, from the direction stack the paragraph left open:
// 0 none, 1 left to right, -1 right to left.
int directionbefore() {
  if (ext_aux() == null) return 0;
  return info(ext_aux()) >= R_code ? -1 : 1;
}

// The prototype of a display line in extended mode: the last line's width, shift and
// glue setting, and its line-start and line-end items.
pointer displayprototype() {
  const pointer j = newnullbox();
  width(j) = width(justbox);
  shift_amount(j) = shift_amount(justbox);
  glue_sign(j) = glue_sign(justbox);
  glue_order(j) = glue_order(justbox);
  glue_set(j) = glue_set(justbox);
  const pointer r = glue_par(line_start_glue) == zero_glue_spec ? newkern(0)
                                                                : newparamglue(line_start_glue);
  const pointer t = glue_par(line_end_glue) == zero_glue_spec ? newkern(0)
                                                              : newparamglue(line_end_glue);
  list_ptr(j) = r;
  link(r) = t;
  return j;
}

// The width of the last line of the paragraph broken before a display, up to its last
// visible item; max_dimen when that depends on stretched or shrunk glue or on direction
// markers that do not match. x is the direction before the display. Runs of the other
// direction are measured in a reversed scratch copy behind scratch_list_head.
scaled precedingwidth(int x) {
  int64_t v = shift_amount(justbox);
  pointer p = list_ptr(justbox);
  link(scratch_list_head()) = null;
  if (x < 0) {
    // A right-to-left line is measured from its right edge, as one reversed run.
    v = -v - width(justbox);
    p = newmath(0, left_to_right_begin);
    link(scratch_list_head()) = p;
    justcopy(list_ptr(justbox), p, newmath(0, left_to_right_end));
    curdir = right_to_left;
  }
  v += 2 * int64_t{font_param(cur_font(), quad_code)};
  const bool bidi = int_par(bidi_state) > 0;
  if (bidi) pushLR(0);
  int64_t w = -max_dimen;
  for (; p != null; p = link(p)) {
    int64_t d = 0;
    bool visible = false;
    if (is_char_node(p)) {
      d = charwidth(font(p), glyph_info(font(p), character(p)));
      visible = true;
    } else {
      switch (type(p)) {
        case hlist_node: case vlist_node: case rule_node:
          d = width(p);
          visible = true;
          break;
        case ligature_node:
          d = charwidth(font(lig_char(p)), glyph_info(font(lig_char(p)), character(lig_char(p))));
          visible = true;
          break;
        case kern_node:
          d = width(p);
          break;
        case edge_node:
          d = width(p);
          curdir = subtype(p);
          break;
        case math_node: {
          d = width(p);
          bool stop = false;
          if (bidi) {
            if (end_LR(p)) {
              if (info(LRptr) == end_LR_type(p)) popLR();
              else if (subtype(p) > L_code) stop = true;
            } else {
              pushLR(end_LR_type(p));
              if (LR_dir(p) != curdir) {
                justreverse(p);  // the rest of the run, reversed, now behind the scratch head
                p = scratch_list_head();
              }
            }
          } else if (subtype(p) >= L_code) {
            stop = true;
          }
          if (stop) {
            w = max_dimen;
            goto done;
          }
          break;
        }
        case glue_node: {
          const pointer q = glue_ptr(p);
          d = width(q);
          if (glue_sign(justbox) == stretching) {
            if (glue_order(justbox) == stretch_order(q) && stretch(q) != 0) v = max_dimen;
          } else if (glue_sign(justbox) == shrinking) {
            if (glue_order(justbox) == shrink_order(q) && shrink(q) != 0) v = max_dimen;
          }
          visible = subtype(p) >= a_leaders;
          break;
        }
        default:
          break;
      }
    }
    if (visible) {
      if (v < max_dimen) {
        v += d;
        w = v;
      } else {
        w = max_dimen;
        break;
      }
    } else if (v < max_dimen) {
      v += d;
    }
  }
done:
  if (bidi) {
    while (LRptr != null) popLR();
    if (LRproblems != 0) {
      w = max_dimen;
      LRproblems = 0;
    }
  }
  curdir = left_to_right;
  flushnodelist(link(scratch_list_head()));
  link(scratch_list_head()) = null;
  if (w > max_dimen) w = max_dimen;
  return static_cast<scaled>(w);
}

// Opens a display after the paragraph so far.
void startdisplay() {
  pointer j = null;
  scaled w;
  int x;
  if (head() == tail()) {
    popnest();
    x = directionbefore();
    w = -max_dimen;
  } else {
    linebreak(true);
    if (Xrylmode != 0) j = displayprototype();
    x = directionbefore();
    w = precedingwidth(x);
  }
  // The length and indent of the display's lines: those of the line after the paragraph.
  scaled l, s;
  const pointer shape = equiv(par_shape_loc);
  const int32_t pg = prev_graf();
  if (shape == null) {
    const scaled hi = dimen_par(hanging_indentation);
    const int32_t ha = int_par(hanging_after_lines);
    if (hi != 0 && ((ha >= 0 && int64_t{pg} + 2 > ha) || int64_t{pg} + 1 < -int64_t{ha})) {
      l = fit_dimen(int64_t{dimen_par(line_width)} - std::abs(int64_t{hi}));
      s = hi > 0 ? hi : 0;
    } else {
      l = dimen_par(line_width);
      s = 0;
    }
  } else {
    const int32_t n = info(shape);
    const int32_t k = int64_t{pg} + 2 >= n ? n : pg + 2;
    l = intval(shape + 2 * k);
    s = intval(shape + 2 * k - 1);
  }
  pushmath(math_shift_group);
  mode() = math_mode;
  eqworddefine(int_base + current_family, -1);
  eqworddefine(dimen_base + display_preceding_width, w);
  display_proto_box() = j;
  if (Xrylmode != 0) eqworddefine(int_base + display_preceding_direction, x);
  eqworddefine(dimen_base + display_line_width, l);
  eqworddefine(dimen_base + display_line_indent, s);
  insertevery(every_display_loc, tl_every_display);
  if (nestptr == 1) buildpage();
}

// Reports and drops a formula whose math fonts lack parameters; true when it did.
bool checkmathfonts() {
  auto params = [](int n) { return fontparams[fam_fnt(n)]; };
  str_number msg = 0;
  if (params(2 + text_size) < total_mathsy_params || params(2 + script_size) < total_mathsy_params ||
      params(2 + script_script_size) < total_mathsy_params)
    msg = s_math_symbol_fonts;
  else if (params(3 + text_size) < total_mathex_params ||
           params(3 + script_size) < total_mathex_params ||
           params(3 + script_script_size) < total_mathex_params)
    msg = s_math_extension_fonts;
  if (msg == 0) return false;
  printerr(msg);
  help(s_math_fonts_help1, s_math_fonts_help2, s_math_fonts_help3);
  error();
  flushmath();
  return true;
}

// The translation of math list p in style s, penalties as given, behind scratch_list_head.
pointer convert(pointer p, int s, bool penalties) {
  curmlist = p;
  curstyle = s;
  mlistpenalties = penalties;
  mlisttohlist();
  return link(scratch_list_head());
}

// A glue node for parameter n whose specification cancels glue g's and adds a width of
// e - width(g); it goes between a and b.
void cancelglue(int n, pointer a, pointer b, pointer g, scaled e) {
  const pointer c = newskipparam(n);
  link(a) = c;
  link(c) = b;
  const pointer spec = glue_ptr(g);
  stretch_order(tempptr) = stretch_order(spec);
  shrink_order(tempptr) = shrink_order(spec);
  width(tempptr) = fit_dimen(int64_t{e} - width(spec));
  stretch(tempptr) = -stretch(spec);
  shrink(tempptr) = -shrink(spec);
}

// Sets the display list p with the equation number a (null when none; on the left when
// left) onto the enclosing vertical list.
void finishdisplay(pointer p, pointer a, bool left, bool danger, pointer j) {
  p = convert(p, display_style, false);
  adjusttail = adjustment_head();
  pointer b = hpack(p, 0, additional);
  p = list_ptr(b);
  const pointer t = adjusttail;
  adjusttail = null;
  scaled w = width(b);
  const scaled z = dimen_par(display_line_width);
  scaled s = dimen_par(display_line_indent);
  if (int_par(display_preceding_direction) < 0) s = fit_dimen(-int64_t{s} - z);
  scaled e, q;
  if (a == null || danger) {
    e = q = 0;
  } else {
    e = width(a);
    q = fit_dimen(int64_t{e} + sy_quad(text_size));
  }
  if (int64_t{w} + q > z) {
    // Too wide: squeeze it beside the number when its glue allows, else give the number
    // a line of its own.
    if (e != 0 && (int64_t{w} - totalshrink[normal] + q <= z || totalshrink[fil] != 0 ||
                   totalshrink[fill] != 0 || totalshrink[filll] != 0)) {
      freenode(b, box_node_size);
      b = hpack(p, fit_dimen(int64_t{z} - q), exactly);
    } else {
      e = 0;
      if (w > z) {
        freenode(b, box_node_size);
        b = hpack(p, z, exactly);
      }
    }
    w = width(b);
  }
  subtype(b) = box_display;
  scaled d = half(fit_dimen(int64_t{z} - w));
  if (e > 0 && d < 2 * int64_t{e}) {  // too close to the number: centre in what is left
    d = half(fit_dimen(int64_t{z} - w - e));
    if (p != null && !is_char_node(p) && type(p) == glue_node) d = 0;
  }
  tail_append(newpenalty(int_par(before_display_penalty)));
  int g1, g2;
  if (int64_t{d} + s <= dimen_par(display_preceding_width) || left) {
    g1 = above_display_glue;
    g2 = below_display_glue;
  } else {
    g1 = above_short_display_glue;
    g2 = below_short_display_glue;
  }
  if (left && e == 0) {
    appdisplay(j, a, 0);
    tail_append(newpenalty(10000));
  } else {
    tail_append(newparamglue(g1));
  }
  if (e != 0) {
    const pointer r = newkern(fit_dimen(int64_t{z} - w - e - d));
    if (left) {
      link(a) = r;
      link(r) = b;
      b = a;
      d = 0;
    } else {
      link(b) = r;
      link(r) = a;
    }
    b = hpack(b, 0, additional);
  }
  appdisplay(j, b, d);
  if (a != null && e == 0 && !left) {
    tail_append(newpenalty(10000));
    appdisplay(j, a, fit_dimen(int64_t{z} - width(a)));
    g2 = -1;
  }
  if (t != adjustment_head()) {
    link(tail()) = link(adjustment_head());
    tail() = t;
  }
  tail_append(newpenalty(int_par(after_display_penalty)));
  if (g2 >= 0) tail_append(newparamglue(g2));
  flushnodelist(j);
  resumeafterdisplay();
}

}  // namespace

void checkseconddollar() {
  getxtoken();
  if (curcmd != cmd_math_shift) {
    printerr(s_math_display_end);
    help(s_math_display_end_help1, s_math_display_end_help2);
    backerror();
  }
}

void pushmath(int c) {
  pushnest();
  mode() = -math_mode;
  pending_fraction() = null;
  newsavelevel(c);
}

// Opens an in-line formula (or an equation number): no current family, every-math.
static void begintextformula() {
  pushmath(math_shift_group);
  eqworddefine(int_base + current_family, -1);
  insertevery(every_math_loc, tl_every_math);
}

void initmath() {
  gettoken();  // a second math shift is looked for without expansion
  if (curcmd == cmd_math_shift && mode() > 0) {
    startdisplay();
    return;
  }
  backinput();
  begintextformula();
}

void starteqno() {
  saved(0) = curchr;
  ++saveptr;
  begintextformula();
}

void scanmath(pointer p) {
  int c;
restart:
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
reswitch:
  switch (curcmd) {
    case cmd_letter: case cmd_other_char: case cmd_char_given:
      c = math_code(curchr);
      if (c == math_active) {
        backasactive();
        goto restart;
      }
      break;
    case cmd_char_num:
      if (curchr != 0) {  // another layout's character
        layoutcharinmath();
        goto restart;
      }
      scancharnum();
      curchr = curval;
      curcmd = cmd_char_given;
      goto reswitch;
    case cmd_math_char_num:
      scanfifteenbitint();
      c = curval;
      break;
    case cmd_math_given:
      c = curchr;
      break;
    case cmd_delim_num:
      scantwentysevenbitint();
      c = curval / 010000;
      break;
    default:
      // A sub-formula: the field is filled when its group ends.
      backinput();
      scanleftbrace();
      saved(0) = p;
      ++saveptr;
      pushmath(math_group);
      return;
  }
  setmathfield(p, c);
}

void setmathchar(int c) {
  if (c >= math_active) {
    backasactive();
    return;
  }
  const pointer p = newnoad();
  setmathfield(nucleus(p), c);  // the family too, a variable one included
  type(p) = static_cast<quarterword>(c >= var_code ? ord_noad : ord_noad + c / 010000);
  tail_append(p);
}

void mathlimitswitch() {
  if (head() != tail() && !is_char_node(tail()) && type(tail()) == op_noad) {
    subtype(tail()) = static_cast<quarterword>(curchr);
    return;
  }
  printerr(s_math_limits_misplaced);
  help(s_math_limits_misplaced_help);
  error();
}

void scandelimiter(pointer p, bool r) {
  if (r) {
    scantwentysevenbitint();
  } else {
    do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
    switch (curcmd) {
      case cmd_letter: case cmd_other_char: curval = del_code(curchr); break;
      case cmd_delim_num: scantwentysevenbitint(); break;
      default: curval = -1; break;
    }
  }
  if (curval < 0) {
    printerr(s_math_missing_delimiter);
    help(s_math_missing_delimiter_help1, s_math_missing_delimiter_help2,
         s_math_missing_delimiter_help3, s_math_missing_delimiter_help4,
         s_math_missing_delimiter_help5, s_math_missing_delimiter_help6);
    backerror();
    curval = 0;
  }
  small_fam(p) = static_cast<uint8_t>((curval / 04000000) % 16);
  small_char(p) = static_cast<uint8_t>((curval / 010000) % 256);
  large_fam(p) = static_cast<uint8_t>((curval / 256) % 16);
  large_char(p) = static_cast<uint8_t>(curval % 256);
}

void mathradical() {
  tail_append(getnode(radical_noad_size));
  type(tail()) = radical_noad;
  subtype(tail()) = normal;
  setemptyfield(nucleus(tail()));
  setemptyfield(subscr(tail()));
  setemptyfield(supscr(tail()));
  mem[left_delimiter(tail())].bits = 0;
  scandelimiter(left_delimiter(tail()), true);
  scanmath(nucleus(tail()));
}

void mathac() {
  if (curcmd == cmd_accent) {
    printerr(s_math_use_prefix);
    printesc(s_prim_mathaccent);
    print(s_math_use_accent);
    help(s_math_use_accent_help1, s_math_use_accent_help2);
    error();
  }
  tail_append(getnode(accent_noad_size));
  type(tail()) = accent_noad;
  subtype(tail()) = normal;
  setemptyfield(nucleus(tail()));
  setemptyfield(subscr(tail()));
  setemptyfield(supscr(tail()));
  scanfifteenbitint();
  setmathfield(accent_chr(tail()), curval);
  scanmath(nucleus(tail()));
}

void appendchoices() {
  tail_append(newchoice());
  ++saveptr;
  saved(-1) = 0;
  pushmath(math_choice_group);
  scanleftbrace();
}

void buildchoices() {
  unsave();
  const pointer p = finmlist(null);
  switch (saved(-1)) {
    case 0: display_mlist(tail()) = p; break;
    case 1: text_mlist(tail()) = p; break;
    case 2: script_mlist(tail()) = p; break;
    default:
      script_script_mlist(tail()) = p;
      --saveptr;
      return;
  }
  ++saved(-1);
  pushmath(math_choice_group);
  scanleftbrace();
}

pointer finmlist(pointer p) {
  pointer q;
  const pointer f = pending_fraction();
  if (f != null) {
    math_type(denominator(f)) = field_list;
    info(denominator(f)) = link(head());
    if (p == null) {
      q = f;
    } else {
      q = info(numerator(f));
      if (q == null || type(q) != left_noad || delim_ptr() == null)
        confusion(s_math_confusion_fraction);
      info(numerator(f)) = link(delim_ptr());
      link(delim_ptr()) = f;
      link(f) = p;
    }
  } else {
    link(tail()) = p;
    q = link(head());
  }
  popnest();
  return q;
}

void subsup() {
  halfword t = field_empty;
  pointer p = null;
  const int offset = curcmd - cmd_sup_mark;  // 0 superscript, 1 subscript
  if (tail() != head() && !is_char_node(tail()) && type(tail()) >= ord_noad &&
      type(tail()) < left_noad) {
    p = supscr(tail()) + offset;
    t = math_type(p);
  }
  if (p == null || t != field_empty) {
    tail_append(newnoad());
    p = supscr(tail()) + offset;
    if (t != field_empty) {
      if (offset == 0) {
        printerr(s_math_double_superscript);
        help(s_math_double_superscript_help);
      } else {
        printerr(s_math_double_subscript);
        help(s_math_double_subscript_help);
      }
      error();
    }
  }
  scanmath(p);
}

void mathfraction() {
  const int c = curchr;
  if (pending_fraction() != null) {
    if (c >= delimited_fraction) {
      scandelimiter(scratch_node(), false);
      scandelimiter(scratch_node(), false);
    }
    if (c % 3 == given_thickness) scandimen(false, false, false);
    printerr(s_math_ambiguous_fraction);
    help(s_math_ambiguous_fraction_help1, s_math_ambiguous_fraction_help2,
         s_math_ambiguous_fraction_help3);
    error();
    return;
  }
  const pointer f = getnode(fraction_noad_size);
  pending_fraction() = f;
  type(f) = fraction_noad;
  subtype(f) = normal;
  math_type(numerator(f)) = field_list;
  info(numerator(f)) = link(head());
  setemptyfield(denominator(f));
  mem[left_delimiter(f)].bits = 0;
  mem[right_delimiter(f)].bits = 0;
  link(head()) = null;
  tail() = head();
  if (c >= delimited_fraction) {
    scandelimiter(left_delimiter(f), false);
    scandelimiter(right_delimiter(f), false);
  }
  switch (c % 3) {
    case given_thickness:
      scandimen(false, false, false);
      thickness(f) = curval;
      break;
    case default_thickness: thickness(f) = default_code; break;
    default: thickness(f) = 0; break;
  }
}

void mathleftright() {
  const int t = curchr;
  if (t != left_noad && curgroup != math_left_group) {
    if (curgroup == math_shift_group) {
      scandelimiter(scratch_node(), false);
      printerr(s_math_extra);
      printcmdchr(cmd_left_right, t);
      if (t == right_middle)
        help(s_math_extra_middle_help);
      else
        help(s_math_extra_right_help);
      error();
    } else {
      offsave();
    }
    return;
  }
  const pointer p = newnoad();
  type(p) = static_cast<quarterword>(t);
  mem[delimiter(p)].bits = 0;
  scandelimiter(delimiter(p), false);
  if (t == right_middle) {
    type(p) = right_noad;
    subtype(p) = right_middle;
  }
  pointer q;
  if (t == left_noad) {
    q = p;
  } else {
    q = finmlist(p);
    unsave();
  }
  if (t != right_noad) {
    pushmath(math_left_group);
    link(head()) = q;
    tail() = p;
    delim_ptr() = p;
  } else {
    tail_append(newnoad());
    type(tail()) = inner_noad;
    math_type(nucleus(tail())) = field_list;
    info(nucleus(tail())) = q;
  }
}

void appdisplay(pointer j, pointer b, scaled d) {
  scaled s = dimen_par(display_line_indent);
  const int32_t x = int_par(display_preceding_direction);
  if (x == 0) {
    shift_amount(b) = fit_dimen(int64_t{s} + d);
    appendtovlist(b);
    return;
  }
  const scaled z = dimen_par(display_line_width);
  pointer p = b;
  scaled e;
  if (x > 0) {
    e = fit_dimen(int64_t{z} - d - width(p));
  } else {
    e = d;
    d = fit_dimen(int64_t{z} - e - width(p));
  }
  if (j != null) {
    b = copynodelist(j);
    height(b) = height(p);
    depth(b) = depth(p);
    s = fit_dimen(int64_t{s} - shift_amount(b));
    d = fit_dimen(int64_t{d} + s);
    e = fit_dimen(int64_t{e} + width(b) - z - s);
  }
  pointer q;
  if (subtype(p) == box_display) {
    q = p;  // the display box itself is the content
  } else {
    pointer r = list_ptr(p);
    freenode(p, box_node_size);
    if (r == null) confusion(s_math_confusion_display_line);
    if (x > 0) {
      p = r;
      do {
        q = r;
        r = link(r);
      } while (r != null);
    } else {
      p = null;
      q = r;
      do {
        const pointer n = link(r);
        link(r) = p;
        p = r;
        r = n;
      } while (r != null);
    }
  }
  pointer r, t;
  if (j == null) {
    r = newkern(0);
    t = newkern(0);
  } else {
    r = list_ptr(b);
    t = link(r);
  }
  pointer u = newmath(0, end_M_code);
  if (type(t) == glue_node) {
    cancelglue(line_end_glue, q, u, t, e);
    link(u) = t;
  } else {
    width(t) = e;
    link(t) = u;
    link(q) = t;
  }
  u = newmath(0, begin_M_code);
  if (type(r) == glue_node) {
    cancelglue(line_start_glue, u, p, r, d);
    link(r) = u;
  } else {
    width(r) = d;
    link(r) = p;
    link(u) = r;
    if (j == null) {
      b = hpack(u, 0, additional);
      shift_amount(b) = s;
    } else {
      list_ptr(b) = u;
    }
  }
  appendtovlist(b);
}

void aftermath() {
  pointer j = mode() == math_mode ? display_proto_box() : null;
  bool danger = checkmathfonts();
  int m = mode();
  bool left = false;
  pointer p = finmlist(null);
  pointer a = null;
  if (mode() == -m) {  // an equation number ended inside a display
    checkseconddollar();
    a = hpack(convert(p, text_style, false), 0, additional);
    subtype(a) = box_display;
    unsave();
    --saveptr;
    left = saved(0) == 1;
    j = mode() == math_mode ? display_proto_box() : null;
    danger = checkmathfonts();
    m = mode();
    p = finmlist(null);
  }
  if (m < 0) {
    tail_append(newmath(dimen_par(formula_side_space), math_before));
    link(tail()) = convert(p, text_style, mode() > 0);
    while (link(tail()) != null) tail() = link(tail());
    tail_append(newmath(dimen_par(formula_side_space), math_after));
    space_factor() = 1000;
    unsave();
    return;
  }
  if (a == null) checkseconddollar();
  finishdisplay(p, a, left, danger, j);
}

void resumeafterdisplay() {
  if (curgroup != math_shift_group) confusion(s_math_confusion_resume);
  unsave();
  prev_graf() = prev_graf() + 3;
  beginparagraphlist();
  getxtoken();
  if (curcmd != cmd_spacer) backinput();
  if (nestptr == 1) buildpage();
}

}  // namespace xryl
