// Diagnostic displays of token lists, node lists, meanings and the equivalents. Relies on
// the printers and the pool, the node layouts (memory/nodes.h), the equivalents layout,
// printcmdchr (memory/cmdchr.h) and the input stack's context split.
#include "strings/display.h"
#include "files/companions.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// Prints the internal lists and tables in readable form for diagnostics. shownodelist walks a
// list, starts each line with the prefix held in the unfinished string at the top of the pool, and
// hands the node to display_node, which comes back through show_sublist or printsubsidiarydata for
// nested lists. That prefix and the limits depththreshold and breadthmax are shared state, so a
// caller sets the limits first, as showbox does. showtokenlist prints token lists under a length
// limit. showactivities and showeqtb build on these to show the nest and one table entry.
int depththreshold = 0;
// The number of items shown of one list before the rest is elided. The count restarts in each
// nested list.
int breadthmax = 0;
// The font last named by shortdisplay, which names a font only when it changes. Being global, it
// carries over into the recursive calls.
int fontinshortdisplay = 0;

namespace {

// The font identifier of font f escaped, or "*" for a font number beyond the table.
void print_font_identifier(int f) {
  if (f > fontmax)
    printchar('*');
  else
    printesc(text(font_id_base + f));
}

// Shows a sub-list under one more prefix character c.
void show_sublist(pointer p, int c) {
  // The character stays on the prefix while the sub-list prints and must come off afterwards, or
  // the following siblings would look nested too. An item two boxes deep is thus printed after
  // "..".
  append_char(c);
  shownodelist(p);
  flush_char();
}

bool delimiter_is_zero(pointer d) {
  return small_fam(d) == 0 && small_char(d) == 0 && large_fam(d) == 0 && large_char(d) == 0;
}

// The whole of a box, rule, insertion, extension, glue, kern, math or other node's line.
void display_box(pointer p) {
  if (type(p) == hlist_node)
    printesc(s_prim_hbox);
  else if (type(p) == vlist_node)
    printesc(s_prim_vbox);
  else
    printesc(s_disp_unset_box);
  printchar('(');
  printscaled(height(p));
  printchar('+');
  printscaled(depth(p));
  print(s_disp_times);
  printscaled(width(p));
  // An unset box has no glue ratio yet. It carries its total stretch and shrink instead, with the
  // stretch order in glue_order and the shrink order in glue_sign.
  if (type(p) == unset_node) {
    if (span_count(p) != 0) {
      print(s_disp_columns_open);
      // The field holds one less than the number of columns spanned, so a span count of 2 prints
      // 3.
      printint(span_count(p) + 1);
      print(s_disp_columns_close);
    }
    if (glue_stretch(p) != 0) {
      print(s_disp_stretch);
      printglue(glue_stretch(p), glue_order(p), 0);
    }
    if (glue_shrink(p) != 0) {
      print(s_disp_shrink);
      printglue(glue_shrink(p), glue_sign(p), 0);
    }
  } else {
    const double g = glue_set(p);
    if (g != 0.0 && glue_sign(p) != normal) {
      print(s_disp_glue_set);
      if (glue_sign(p) == shrinking) print(s_disp_shrink_sign);
      // A ratio beyond 20000 (or one that is not a number at all) is shown as the bound:
      // the exact figure says nothing more and would not fit the scaled printer.
      if (!(std::fabs(g) <= 20000.0)) {
        // g != g is true only for a value that is not a number, which is thus shown with '>' like
        // a huge positive ratio.
        if (g > 0.0 || g != g)
          printchar('>');
        else
          print(s_disp_below);
        printglue(20000 * unity, glue_order(p), 0);
      } else {
        // Multiplying by unity turns the ratio into a scaled number, so a ratio of 0.5 prints as
        // 0.5 followed by its order of infinity, if it has one.
        printglue(zround(unity * g), glue_order(p), 0);
      }
    }
    if (shift_amount(p) != 0) {
      print(s_disp_shifted);
      printscaled(shift_amount(p));
    }
    if (type(p) == hlist_node && subtype(p) == 2 && Xrylmode == 1) print(s_disp_display_box);
  }
  show_sublist(list_ptr(p), '.');
}

// Write and special nodes keep their tokens in the same field, so both print them through
// printmark, which cuts long lists short. An unknown subtype gets a fixed text and no field of it
// is read.
void display_whatsit(pointer p) {
  switch (subtype(p)) {
    case open_node:
      printwritewhatsit(s_prim_openwrite, p);
      printchar('=');
      printfilename(open_name(p), open_area(p), open_ext(p));
      break;
    case write_node:
      printwritewhatsit(s_prim_write, p);
      printmark(write_tokens(p));
      break;
    case close_node: printwritewhatsit(s_prim_closewrite, p); break;
    case special_node:
      printesc(s_prim_special);
      printmark(write_tokens(p));
      break;
    case language_node:
      printesc(s_prim_setlanguage);
      printint(what_lang(p));
      print(s_disp_hyphenmin);
      printint(what_lhm(p));
      printchar(',');
      printint(what_rhm(p));
      printchar(')');
      break;
    default: print(s_disp_unknown_extension); break;
  }
}

void display_glue(pointer p) {
  if (subtype(p) >= a_leaders) {
    printesc(subtype(p) == c_leaders   ? s_prim_centeredleaders
             : subtype(p) == x_leaders ? s_prim_expandedleaders
                                       : s_prim_leaders);
    printchar(' ');
    printspec(glue_ptr(p), 0);
    show_sublist(leader_ptr(p), '.');
    return;
  }
  printesc(s_prim_glue);
  if (subtype(p) != normal) {
    printchar('(');
    if (subtype(p) < cond_math_glue)
      printskipparam(subtype(p) - 1);
    else if (subtype(p) == cond_math_glue)
      printesc(s_prim_nonscript);
    else
      printesc(s_prim_mathskip);
    printchar(')');
  }
  if (subtype(p) != cond_math_glue) {
    printchar(' ');
    printspec(glue_ptr(p), subtype(p) < cond_math_glue ? 0 : s_disp_mu);
  }
}

void display_kern(pointer p) {
  if (subtype(p) == mu_glue) {
    printesc(s_prim_mathkern);
    printscaled(width(p));
    print(s_disp_mu);
    return;
  }
  printesc(s_prim_kern);
  // The space after the name is what tells a kern of another subtype from a normal one in the
  // display.
  if (subtype(p) != normal) printchar(' ');
  printscaled(width(p));
  if (subtype(p) == acc_kern) print(s_disp_accent_kern);
}

void display_math(pointer p) {
  const int s = subtype(p);
  if (s <= math_after) {
    printesc(s_disp_math);
    print(s == math_before ? s_disp_on : s_disp_off);
    if (width(p) != 0) {
      print(s_disp_surrounded);
      printscaled(width(p));
    }
    return;
  }
  // Above math_after, an odd subtype closes a text direction or math segment and an even one opens
  // it, while the range picks the letter: 7 prints the end form with 'L', 10 the begin form with
  // 'R'.
  printesc(s & 1 ? s_disp_end : s_disp_begin);
  printchar(s >= 9 ? 'R' : s < 5 ? 'M' : 'L');
}

void display_ligature(pointer p) {
  printfontandchar(lig_char(p));
  print(s_disp_ligature);
  // The subtype is two bits, 2 for the left boundary and 1 for the right, each shown as a bar on
  // its side. Subtype 3 therefore prints both bars.
  if (subtype(p) > 1) printchar('|');
  // Setting the font beforehand keeps shortdisplay from repeating the name that printfontandchar
  // has just printed.
  fontinshortdisplay = font(lig_char(p));
  shortdisplay(lig_ptr(p));
  if (subtype(p) & 1) printchar('|');
  printchar(')');
}

void display_noad(pointer p) {
  switch (type(p)) {
    case ord_noad: printesc(s_prim_mathord); break;
    case op_noad: printesc(s_prim_mathop); break;
    case bin_noad: printesc(s_prim_mathbin); break;
    case rel_noad: printesc(s_prim_mathrel); break;
    case open_noad: printesc(s_prim_mathopen); break;
    case close_noad: printesc(s_prim_mathclose); break;
    case punct_noad: printesc(s_prim_mathpunct); break;
    case inner_noad: printesc(s_prim_mathinner); break;
    case over_noad: printesc(s_prim_overline); break;
    case under_noad: printesc(s_prim_underline); break;
    case vcenter_noad: printesc(s_prim_vcenter); break;
    case radical_noad:
      printesc(s_prim_radical);
      printdelimiter(left_delimiter(p));
      break;
    case accent_noad:
      printesc(s_prim_mathaccent);
      printfamandchar(accent_chr(p));
      break;
    case left_noad:
      printesc(s_prim_left);
      printdelimiter(delimiter(p));
      break;
    case right_noad:
      // Middle delimiters share the type of right ones and differ by subtype alone.
      printesc(subtype(p) == normal ? s_prim_right : s_prim_middle);
      printdelimiter(delimiter(p));
      break;
  }
  // This relies on the numbering of the types: those below left_noad have a nucleus, while left,
  // middle and right show a delimiter instead. The scripts are printed for either group, since an
  // empty field prints nothing.
  if (type(p) < left_noad) {
    if (type(p) == op_noad && subtype(p) == op_limits) printesc(s_prim_limits);
    if (type(p) == op_noad && subtype(p) == op_no_limits) printesc(s_prim_nolimits);
    printsubsidiarydata(nucleus(p), '.');
  }
  printsubsidiarydata(supscr(p), '^');
  printsubsidiarydata(subscr(p), '_');
}

void display_fraction(pointer p) {
  printesc(s_disp_fraction);
  print(s_disp_thickness);
  // default_code is a marker and not a dimension, so it must be caught before printscaled.
  if (thickness(p) == default_code)
    print(s_disp_default_thickness);
  else
    printscaled(thickness(p));
  // A delimiter whose four parts are all zero counts as absent and is left out.
  if (!delimiter_is_zero(left_delimiter(p))) {
    print(s_disp_left_delimiter);
    printdelimiter(left_delimiter(p));
  }
  if (!delimiter_is_zero(right_delimiter(p))) {
    print(s_disp_right_delimiter);
    printdelimiter(right_delimiter(p));
  }
  printsubsidiarydata(numerator(p), '\\');
  printsubsidiarydata(denominator(p), '/');
}

// One item of a node list, after its line's prefix.
void display_node(pointer p) {
  // This test must come before the switch, because a character node holds a font and a character
  // where other nodes have their type.
  if (is_char_node(p)) {
    printfontandchar(p);
    return;
  }
  switch (type(p)) {
    case hlist_node:
    case vlist_node:
    case unset_node: display_box(p); break;
    case rule_node:
      printesc(s_disp_rule);
      printruledimen(height(p));
      printchar('+');
      printruledimen(depth(p));
      print(s_disp_times);
      printruledimen(width(p));
      break;
    case ins_node:
      printesc(s_prim_insert);
      printint(subtype(p));
      print(s_disp_natural);
      printscaled(height(p));
      print(s_disp_split);
      printspec(split_top_ptr(p), 0);
      printchar(',');
      printscaled(depth(p));
      print(s_disp_float_cost);
      printint(float_cost(p));
      show_sublist(ins_ptr(p), '.');
      break;
    case whatsit_node: display_whatsit(p); break;
    case glue_node: display_glue(p); break;
    case kern_node: display_kern(p); break;
    case math_node: display_math(p); break;
    case ligature_node: display_ligature(p); break;
    case penalty_node:
      printesc(s_prim_penalty);
      printchar(' ');
      printint(penalty(p));
      break;
    case disc_node:
      printesc(s_prim_discretionary);
      // The replaced nodes are not part of this node: they follow it in the main list and appear
      // there as ordinary items, so only their number is given.
      if (replace_count(p) > 0) {
        print(s_disp_replacing);
        printint(replace_count(p));
      }
      // The prefix characters tell the two sub-lists apart: '.' for the text before the break and
      // '|' for the text after it.
      show_sublist(pre_break(p), '.');
      show_sublist(post_break(p), '|');
      break;
    case mark_node:
      printesc(s_prim_mark);
      if (mark_class(p) != 0) {
        printchar('s');
        printint(mark_class(p));
      }
      printmark(mark_ptr(p));
      break;
    case adjust_node:
      printesc(s_prim_vadjust);
      show_sublist(adjust_ptr(p), '.');
      break;
    case style_node: printstyle(subtype(p)); break;
    case choice_node:
      printesc(s_prim_mathchoice);
      // The four alternatives are told apart by their prefix letters alone, with a small 's' for
      // the smallest style.
      show_sublist(display_mlist(p), 'D');
      show_sublist(text_mlist(p), 'T');
      show_sublist(script_mlist(p), 'S');
      show_sublist(script_script_mlist(p), 's');
      break;
    case ord_noad: case op_noad: case bin_noad: case rel_noad: case open_noad:
    case close_noad: case punct_noad: case inner_noad: case radical_noad:
    case over_noad: case under_noad: case vcenter_noad: case accent_noad:
    case left_noad: case right_noad: display_noad(p); break;
    case fraction_noad: display_fraction(p); break;
    default: print(s_disp_unknown_node); break;
  }
}

// Shows the count-node-less token list p of a table entry, in at most 32 characters.
void show_entry_tokens(pointer p) {
  // The first node holds no token, so printing starts at its successor.
  if (p != null) showtokenlist(link(p), null, 32);
}

}  // namespace

