// The table of equivalents and the hash: layout, parameter numbers and field access.
// The location numbers are fixed: code, format files and the displays rely on them.
#pragma once
#include "memory/word.h"

namespace xryl {

// Regions of eqtb (all bounds inclusive).
constexpr int active_base = 1;                       // active character c is 1 + c
constexpr int single_base = 257;                     // one-character control sequence c is 257 + c
constexpr int null_cs = 513;                         // the control sequence with the empty name
constexpr int hash_base = 514;                       // multi-letter names through the hash
constexpr int hash_size = 10000;
constexpr int frozen_control_sequence = 10514;
constexpr int frozen_protection_cs = 10514;
constexpr int frozen_cr_cs = 10515;
constexpr int frozen_end_group_cs = 10516;
constexpr int frozen_right_cs = 10517;
constexpr int frozen_fi_cs = 10518;
constexpr int frozen_end_template_cs = 10519;
constexpr int frozen_endv_cs = 10520;
constexpr int frozen_relax_cs = 10521;
constexpr int end_write_cs = 10522;
constexpr int frozen_dont_expand_cs = 10523;
constexpr int frozen_null_font_cs = 10524;
constexpr int font_id_base = 10524;                  // font f is selected by 10524 + f
constexpr int undefined_control_sequence = 12525;
constexpr int eqtb_size_fixed = 16024;               // the last fixed location
constexpr int glue_base = 12526;                     // glue parameters 0 .. 17
constexpr int skip_base = 12544;                     // glue registers
constexpr int mu_skip_base = 12800;                  // math glue registers
constexpr int local_base = 13056;
constexpr int par_shape_loc = 13056;
constexpr int inter_line_penalties_loc = 13057;      // extended mode penalty arrays
constexpr int club_penalties_loc = 13058;
constexpr int widow_penalties_loc = 13059;
constexpr int display_widow_penalties_loc = 13060;
constexpr int token_base = 13061;                    // token-list parameters
constexpr int output_routine_loc = 13061;
constexpr int every_par_loc = 13062;
constexpr int every_math_loc = 13063;
constexpr int every_display_loc = 13064;
constexpr int every_hbox_loc = 13065;
constexpr int every_vbox_loc = 13066;
constexpr int every_job_loc = 13067;
constexpr int every_cr_loc = 13068;
constexpr int every_eof_loc = 13069;
constexpr int err_help_loc = 13070;
constexpr int toks_base = 13071;                     // token-list registers
constexpr int box_base = 13327;                      // box registers
constexpr int cur_font_loc = 13583;
constexpr int math_font_base = 13584;                // + size + family
constexpr int cat_code_base = 13632;
constexpr int lc_code_base = 13888;
constexpr int uc_code_base = 14144;
constexpr int sf_code_base = 14400;
constexpr int math_code_base = 14656;
constexpr int char_sub_code_base = 14912;
constexpr int int_base = 15168;                      // integer parameters 0 .. 67
constexpr int count_base = 15236;                    // integer registers
constexpr int del_code_base = 15492;
constexpr int dimen_base = 15748;                    // dimension parameters 0 .. 20
constexpr int scaled_base = 15769;                   // dimension registers
constexpr int eqtb_fixed_top = 16024;

// Integer parameters: location int_base + n.
enum int_param : int {
  first_pass_tolerance, second_pass_tolerance, per_line_penalty, hyphen_break_penalty,
  explicit_hyphen_break_penalty, club_line_penalty, widow_line_penalty,
  display_widow_line_penalty, hyphenated_page_break_penalty, binary_op_break_penalty,
  relation_break_penalty, before_display_penalty, after_display_penalty,
  between_lines_penalty, consecutive_hyphen_demerits, last_line_hyphen_demerits,
  incompatible_fitness_demerits, magnification, delimiter_coverage_factor,
  paragraph_looseness, time_of_day, day_of_month, month_of_year, calendar_year,
  box_display_breadth, box_display_depth, hbox_badness_limit, vbox_badness_limit,
  pause_each_line, trace_to_terminal, trace_macro_expansion, trace_statistics,
  trace_line_breaking, trace_page_building, trace_shipped_boxes, trace_missing_chars,
  trace_command_execution, trace_group_restores, hyphenate_capitalised,
  output_break_penalty, dead_cycle_limit, hanging_after_lines, split_insertion_penalty,
  global_definition_mode, current_family, escape_character, default_hyphen_character,
  default_skew_character, end_of_line_character, newline_character, current_language,
  min_left_hyphen_fragment, min_right_hyphen_fragment, hold_insertions,
  error_context_line_count, substitution_min_code, substitution_max_code,
  trace_substitution_definitions, trace_assignments, trace_groups, trace_conditionals,
  trace_pseudo_files, trace_nesting_problems, display_preceding_direction, final_line_fit,
  keep_vertical_discards, store_hyphenation_codes, bidi_state,
  int_pars  // 68
};
static_assert(int_base + int_pars == count_base);

// Dimension parameters: location dimen_base + n.
enum dimen_param : int {
  paragraph_indent, formula_side_space, min_baseline_clearance, line_width, page_height,
  page_max_depth, split_box_max_depth, vbox_max_depth, hbox_overfull_tolerance,
  vbox_overfull_tolerance, delimiter_max_shortfall, empty_delimiter_width,
  script_trailing_space, display_preceding_width, display_line_width, display_line_indent,
  overfull_mark_width, hanging_indentation, horizontal_page_offset, vertical_page_offset,
  final_pass_stretch,
  dimen_pars  // 21
};
static_assert(dimen_base + dimen_pars == scaled_base);

// Glue parameters: location glue_base + n.
enum glue_param : int {
  interline_glue, baseline_distance_glue, paragraph_glue, above_display_glue,
  below_display_glue, above_short_display_glue, below_short_display_glue, line_start_glue,
  line_end_glue, page_top_glue, split_top_glue, alignment_column_glue, interword_glue,
  sentence_end_glue, last_line_fill_glue, thin_math_glue, medium_math_glue, thick_math_glue,
  glue_pars  // 18
};
static_assert(glue_base + glue_pars == skip_base);

extern memory_word* eqtb;          // locations 1 .. eqtbtop
extern two_halves* hash;           // indexed by location, hash_base .. hashtop
extern int eqtbtop;                // 16024 + hashextra
extern int hashtop;                // 12525 when hashextra is 0, else eqtbtop
extern unsigned char* int_region_levels;  // levels of 15168 .. 16024 (index by location)

// Meanings (locations 1 .. 15167): level in subtype, command in type, modifier in link.
inline quarterword& eq_level(int p) { return eqtb[p].qq.subtype; }
inline quarterword& eq_type(int p) { return eqtb[p].qq.type; }
inline halfword& equiv(int p) { return eqtb[p].hh.rh; }
// The hash: next in the left half, the name's string number in the right half.
inline halfword& next(int p) { return hash[p].lh; }
inline halfword& text(int p) { return hash[p].rh; }

inline int32_t& int_par(int n) { return eqtb[int_base + n].hh.rh; }
inline scaled& dimen_par(int n) { return eqtb[dimen_base + n].hh.rh; }
inline pointer& glue_par(int n) { return eqtb[glue_base + n].hh.rh; }
inline int32_t& count(int n) { return eqtb[count_base + n].hh.rh; }
inline scaled& dimen(int n) { return eqtb[scaled_base + n].hh.rh; }
inline halfword& cat_code(int c) { return eqtb[cat_code_base + c].hh.rh; }
inline halfword& lc_code(int c) { return eqtb[lc_code_base + c].hh.rh; }
inline halfword& uc_code(int c) { return eqtb[uc_code_base + c].hh.rh; }
inline halfword& sf_code(int c) { return eqtb[sf_code_base + c].hh.rh; }
inline halfword& math_code(int c) { return eqtb[math_code_base + c].hh.rh; }
inline int32_t& del_code(int c) { return eqtb[del_code_base + c].hh.rh; }
inline halfword& cur_font() { return eqtb[cur_font_loc].hh.rh; }

constexpr int cs_token_flag = 4095;  // a control-sequence token is 4095 + its location

// Gives every location its starting value (initialising variant), empties the hash and
// resets hashused, hashhigh and cscount. Assumes eqtb, hash and int_region_levels are
// allocated for eqtbtop and hashtop and that mem holds zero_glue_spec, whose reference
// count it raises by one for each glue location.
void init_eqtb_ini();

}  // namespace xryl
