// Command codes and the modifier constants of the commands: what a meaning in eqtb says.
// The numbers are fixed (format files and the dispatch rely on them); relies on nothing else.
#pragma once

namespace xryl {

// Codes 0 .. max_command are executed; 101 .. 115 are expanded; 116 .. 120 occur only as
// eq_type values or internal markers. Codes 1 .. 15 double as category codes.
constexpr int cmd_relax = 0;
constexpr int cmd_left_brace = 1;
constexpr int cmd_right_brace = 2;
constexpr int cmd_math_shift = 3;
constexpr int cmd_tab_mark = 4;
constexpr int cmd_car_ret = 5;
constexpr int cmd_mac_param = 6;
constexpr int cmd_sup_mark = 7;
constexpr int cmd_sub_mark = 8;
constexpr int cmd_ignore = 9;
constexpr int cmd_spacer = 10;
constexpr int cmd_letter = 11;
constexpr int cmd_other_char = 12;
constexpr int cmd_active_char = 13;
constexpr int cmd_comment = 14;
constexpr int cmd_invalid_char = 15;
constexpr int cmd_char_num = 16;
constexpr int cmd_math_char_num = 17;
constexpr int cmd_mark = 18;
constexpr int cmd_show = 19;
constexpr int cmd_make_box = 20;
constexpr int cmd_hmove = 21;
constexpr int cmd_vmove = 22;
constexpr int cmd_un_hbox = 23;
constexpr int cmd_un_vbox = 24;
constexpr int cmd_remove_item = 25;
constexpr int cmd_hskip = 26;
constexpr int cmd_vskip = 27;
constexpr int cmd_mskip = 28;
constexpr int cmd_kern = 29;
constexpr int cmd_mkern = 30;
constexpr int cmd_leader_ship = 31;
constexpr int cmd_halign = 32;
constexpr int cmd_valign = 33;
constexpr int cmd_no_align = 34;
constexpr int cmd_vrule = 35;
constexpr int cmd_hrule = 36;
constexpr int cmd_insert = 37;
constexpr int cmd_vadjust = 38;
constexpr int cmd_ignore_spaces = 39;
constexpr int cmd_after_assignment = 40;
constexpr int cmd_after_group = 41;
constexpr int cmd_break_penalty = 42;
constexpr int cmd_start_par = 43;
constexpr int cmd_ital_corr = 44;
constexpr int cmd_accent = 45;
constexpr int cmd_math_accent = 46;
constexpr int cmd_discretionary = 47;
constexpr int cmd_eq_no = 48;
constexpr int cmd_left_right = 49;
constexpr int cmd_math_comp = 50;
constexpr int cmd_limit_switch = 51;
constexpr int cmd_above = 52;
// Styles come in pairs, the plain form even and the cramped form odd. printcmdchr clears the low
// bit with o / 2 * 2, so 5 is looked up as 4 and a cramped style needs no name of its own in the
// primitive table.
constexpr int cmd_math_style = 53;
constexpr int cmd_math_choice = 54;
constexpr int cmd_non_script = 55;
constexpr int cmd_vcenter = 56;
constexpr int cmd_case_shift = 57;
constexpr int cmd_message = 58;
constexpr int cmd_extension = 59;
constexpr int cmd_in_stream = 60;
constexpr int cmd_begin_group = 61;
constexpr int cmd_end_group = 62;
constexpr int cmd_omit = 63;
constexpr int cmd_ex_space = 64;
constexpr int cmd_no_boundary = 65;
constexpr int cmd_radical = 66;
constexpr int cmd_end_cs_name = 67;
constexpr int cmd_char_given = 68;
constexpr int cmd_math_given = 69;
constexpr int cmd_last_item = 70;
// Modifier 0 is looked up as a primitive; a nonzero one is a pointer to a sparse register, which
// printcmdchr prints with that register's number.
constexpr int cmd_toks_register = 71;
constexpr int cmd_assign_toks = 72;
// The modifier is a location in eqtb, not a parameter number. From count_base on it means a
// register: 15241 prints as register 5, while 15185 lies below 15236 and is parameter 15185 -
// 15168 = 17, magnification.
constexpr int cmd_assign_int = 73;
constexpr int cmd_assign_dimen = 74;
// printskipparam chooses between this code and the next by parameter number: those below
// thin_math_glue (15) are looked up here, 15 .. 17 under cmd_assign_mu_glue. A primitive entered
// under the other code would print as unknown.
constexpr int cmd_assign_glue = 75;
constexpr int cmd_assign_mu_glue = 76;
constexpr int cmd_assign_font_dimen = 77;
constexpr int cmd_assign_font_int = 78;
constexpr int cmd_set_aux = 79;
constexpr int cmd_set_prev_graf = 80;
constexpr int cmd_set_page_dimen = 81;
constexpr int cmd_set_page_int = 82;
constexpr int cmd_set_box_dimen = 83;
constexpr int cmd_set_shape = 84;
constexpr int cmd_def_code = 85;
constexpr int cmd_def_family = 86;
constexpr int cmd_set_font = 87;
constexpr int cmd_def_font = 88;
// Modifiers 0 .. 3 are register kinds; another value is taken as a pointer to a sparse register,
// so printcmdchr must test the range before it reads a type through it.
constexpr int cmd_register = 89;
constexpr int cmd_advance = 90;
constexpr int cmd_multiply = 91;
constexpr int cmd_divide = 92;
constexpr int cmd_prefix = 93;
constexpr int cmd_let = 94;
constexpr int cmd_shorthand_def = 95;
constexpr int cmd_read_to_cs = 96;
constexpr int cmd_def = 97;
constexpr int cmd_set_box = 98;
constexpr int cmd_hyph_data = 99;
constexpr int cmd_set_interaction = 100;
// init_eqtb_ini first gives this code, at level 0, to each location up to eqtbtop; those that its
// later steps leave alone stay undefined.
constexpr int cmd_undefined_cs = 101;
constexpr int cmd_expand_after = 102;
constexpr int cmd_no_expand = 103;
constexpr int cmd_input = 104;
constexpr int cmd_if_test = 105;
constexpr int cmd_fi_or_else = 106;
constexpr int cmd_cs_name = 107;
constexpr int cmd_convert = 108;
constexpr int cmd_the = 109;
constexpr int cmd_top_bot_mark = 110;
// The four macro codes must stay consecutive and in this order, because print_macro reads c -
// cmd_call as bits: 1 for long, 2 for outer. So 114 - 111 = 3 prints both prefixes. Protection has
// no code here; it is found from protected_token in the macro's list.
constexpr int cmd_call = 111;
constexpr int cmd_long_call = 112;
constexpr int cmd_outer_call = 113;
constexpr int cmd_long_outer_call = 114;
constexpr int cmd_end_template = 115;
constexpr int cmd_dont_expand = 116;
// Each location of this type counts as one reference to the specification in its equiv. At the
// start, locations 12526 .. 13055 share zero_glue_spec, so its count goes up by 13056 - 12526 =
// 530.
constexpr int cmd_glue_ref = 117;
constexpr int cmd_shape_ref = 118;
constexpr int cmd_box_ref = 119;
constexpr int cmd_data = 120;

constexpr int max_command = cmd_set_interaction;  // the last executed code
constexpr int max_command_code = cmd_data;        // the largest code of all
// Catches a code inserted or dropped by mistake at the ends of the ranges; two codes swapped in
// the middle would still pass.
static_assert(max_command == 100 && cmd_undefined_cs == 101 && cmd_data == 120);
// The names from here to cmd_delim_num reuse numbers defined above, so the context must tell which
// meaning applies. A switch can't have both names of a pair as cases: printcmdchr takes 9 as
// cmd_endv, not as cmd_ignore.
constexpr int cmd_escape = cmd_relax;             // category 0
constexpr int cmd_out_param = cmd_car_ret;        // parameter reference in stored lists
constexpr int cmd_endv = cmd_ignore;              // end of an alignment entry
constexpr int cmd_par_end = cmd_active_char;      // the paragraph-end primitive
constexpr int cmd_match = cmd_active_char;        // parameter marker in a parameter text
constexpr int cmd_stop = cmd_comment;             // the stop primitives
constexpr int cmd_end_match = cmd_comment;        // end of a parameter text
constexpr int cmd_delim_num = cmd_invalid_char;   // the delimiter primitive

// Modifiers.
constexpr int relax_code = 256;          // the do-nothing primitive
// Differs from relax_code only so that the marker can be recognised; printcmdchr sets either one
// back to 256 before the lookup, so both print alike.
constexpr int no_expand_flag = 257;      // marks a token that must not be expanded
// One above the largest character code, 255, so that under cmd_tab_mark it can't be confused with
// a character; printcmdchr looks it up as a primitive.
constexpr int span_code = 256;
constexpr int cr_code = 257;             // row end
constexpr int cr_cr_code = 258;          // row end ignored directly after another
constexpr int par_end_code = 256;
constexpr int stop_code = 0;
constexpr int dump_code = 1;
// The plain mark codes run from 0 to 4, so adding 5 gives 5 .. 9 without overlap: bot_mark_code
// becomes 7, and subtracting 5 restores it.
constexpr int marks_code = 5;            // mark of a class; also added to top_bot_mark codes
constexpr int show_code = 0, show_box_code = 1, show_the_code = 2, show_lists_code = 3,
              show_groups_code = 4, show_tokens_code = 5, show_ifs_code = 6;
constexpr int box_code = 0, copy_code = 1, last_box_code = 2, vsplit_code = 3, vtop_code = 4;
// The sums are 5 here and 106 for hbox_code, both above the codes 0 .. 4, and subtracting
// vtop_code gives back the mode.
constexpr int vbox_code = vtop_code + 1;    // vtop_code + the vertical mode
constexpr int hbox_code = vtop_code + 102;  // vtop_code + the horizontal mode
constexpr int fil_code = 0, fill_code = 1, ss_code = 2, fil_neg_code = 3, skip_code = 4,
              mskip_code = 5;
constexpr int explicit_kern_code = 1;    // the explicit kern subtype
constexpr int mu_glue_code = 99;         // the math kern and math glue subtype
constexpr int ship_out_code = 99;
constexpr int a_leaders_code = 100, c_leaders_code = 101, x_leaders_code = 102;
constexpr int begin_ltr_code = 6, end_ltr_code = 7, begin_rtl_code = 10, end_rtl_code = 11;
constexpr int middle_code = 1;           // left_right: 30 left and 31 right are noad types
constexpr int normal_limits = 0, limits_code = 1, no_limits_code = 2;
constexpr int above_code = 0, over_code = 1, atop_code = 2, delimited_code = 3;
constexpr int open_node_code = 0, write_node_code = 1, close_node_code = 2,
              special_node_code = 3, immediate_code = 4, set_language_code = 5;
// The expression codes 25 .. 28 follow the order of the register kinds, so code - int_expr_code is
// the kind: 27 gives 2, register_glue.
constexpr int last_penalty_code = 0, last_kern_code = 1, last_skip_code = 2,
              last_node_type_code = 3, input_line_no_code = 4, badness_code = 5,
              version_code = 6, current_group_level_code = 7, current_group_type_code = 8,
              current_if_level_code = 9, current_if_type_code = 10,
              current_if_branch_code = 11, glue_stretch_order_code = 12,
              glue_shrink_order_code = 13, font_char_wd_code = 14, font_char_ht_code = 15,
              font_char_dp_code = 16, font_char_ic_code = 17, par_shape_length_code = 18,
              par_shape_indent_code = 19, par_shape_dimen_code = 20, glue_stretch_code = 21,
              glue_shrink_code = 22, mu_to_glue_code = 23, glue_to_mu_code = 24,
              int_expr_code = 25, dimen_expr_code = 26, glue_expr_code = 27,
              mu_expr_code = 28, file_line_errors_code = 29;
constexpr int version_number = 2;        // what the version-number item yields
constexpr int hyphen_char_code = 0, skew_char_code = 1;
constexpr int set_page_dead_cycles = 0, set_page_insert_penalties = 1,
              set_page_interaction = 2, set_unicode_input = 3, set_report_missing_chars = 4,
              set_page_output_format = 5;
constexpr int box_width_code = 1, box_depth_code = 2, box_height_code = 3;
// These index register_names in cmdchr.cpp, and a sparse register's type holds the kind times 16:
// type 35 gives 35 / 16 = 2, glue. Reordering them means reordering that table too.
constexpr int register_int = 0, register_dimen = 1, register_glue = 2, register_mu_glue = 3;
// Separate bits, so prefixes can be added together. Long and outer match the offsets from
// cmd_call, but 4 means global here, while print_macro uses 4 for protected in its own sum.
constexpr int prefix_long = 1, prefix_outer = 2, prefix_global = 4, prefix_protected = 8;
constexpr int let_code = 0, future_let_code = 1;
// Codes 2 .. 5 are the register kinds 0 .. 3 plus count_def_code, in the same order.
constexpr int char_def_code = 0, math_char_def_code = 1, count_def_code = 2,
              dimen_def_code = 3, skip_def_code = 4, mu_skip_def_code = 5,
              toks_def_code = 6, char_sub_def_code = 7;
constexpr int read_code = 0, read_line_code = 1;
constexpr int def_global_bit = 1, def_expand_bit = 2;
constexpr int hyph_exceptions_code = 0, hyph_patterns_code = 1, hyph_prepared_code = 2,
              hyph_compound_code = 3;
constexpr int expand_after_code = 0, unless_code = 1;  // of cmd_expand_after
constexpr int input_code = 0, end_input_code = 1, pseudo_input_code = 2;
constexpr int if_char_code = 0, if_cat_code = 1, if_int_code = 2, if_dim_code = 3,
              if_odd_code = 4, if_vmode_code = 5, if_hmode_code = 6, if_mmode_code = 7,
              if_inner_code = 8, if_void_code = 9, if_hbox_code = 10, if_vbox_code = 11,
              ifx_code = 12, if_eof_code = 13, if_true_code = 14, if_false_code = 15,
              if_case_code = 16, if_def_code = 17, if_cs_code = 18, if_font_char_code = 19;
// Must stay above the largest kind, 19, or a negated test would look like a plain one. Negated
// ifx_code is 12 + 32 = 44; printcmdchr prints the negation's name, then subtracts 32 to look up
// 12.
constexpr int negated_if_offset = 32;    // added to a conditional's kind by the negation
constexpr int fi_code = 2, else_code = 3, or_code = 4;
constexpr int number_code = 0, roman_numeral_code = 1, string_code = 2, meaning_code = 3,
              font_name_code = 4, job_name_code = 5, version_text_code = 6,
              image_width_code = 7, image_height_code = 8, input_file_name_code = 9;
constexpr int the_code = 0, unexpanded_code = 1, detokenize_code = 5;
constexpr int top_mark_code = 0, first_mark_code = 1, bot_mark_code = 2,
              split_first_mark_code = 3, split_bot_mark_code = 4;

// Fixed token values.
constexpr int space_token = 10 * 256 + 32;
// A character token is its command times 256 plus the character, here cmd_end_match with character
// 0, or 3584. The largest such value, 15 * 256 + 255, is 4095, so control-sequence tokens, at
// cs_token_flag plus a location of at least 1, begin just above.
constexpr int end_match_token = 14 * 256;      // ends a parameter text
// Only the low byte sets it apart from end_match_token. print_macro looks for it in the node after
// the one the macro's equiv points to, so it must come first there to be seen.
constexpr int protected_token = 14 * 256 + 1;  // first in a protected macro's list

}  // namespace xryl