// Prints tokens from p on until the list ends or tally reaches l. When the walk arrives at q,
// settrickcount records the place where the error context is split; a null q never matches. The
// limit is tested between tokens, so a long name can run past l.
void showtokenlist(pointer p, pointer q, int l) {
  int m = '#';  // the parameter character in force
  int n = '0';  // the last parameter number shown
  // Starting from zero makes l count only what this call prints.
  tally = 0;
  while (p != null && tally < l) {
    if (p == q) settrickcount();
    // Token nodes lie between himemmin and memend. A link that leads elsewhere is damaged, so the
    // walk stops before reading through it.
    if (p < himemmin || p > memend) {
      printesc(s_disp_clobbered);
      return;
    }
    const halfword t = info(p);
    if (t >= cs_token_flag) {
      printcs(t - cs_token_flag);
    } else if (t < 0) {
      printesc(s_disp_bad_token);
    } else {
      // A token that is not a control sequence is command * 256 + character: 2913 splits into
      // command 11 and character 97.
      const int c = t / 256;
      const int x = t % 256;
      switch (c) {
        case cmd_left_brace: case cmd_right_brace: case cmd_math_shift: case cmd_tab_mark:
        case cmd_sup_mark: case cmd_sub_mark: case cmd_spacer: case cmd_letter:
        case cmd_other_char: print(x); break;
        // The parameter character is printed twice, the way it has to be typed inside a macro
        // body.
        case cmd_mac_param:
          print(x);
          print(x);
          break;
        case cmd_out_param:
          print(m);
          // No parameter has a number above 9, so the list is damaged and the display ends with
          // '!'.
          if (x > 9) {
            printchar('!');
            return;
          }
          printchar('0' + x);
          break;
        case cmd_match:
          // The character is remembered so that later uses of the parameters in the body show the
          // same one as the parameter text.
          m = x;
          print(x);
          ++n;
          printchar(n);
          // n starts at '0' and is raised before printing, so the first parameter shows as 1. A
          // tenth would print the character after '9' and end the display.
          if (n > '9') return;
          break;
        case cmd_end_match:
          if (x == 0) print(s_disp_arrow);
          break;
        default: printesc(s_disp_bad_token); break;
      }
    }
    p = link(p);
  }
  // Tokens are left over here only if the length limit ended the loop.
  if (p != null) printesc(s_disp_etc);
}

