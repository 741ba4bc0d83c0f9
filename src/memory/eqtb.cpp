// The table of equivalents: its storage and the starting values of the initialising variant.
// Relies on mem for the zero glue specification and on the hash (memory/hash.h).
#include "memory/eqtb.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "strings/pooltable.h"

namespace xryl {

memory_word* eqtb = nullptr;
two_halves* hash = nullptr;
int eqtbtop = eqtb_fixed_top;
int hashtop = undefined_control_sequence;
unsigned char* int_region_levels = nullptr;

namespace {

// Gives locations a .. b the meaning (level, command, modifier).
void set_meanings(int a, int b, int level, int cmd, halfword mod) {
  for (int k = a; k <= b; ++k) {
    eq_level(k) = static_cast<quarterword>(level);
    eq_type(k) = static_cast<quarterword>(cmd);
    equiv(k) = mod;
  }
}

}  // namespace

void init_eqtb_ini() {
  // Everything starts undefined; the regions below then get their own values.
  set_meanings(active_base, eqtbtop, 0, cmd_undefined_cs, null);

  set_meanings(glue_base, local_base - 1, 1, cmd_glue_ref, zero_glue_spec);
  glue_ref_count(zero_glue_spec) += local_base - glue_base;

  set_meanings(par_shape_loc, display_widow_penalties_loc, 1, cmd_shape_ref, null);
  set_meanings(box_base, cur_font_loc - 1, 1, cmd_box_ref, null);
  set_meanings(cur_font_loc, cat_code_base - 1, 1, cmd_data, 0);  // the null font
  set_meanings(cat_code_base, int_base - 1, 1, cmd_data, 0);

  for (int c = 0; c < 256; ++c) {
    cat_code(c) = cmd_other_char;
    math_code(c) = c;
    sf_code(c) = 1000;
  }
  cat_code('\r') = cmd_car_ret;
  cat_code(' ') = cmd_spacer;
  cat_code('\\') = cmd_escape;
  cat_code('%') = cmd_comment;
  cat_code(127) = cmd_invalid_char;
  cat_code(0) = cmd_ignore;
  for (int c = '0'; c <= '9'; ++c) math_code(c) = c + 0x7000;  // variable family
  for (int c = 'A'; c <= 'Z'; ++c) {
    const int l = c + 'a' - 'A';
    cat_code(c) = cat_code(l) = cmd_letter;
    math_code(c) = c + 0x7100;
    math_code(l) = l + 0x7100;
    lc_code(c) = lc_code(l) = l;
    uc_code(c) = uc_code(l) = c;
    sf_code(c) = 999;
  }

  // The integer region holds plain values; its levels live apart.
  for (int k = int_base; k < del_code_base; ++k) eqtb[k].hh.rh = 0;
  int_par(second_pass_tolerance) = 10000;
  int_par(magnification) = 1000;
  int_par(dead_cycle_limit) = 25;
  int_par(hanging_after_lines) = 1;
  int_par(escape_character) = '\\';
  int_par(end_of_line_character) = '\r';
  int_par(substitution_min_code) = 256;
  int_par(substitution_max_code) = -1;
  for (int c = 0; c < 256; ++c) del_code(c) = -1;
  del_code('.') = 0;
  for (int k = dimen_base; k <= eqtb_fixed_top; ++k) eqtb[k].hh.rh = 0;
  for (int k = int_base; k <= eqtb_fixed_top; ++k) int_region_levels[k] = 1;

  for (int p = hash_base; p <= hashtop; ++p) next(p) = text(p) = 0;
  hashused = frozen_control_sequence;
  hashhigh = 0;
  cscount = 0;
  eq_type(frozen_dont_expand_cs) = cmd_dont_expand;
  text(frozen_dont_expand_cs) = s_dont_expand_text;
  text(frozen_protection_cs) = s_frozen_protection_text;
  text(end_write_cs) = s_end_write_text;
  eq_level(end_write_cs) = 1;
  eq_type(end_write_cs) = cmd_outer_call;
  equiv(end_write_cs) = null;
}

}  // namespace xryl
