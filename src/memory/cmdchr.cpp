// Printing meanings in words. Relies on the primitive table, the equivalents layout (the
// modifiers of parameter and register commands are locations), the printers and the
// fonts' selection display.
#include "memory/cmdchr.h"
#include "files/fonts.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/primitives.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

namespace {

// Prints the name of the primitive (c, o); false when there is none.
bool print_primitive(int c, int o) {
  const int k = findprimitive(c, o);
  if (k < 0) return false;
  printesc(primitive_defs[k].name);
  return true;
}

// Prints a character-category meaning: its words, then the character.
void print_char_meaning(str_number words, int chr) {
  print(words);
  print(chr);
}

// Prints a register by name and number: the register primitive's name, then n.
void print_register(str_number name, int n) {
  printesc(name);
  printint(n);
}

// A sparse register (extended mode): the register kind's name, then its number.
void print_sparse_register(str_number name, pointer p) {
  printesc(name);
  printsanum(p);
}

constexpr str_number register_names[4] = {s_prim_integer, s_prim_dimension, s_prim_glue,
                                          s_prim_mathglue};

// Prints a macro meaning with its prefixes; protection is the marker first in its list.
void print_macro(int c, pointer body) {
  int n = c - cmd_call;
  if (body != null && link(body) != null && info(link(body)) == protected_token) n += 4;
  if (n & 4) printesc(s_prim_protected);
  if (n & 1) printesc(s_prim_long);
  if (n & 2) printesc(s_prim_outer);
  if (n > 0) printchar(' ');
  print(s_cmd_macro);
}

}  // namespace

void printparam(int n) {
  if (n < 0 || n >= int_pars || !print_primitive(cmd_assign_int, int_base + n))
    print(s_unknown_int_param);
}

void printlengthparam(int n) {
  if (n < 0 || n >= dimen_pars || !print_primitive(cmd_assign_dimen, dimen_base + n))
    print(s_unknown_dimen_param);
}

void printskipparam(int n) {
  const int c = n < thin_math_glue ? cmd_assign_glue : cmd_assign_mu_glue;
  if (n < 0 || n >= glue_pars || !print_primitive(c, glue_base + n))
    print(s_unknown_glue_param);
}

void printcmdchr(int c, halfword o) {
  switch (c) {
    case cmd_left_brace: return print_char_meaning(s_cmd_begin_group_char, o);
    case cmd_right_brace: return print_char_meaning(s_cmd_end_group_char, o);
    case cmd_math_shift: return print_char_meaning(s_cmd_math_shift_char, o);
    case cmd_mac_param: return print_char_meaning(s_cmd_param_char, o);
    case cmd_sup_mark: return print_char_meaning(s_cmd_sup_char, o);
    case cmd_sub_mark: return print_char_meaning(s_cmd_sub_char, o);
    case cmd_endv: print(s_cmd_endv); return;
    case cmd_spacer: return print_char_meaning(s_cmd_space_char, o);
    case cmd_letter: return print_char_meaning(s_cmd_letter, o);
    case cmd_other_char: return print_char_meaning(s_cmd_other_char, o);
    case cmd_tab_mark:
      if (o == span_code) break;
      return print_char_meaning(s_cmd_tab_char, o);
    case cmd_char_given:
      printesc(s_prim_char);
      printhex(o);
      return;
    case cmd_math_given:
      printesc(s_prim_mathchar);
      printhex(o);
      return;
    case cmd_relax:
      o = relax_code;  // also the marker of a token that must not be expanded
      break;
    case cmd_math_style:
      o = o / 2 * 2;  // a cramped style prints as its plain form
      break;
    case cmd_toks_register:
      if (o != 0) return print_sparse_register(s_prim_tokens, o);
      break;
    case cmd_register:
      // 0 .. 3 are the kinds; anything else points at a sparse register, whose key
      // (its type) holds the kind times 16.
      if (o < register_int || o > register_mu_glue)
        return print_sparse_register(register_names[type(o) / 16 & 3], o);
      break;
    case cmd_assign_toks:
      if (o >= toks_base) return print_register(s_prim_tokens, o - toks_base);
      break;
    case cmd_assign_int:
      if (o >= count_base) return print_register(s_prim_integer, o - count_base);
      return printparam(o - int_base);
    case cmd_assign_dimen:
      if (o >= scaled_base) return print_register(s_prim_dimension, o - scaled_base);
      return printlengthparam(o - dimen_base);
    case cmd_assign_glue:
      if (o >= skip_base) return print_register(s_prim_glue, o - skip_base);
      return printskipparam(o - glue_base);
    case cmd_assign_mu_glue:
      if (o >= mu_skip_base) return print_register(s_prim_mathglue, o - mu_skip_base);
      return printskipparam(o - glue_base);
    case cmd_if_test:
      if (o >= negated_if_offset) {
        printesc(s_prim_unless);
        o -= negated_if_offset;
      }
      break;
    case cmd_set_font:
      print(s_cmd_select_font);
      printfontselection(o);
      return;
    case cmd_undefined_cs: print(s_cmd_undefined); return;
    case cmd_call:
    case cmd_long_call:
    case cmd_outer_call:
    case cmd_long_outer_call: return print_macro(c, o);
    case cmd_end_template: print(s_cmd_end_template); return;
    case cmd_dont_expand: print(s_cmd_dont_expand); return;
    case cmd_glue_ref: print(s_cmd_glue_ref); return;
    case cmd_shape_ref: print(s_cmd_shape_ref); return;
    case cmd_box_ref: print(s_cmd_box_ref); return;
    case cmd_data: print(s_cmd_data); return;
    default: break;
  }
  if (!print_primitive(c, o)) print(s_cmd_unknown);
}

}  // namespace xryl