void tokenshow(pointer p) {
  if (p != null) showtokenlist(link(p), null, 10000000);
}

void printmeaning() {
  printcmdchr(curcmd, curchr);
  if (curcmd >= cmd_call && curcmd <= cmd_long_outer_call) {
    printchar(':');
    println();
    tokenshow(curchr);
  } else if (curcmd == cmd_top_bot_mark && curchr >= 0 && curchr < marks_code) {
    printchar(':');
    println();
    tokenshow(curmark[curchr]);
  }
}

void shortdisplay(int p) {
  while (p > memmin) {
    if (is_char_node(p)) {
      if (p <= memend) {
        if (font(p) != fontinshortdisplay) {
          print_font_identifier(font(p));
          printchar(' ');
          fontinshortdisplay = font(p);
        }
        printlayoutchar(fontlayout(font(p)), character(p));
      }
    } else {
      switch (type(p)) {
        case hlist_node: case vlist_node: case ins_node: case whatsit_node: case mark_node:
        case adjust_node: case unset_node: print(s_disp_elided_box); break;
        case rule_node: printchar('|'); break;
        case glue_node:
          if (glue_ptr(p) != zero_glue_spec) printchar(' ');
          break;
        case math_node:
          if (subtype(p) <= 3)
            printchar('$');
          else
            print(s_disp_elided_box);
          break;
        case ligature_node: shortdisplay(lig_ptr(p)); break;
        case disc_node:
          shortdisplay(pre_break(p));
          shortdisplay(post_break(p));
          for (int n = replace_count(p); n > 0 && link(p) != null; --n) p = link(p);
          break;
        default: break;
      }
    }
    p = link(p);
  }
}

void printfontandchar(int p) {
  if (p > memend) {
    printesc(s_disp_clobbered);
    return;
  }
  print_font_identifier(font(p));
  printchar(' ');
  printlayoutchar(fontlayout(font(p)), character(p));
}

void printmark(int p) {
  printchar('{');
  if (p < himemmin || p > memend)
    printesc(s_disp_clobbered);
  else
    showtokenlist(link(p), null, maxprintline - 10);
  printchar('}');
}

void printruledimen(scaled d) {
  if (is_running(d))
    printchar('*');
  else
    printscaled(d);
}

void printglue(scaled d, int order, str_number s) {
  printscaled(d);
  // An order outside the known range means a damaged specification, so it is reported instead of
  // looping on it.
  if (order < normal || order > filll) {
    print(s_disp_foul);
  } else if (order > normal) {
    print(s_disp_fil);
    // One 'l' is added for each order above fil, so fill gets one and filll two. Infinite orders
    // ignore the unit s.
    for (; order > fil; --order) printchar('l');
  } else if (s != 0) {
    print(s);
  }
}

void printspec(int p, str_number s) {
  // Glue specifications lie in low memory, so a pointer outside that range prints '*' and is not
  // followed.
  if (p < memmin || p >= lomemmax) {
    printchar('*');
    return;
  }
  printscaled(width(p));
  if (s != 0) print(s);
  if (stretch(p) != 0) {
    print(s_disp_plus);
    printglue(stretch(p), stretch_order(p), s);
  }
  if (shrink(p) != 0) {
    print(s_disp_minus);
    printglue(shrink(p), shrink_order(p), s);
  }
}

void printfamandchar(pointer p) {
  printesc(s_disp_family);
  printint(fam(p));
  printchar(' ');
  print(character(p));
}

void printdelimiter(pointer p) {
  // Each half is a family times 256 plus a character and fills 12 bits. Small family 2 with
  // character 0x66 and large family 3 with character 8 give 0x266 and 0x308, printed together as
  // 266308 in hexadecimal.
  int32_t a = small_fam(p) * 256 + small_char(p);
  a = a * 0x1000 + large_fam(p) * 256 + large_char(p);
  printhex(a);
}

void printsubsidiarydata(pointer p, int c) {
  // The test is >= here but > in shownodelist, because this function is about to lengthen the
  // prefix by one character. An empty field is passed over silently even at the limit.
  if (cur_length() >= depththreshold) {
    if (math_type(p) != field_empty) print(s_disp_elided_field);
    return;
  }
  append_char(c);
  switch (math_type(p)) {
    case field_char:
    case field_text_char:
      println();
      printcurrentstring();
      printfamandchar(p);
      break;
    case field_box: shownodelist(info(p)); break;
    case field_list:
      // shownodelist prints nothing for null, so an empty list needs a line of its own to differ
      // from an empty field.
      if (info(p) == null) {
        println();
        printcurrentstring();
        print(s_disp_empty_list);
      } else {
        shownodelist(info(p));
      }
      break;
    default: break;
  }
  flush_char();
}

void printstyle(int c) {
  // There are four styles with two variants each, so codes 0 to 7 are valid: 7 / 2 is 3 and
  // passes, 8 / 2 is 4 and does not.
  if (c >= 0 && c / 2 <= 3)
    printcmdchr(cmd_math_style, c);
  else
    print(s_disp_unknown_style);
}

// Prints one line per item, each begun with the current prefix, whose length is also the nesting
// depth. Beyond depththreshold a non-empty list is reduced to a short mark. A value of p at or
// below memmin ends the walk.
void shownodelist(int p) {
  if (cur_length() > depththreshold) {
    if (p != null) print(s_disp_elided_field);
    return;
  }
  int n = 0;
  while (p > memmin) {
    println();
    printcurrentstring();
    // A link beyond memend is reported on its own line and ends the list, since nothing can be
    // read through it.
    if (p > memend) {
      print(s_disp_bad_link);
      return;
    }
    // With a breadthmax of 5, five items are printed and the sixth line says that the rest is left
    // out.
    if (++n > breadthmax) {
      print(s_disp_elided_items);
      return;
    }
    display_node(p);
    p = link(p);
  }
}

void showbox(pointer p) {
  depththreshold = int_par(box_display_depth);
  breadthmax = int_par(box_display_breadth);
  // A zero or negative breadth selects the default of 5.
  if (breadthmax <= 0) breadthmax = 5;
  // The prefix is built in the pool, so it must fit in the room left there; compared
  // without the sum, which a huge depth parameter would make overflow.
  if (depththreshold >= poolsize - poolptr) depththreshold = poolsize - poolptr - 1;
  shownodelist(p);
  println();
}

void printmode(int m) {
  if (m > 0) {
    // Dividing by max_command + 1 gives the family of the mode, 0 for vertical, 1 for horizontal
    // and 2 for math, and the sign tells the outer form from the inner one. If max_command were
    // 100, 102 would be horizontal and -102 restricted horizontal.
    switch (m / (max_command + 1)) {
      case 0: print(s_disp_mode_vertical); break;
      case 1: print(s_disp_mode_horizontal); break;
      case 2: print(s_disp_mode_display); break;
    }
  } else if (m == 0) {
    print(s_disp_mode_none);
  } else {
    switch (-m / (max_command + 1)) {
      case 0: print(s_disp_mode_internal_vertical); break;
      case 1: print(s_disp_mode_restricted); break;
      case 2: print(s_disp_mode_math); break;
    }
  }
  print(s_disp_mode_word);
}

void showeqtb(pointer n) {
  if (n <= 0 || n > eqtbtop) {
    printchar('?');
  } else if (n < glue_base || n > eqtb_fixed_top) {
    sprintcs(n);
    printchar('=');
    printcmdchr(eq_type(n), equiv(n));
    if (eq_type(n) >= cmd_call && eq_type(n) <= cmd_long_outer_call) {
      printchar(':');
      show_entry_tokens(equiv(n));
    }
  } else if (n < local_base) {
    if (n < skip_base) {
      printskipparam(n - glue_base);
      printchar('=');
      // The parameters from thin_math_glue on are in math units, those before it in points.
      printspec(equiv(n), n < glue_base + thin_math_glue ? s_disp_pt : s_disp_mu);
    } else if (n < mu_skip_base) {
      printesc(s_prim_glue);
      printint(n - skip_base);
      printchar('=');
      printspec(equiv(n), s_disp_pt);
    } else {
      printesc(s_prim_mathglue);
      printint(n - mu_skip_base);
      printchar('=');
      printspec(equiv(n), s_disp_mu);
    }
  } else if (n < int_base) {
    if (n <= display_widow_penalties_loc) {
      printcmdchr(cmd_set_shape, n);
      printchar('=');
      const pointer s = equiv(n);
      if (s == null) {
        printchar('0');
      } else if (n > par_shape_loc) {
        // A penalty list keeps its length in penalty(s) and its first value two words after s.
        // Only that first value is shown, with a mark when there are more.
        printint(penalty(s));
        printchar(' ');
        printint(intval(s + 2));
        if (penalty(s) > 1) printesc(s_disp_etc);
      } else {
        // For a paragraph shape only the number of lines is shown.
        printint(info(s));
      }
    } else if (n < toks_base) {
      printcmdchr(cmd_assign_toks, n);
      printchar('=');
      show_entry_tokens(equiv(n));
    } else if (n < box_base) {
      printesc(s_prim_tokens);
      printint(n - toks_base);
      printchar('=');
      show_entry_tokens(equiv(n));
    } else if (n < cur_font_loc) {
      printesc(s_prim_box);
      printint(n - box_base);
      printchar('=');
      if (equiv(n) == null) {
        print(s_disp_void);
      } else {
        // These limits keep the box to its first item, with the contents elided. They stay in
        // force afterwards, until showbox or another caller sets them again.
        depththreshold = 0;
        breadthmax = 1;
        shownodelist(equiv(n));
      }
    } else if (n < cat_code_base) {
      if (n == cur_font_loc) {
        print(s_disp_current_font);
      } else if (n < math_font_base + 16) {
        printesc(s_prim_textfont);
        printint(n - math_font_base);
      } else if (n < math_font_base + 32) {
        printesc(s_prim_scriptfont);
        printint(n - math_font_base - 16);
      } else {
        printesc(s_prim_scriptscriptfont);
        printint(n - math_font_base - 32);
      }
      printchar('=');
      printesc(text(font_id_base + equiv(n)));
    } else {
      static constexpr int bases[] = {cat_code_base, lc_code_base, uc_code_base,
                                      sf_code_base, math_code_base, char_sub_code_base};
      static constexpr str_number names[] = {
          s_prim_categorycode, s_prim_lowercasecode, s_prim_uppercasecode,
          s_prim_spacefactorcode, s_prim_mathcode, s_disp_char_sub_code};
      // The six code tables follow one another with 256 entries each, in the order of both arrays.
      // Offset 611 gives table 2, the uppercase codes, and character 611 - 512 = 99.
      const int k = (n - cat_code_base) / 256;
      printesc(names[k]);
      printint(n - bases[k]);
      printchar('=');
      printint(equiv(n));
    }
  } else {
    // From int_base on an entry holds a plain number instead of a pointer: integers below
    // dimen_base and dimensions from there on.
    const int32_t v = eqtb[n].hh.rh;
    if (n < count_base) {
      printparam(n - int_base);
    } else if (n < del_code_base) {
      printesc(s_prim_integer);
      printint(n - count_base);
    } else if (n < dimen_base) {
      printesc(s_prim_delimitercode);
      printint(n - del_code_base);
    } else if (n < scaled_base) {
      printlengthparam(n - dimen_base);
    } else {
      printesc(s_prim_dimension);
      printint(n - scaled_base);
    }
    printchar('=');
    if (n < dimen_base) {
      printint(v);
    } else {
      printscaled(v);
      print(s_disp_pt);
    }
  }
}

}  // namespace xryl
