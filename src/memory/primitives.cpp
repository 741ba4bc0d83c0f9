// The primitive table and its entry into the hash. Relies on hash.h, the pool-string table
// and sizes.h (memtop locates the fixed empty token list).
#include "memory/primitives.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "strings/pooltable.h"

namespace xryl {

// Location that primitive() returned for the s_prim_endpar entry. It stays 0 until initprim runs,
// because that entry belongs to prim_compat and enter_set assigns this variable while walking that
// set.
int parloc = 0;
// The same location in token form, cs_token_flag + parloc. It is assigned straight after parloc
// and must change with it: code that moved one without the other would leave a token naming the
// wrong location.
int partoken = 0;
// Location of the s_prim_write entry, remembered by enter_set so that it need not be looked up by
// name again. It is 0 until initprim has entered the prim_compat set.
int writeloc = 0;
// Becomes true only when initprim has really entered the prim_subst entries. It records what was
// done, whereas subrylp, tested there, is the request.
bool subrylenabledp = false;

// Each row gives a name, a command code, a modifier and the set that decides when the row is
// entered. Rows must stay in ascending command order, because build_index makes one forward pass;
// modifiers within a command may come in any order, as cmd_in_stream shows with 1 before 0.
// Several modifiers repeat constants of nodes.h and must change with them: cmd_remove_item uses
// 10, 11 and 12 (glue_node, kern_node, penalty_node), cmd_math_comp uses noad types such as 16 for
// ord_noad, and cmd_set_box_dimen uses the word offsets 1, 2 and 3 of width, depth and height.
const prim_def primitive_defs[] = {
    {s_prim_relax, cmd_relax, relax_code, prim_compat},
    {s_prim_span, cmd_tab_mark, span_code, prim_compat},
    {s_prim_rowend, cmd_car_ret, cr_code, prim_compat},
    {s_prim_rowendonce, cmd_car_ret, cr_cr_code, prim_compat},
    {s_prim_endpar, cmd_active_char, par_end_code, prim_compat},
    {s_prim_stop, cmd_comment, 0, prim_compat},
    {s_prim_dumpformat, cmd_comment, 1, prim_compat},
    {s_prim_delimiter, cmd_invalid_char, 0, prim_compat},
    {s_prim_char, cmd_char_num, 0, prim_compat},
    {s_prim_centraleuropeanchar, cmd_char_num, 1, prim_compat},
    {s_prim_greekchar, cmd_char_num, 2, prim_compat},
    {s_prim_cyrillicchar, cmd_char_num, 3, prim_compat},
    {s_prim_mathchar, cmd_math_char_num, 0, prim_compat},
    {s_prim_mark, cmd_mark, 0, prim_compat},
    {s_prim_marks, cmd_mark, 5, prim_extended},
    {s_prim_showmeaning, cmd_show, 0, prim_compat},
    {s_prim_showbox, cmd_show, 1, prim_compat},
    {s_prim_showvalue, cmd_show, 2, prim_compat},
    {s_prim_showlists, cmd_show, 3, prim_compat},
    {s_prim_showgroups, cmd_show, 4, prim_extended},
    {s_prim_showtokens, cmd_show, 5, prim_extended},
    {s_prim_showconditionals, cmd_show, 6, prim_extended},
    {s_prim_box, cmd_make_box, 0, prim_compat},
    {s_prim_copybox, cmd_make_box, 1, prim_compat},
    {s_prim_lastbox, cmd_make_box, 2, prim_compat},
    {s_prim_splitvbox, cmd_make_box, 3, prim_compat},
    {s_prim_topvbox, cmd_make_box, 4, prim_compat},
    {s_prim_vbox, cmd_make_box, vbox_code, prim_compat},
    {s_prim_hbox, cmd_make_box, hbox_code, prim_compat},
    {s_prim_moveright, cmd_hmove, 0, prim_compat},
    {s_prim_moveleft, cmd_hmove, 1, prim_compat},
    {s_prim_movedown, cmd_vmove, 0, prim_compat},
    {s_prim_moveup, cmd_vmove, 1, prim_compat},
    {s_prim_unpackhbox, cmd_un_hbox, 0, prim_compat},
    {s_prim_unpackhboxcopy, cmd_un_hbox, 1, prim_compat},
    {s_prim_unpackvbox, cmd_un_vbox, 0, prim_compat},
    {s_prim_unpackvboxcopy, cmd_un_vbox, 1, prim_compat},
    {s_prim_pagediscards, cmd_un_vbox, 2, prim_extended},
    {s_prim_splitdiscards, cmd_un_vbox, 3, prim_extended},
    {s_prim_removeglue, cmd_remove_item, 10, prim_compat},
    {s_prim_removekern, cmd_remove_item, 11, prim_compat},
    {s_prim_removepenalty, cmd_remove_item, 12, prim_compat},
    {s_prim_hfil, cmd_hskip, 0, prim_compat},
    {s_prim_hfill, cmd_hskip, 1, prim_compat},
    {s_prim_hflex, cmd_hskip, 2, prim_compat},
    {s_prim_hfilneg, cmd_hskip, 3, prim_compat},
    {s_prim_hskip, cmd_hskip, 4, prim_compat},
    {s_prim_vfil, cmd_vskip, 0, prim_compat},
    {s_prim_vfill, cmd_vskip, 1, prim_compat},
    {s_prim_vflex, cmd_vskip, 2, prim_compat},
    {s_prim_vfilneg, cmd_vskip, 3, prim_compat},
    {s_prim_vskip, cmd_vskip, 4, prim_compat},
    {s_prim_mathskip, cmd_mskip, mskip_code, prim_compat},
    {s_prim_kern, cmd_kern, explicit_kern_code, prim_compat},
    {s_prim_mathkern, cmd_mkern, mu_glue_code, prim_compat},
    {s_prim_shipout, cmd_leader_ship, ship_out_code, prim_compat},
    {s_prim_leaders, cmd_leader_ship, a_leaders_code, prim_compat},
    {s_prim_centeredleaders, cmd_leader_ship, c_leaders_code, prim_compat},
    {s_prim_expandedleaders, cmd_leader_ship, x_leaders_code, prim_compat},
    {s_prim_halign, cmd_halign, 0, prim_compat},
    {s_prim_valign, cmd_valign, 0, prim_compat},
    {s_prim_beginltr, cmd_valign, 6, prim_extended},
    {s_prim_endltr, cmd_valign, 7, prim_extended},
    {s_prim_beginrtl, cmd_valign, 10, prim_extended},
    {s_prim_endrtl, cmd_valign, 11, prim_extended},
    {s_prim_noalign, cmd_no_align, 0, prim_compat},
    {s_prim_vrule, cmd_vrule, 0, prim_compat},
    {s_prim_hrule, cmd_hrule, 0, prim_compat},
    {s_prim_insert, cmd_insert, 0, prim_compat},
    {s_prim_vadjust, cmd_vadjust, 0, prim_compat},
    {s_prim_ignorespaces, cmd_ignore_spaces, 0, prim_compat},
    {s_prim_afterassignment, cmd_after_assignment, 0, prim_compat},
    {s_prim_aftergroup, cmd_after_group, 0, prim_compat},
    {s_prim_penalty, cmd_break_penalty, 0, prim_compat},
    {s_prim_indent, cmd_start_par, 1, prim_compat},
    {s_prim_noindent, cmd_start_par, 0, prim_compat},
    {'/', cmd_ital_corr, 0, prim_compat},
    {s_prim_accent, cmd_accent, 0, prim_compat},
    {s_prim_mathaccent, cmd_math_accent, 0, prim_compat},
    {s_prim_discretionary, cmd_discretionary, 0, prim_compat},
    {'-', cmd_discretionary, 1, prim_compat},
    {s_prim_eqnumber, cmd_eq_no, 0, prim_compat},
    {s_prim_lefteqnumber, cmd_eq_no, 1, prim_compat},
    {s_prim_left, cmd_left_right, 30, prim_compat},
    {s_prim_right, cmd_left_right, 31, prim_compat},
    {s_prim_middle, cmd_left_right, 1, prim_extended},
    {s_prim_mathord, cmd_math_comp, 16, prim_compat},
    {s_prim_mathop, cmd_math_comp, 17, prim_compat},
    {s_prim_mathbin, cmd_math_comp, 18, prim_compat},
    {s_prim_mathrel, cmd_math_comp, 19, prim_compat},
    {s_prim_mathopen, cmd_math_comp, 20, prim_compat},
    {s_prim_mathclose, cmd_math_comp, 21, prim_compat},
    {s_prim_mathpunct, cmd_math_comp, 22, prim_compat},
    {s_prim_mathinner, cmd_math_comp, 23, prim_compat},
    {s_prim_underline, cmd_math_comp, 26, prim_compat},
    {s_prim_overline, cmd_math_comp, 27, prim_compat},
    {s_prim_displaylimits, cmd_limit_switch, 0, prim_compat},
    {s_prim_limits, cmd_limit_switch, 1, prim_compat},
    {s_prim_nolimits, cmd_limit_switch, 2, prim_compat},
    {s_prim_above, cmd_above, 0, prim_compat},
    {s_prim_over, cmd_above, 1, prim_compat},
    {s_prim_atop, cmd_above, 2, prim_compat},
    {s_prim_abovewithdelims, cmd_above, 3, prim_compat},
    {s_prim_overwithdelims, cmd_above, 4, prim_compat},
    {s_prim_atopwithdelims, cmd_above, 5, prim_compat},
    {s_prim_displaystyle, cmd_math_style, 0, prim_compat},
    {s_prim_textstyle, cmd_math_style, 2, prim_compat},
    {s_prim_scriptstyle, cmd_math_style, 4, prim_compat},
    {s_prim_scriptscriptstyle, cmd_math_style, 6, prim_compat},
    {s_prim_mathchoice, cmd_math_choice, 0, prim_compat},
    {s_prim_nonscript, cmd_non_script, 0, prim_compat},
    {s_prim_vcenter, cmd_vcenter, 0, prim_compat},
    {s_prim_lowercase, cmd_case_shift, lc_code_base, prim_compat},
    {s_prim_uppercase, cmd_case_shift, uc_code_base, prim_compat},
    {s_prim_message, cmd_message, 0, prim_compat},
    {s_prim_errormessage, cmd_message, 1, prim_compat},
    {s_prim_openwrite, cmd_extension, 0, prim_compat},
    {s_prim_write, cmd_extension, 1, prim_compat},
    {s_prim_closewrite, cmd_extension, 2, prim_compat},
    {s_prim_special, cmd_extension, 3, prim_compat},
    {s_prim_immediate, cmd_extension, 4, prim_compat},
    {s_prim_setlanguage, cmd_extension, 5, prim_compat},
    {s_prim_openread, cmd_in_stream, 1, prim_compat},
    {s_prim_closeread, cmd_in_stream, 0, prim_compat},
    {s_prim_begingroup, cmd_begin_group, 0, prim_compat},
    {s_prim_endgroup, cmd_end_group, 0, prim_compat},
    {s_prim_omit, cmd_omit, 0, prim_compat},
    {' ', cmd_ex_space, 0, prim_compat},
    {s_prim_noboundary, cmd_no_boundary, 0, prim_compat},
    {s_prim_radical, cmd_radical, 0, prim_compat},
    {s_prim_endmakecs, cmd_end_cs_name, 0, prim_compat},
    {s_prim_lastpenalty, cmd_last_item, 0, prim_compat},
    {s_prim_lastkern, cmd_last_item, 1, prim_compat},
    {s_prim_lastglue, cmd_last_item, 2, prim_compat},
    {s_prim_inputlinenumber, cmd_last_item, 4, prim_compat},
    {s_prim_lastbadness, cmd_last_item, 5, prim_compat},
    {s_prim_filelineerrors, cmd_last_item, file_line_errors_code, prim_compat},
    {s_prim_lastnodetype, cmd_last_item, 3, prim_extended},
    {s_prim_versionnumber, cmd_last_item, 6, prim_extended},
    {s_prim_currentgrouplevel, cmd_last_item, 7, prim_extended},
    {s_prim_currentgrouptype, cmd_last_item, 8, prim_extended},
    {s_prim_currentiflevel, cmd_last_item, 9, prim_extended},
    {s_prim_currentiftype, cmd_last_item, 10, prim_extended},
    {s_prim_currentifbranch, cmd_last_item, 11, prim_extended},
    {s_prim_gluestretchorder, cmd_last_item, 12, prim_extended},
    {s_prim_glueshrinkorder, cmd_last_item, 13, prim_extended},
    {s_prim_fontcharwidth, cmd_last_item, 14, prim_extended},
    {s_prim_fontcharheight, cmd_last_item, 15, prim_extended},
    {s_prim_fontchardepth, cmd_last_item, 16, prim_extended},
    {s_prim_fontcharitalic, cmd_last_item, 17, prim_extended},
    {s_prim_paragraphshapelength, cmd_last_item, 18, prim_extended},
    {s_prim_paragraphshapeindent, cmd_last_item, 19, prim_extended},
    {s_prim_paragraphshapewidth, cmd_last_item, 20, prim_extended},
    {s_prim_gluestretch, cmd_last_item, 21, prim_extended},
    {s_prim_glueshrink, cmd_last_item, 22, prim_extended},
    {s_prim_mathgluetoglue, cmd_last_item, 23, prim_extended},
    {s_prim_gluetomathglue, cmd_last_item, 24, prim_extended},
    {s_prim_integerexpr, cmd_last_item, 25, prim_extended},
    {s_prim_dimensionexpr, cmd_last_item, 26, prim_extended},
    {s_prim_glueexpr, cmd_last_item, 27, prim_extended},
    {s_prim_mathglueexpr, cmd_last_item, 28, prim_extended},
    {s_prim_tokens, cmd_toks_register, 0, prim_compat},
    {s_prim_outputroutinetokens, cmd_assign_toks, output_routine_loc, prim_compat},
    {s_prim_everyparagraphtokens, cmd_assign_toks, every_par_loc, prim_compat},
    {s_prim_everymathtokens, cmd_assign_toks, every_math_loc, prim_compat},
    {s_prim_everydisplaytokens, cmd_assign_toks, every_display_loc, prim_compat},
    {s_prim_everyhboxtokens, cmd_assign_toks, every_hbox_loc, prim_compat},
    {s_prim_everyvboxtokens, cmd_assign_toks, every_vbox_loc, prim_compat},
    {s_prim_everyjobtokens, cmd_assign_toks, every_job_loc, prim_compat},
    {s_prim_everycrtokens, cmd_assign_toks, every_cr_loc, prim_compat},
    {s_prim_everyeoftokens, cmd_assign_toks, every_eof_loc, prim_extended},
    {s_prim_errorhelptokens, cmd_assign_toks, err_help_loc, prim_compat},
    {s_prim_firstpasstolerance, cmd_assign_int, int_base + first_pass_tolerance, prim_compat},
    {s_prim_secondpasstolerance, cmd_assign_int, int_base + second_pass_tolerance, prim_compat},
    {s_prim_perlinepenalty, cmd_assign_int, int_base + per_line_penalty, prim_compat},
    {s_prim_hyphenbreakpenalty, cmd_assign_int, int_base + hyphen_break_penalty, prim_compat},
    {s_prim_explicithyphenbreakpenalty, cmd_assign_int, int_base + explicit_hyphen_break_penalty, prim_compat},
    {s_prim_clublinepenalty, cmd_assign_int, int_base + club_line_penalty, prim_compat},
    {s_prim_widowlinepenalty, cmd_assign_int, int_base + widow_line_penalty, prim_compat},
    {s_prim_displaywidowlinepenalty, cmd_assign_int, int_base + display_widow_line_penalty, prim_compat},
    {s_prim_hyphenatedpagebreakpenalty, cmd_assign_int, int_base + hyphenated_page_break_penalty, prim_compat},
    {s_prim_binaryopbreakpenalty, cmd_assign_int, int_base + binary_op_break_penalty, prim_compat},
    {s_prim_relationbreakpenalty, cmd_assign_int, int_base + relation_break_penalty, prim_compat},
    {s_prim_beforedisplaypenalty, cmd_assign_int, int_base + before_display_penalty, prim_compat},
    {s_prim_afterdisplaypenalty, cmd_assign_int, int_base + after_display_penalty, prim_compat},
    {s_prim_betweenlinespenalty, cmd_assign_int, int_base + between_lines_penalty, prim_compat},
    {s_prim_consecutivehyphendemerits, cmd_assign_int, int_base + consecutive_hyphen_demerits, prim_compat},
    {s_prim_lastlinehyphendemerits, cmd_assign_int, int_base + last_line_hyphen_demerits, prim_compat},
    {s_prim_incompatiblefitnessdemerits, cmd_assign_int, int_base + incompatible_fitness_demerits, prim_compat},
    {s_prim_magnification, cmd_assign_int, int_base + magnification, prim_compat},
    {s_prim_delimitercoveragefactor, cmd_assign_int, int_base + delimiter_coverage_factor, prim_compat},
    {s_prim_paragraphlooseness, cmd_assign_int, int_base + paragraph_looseness, prim_compat},
    {s_prim_timeofday, cmd_assign_int, int_base + time_of_day, prim_compat},
    {s_prim_dayofmonth, cmd_assign_int, int_base + day_of_month, prim_compat},
    {s_prim_monthofyear, cmd_assign_int, int_base + month_of_year, prim_compat},
    {s_prim_calendaryear, cmd_assign_int, int_base + calendar_year, prim_compat},
    {s_prim_boxdisplaybreadth, cmd_assign_int, int_base + box_display_breadth, prim_compat},
    {s_prim_boxdisplaydepth, cmd_assign_int, int_base + box_display_depth, prim_compat},
    {s_prim_hboxbadnesslimit, cmd_assign_int, int_base + hbox_badness_limit, prim_compat},
    {s_prim_vboxbadnesslimit, cmd_assign_int, int_base + vbox_badness_limit, prim_compat},
    {s_prim_pauseeachline, cmd_assign_int, int_base + pause_each_line, prim_compat},
    {s_prim_tracetoterminal, cmd_assign_int, int_base + trace_to_terminal, prim_compat},
    {s_prim_tracemacroexpansion, cmd_assign_int, int_base + trace_macro_expansion, prim_compat},
    {s_prim_tracestatistics, cmd_assign_int, int_base + trace_statistics, prim_compat},
    {s_prim_tracelinebreaking, cmd_assign_int, int_base + trace_line_breaking, prim_compat},
    {s_prim_tracepagebuilding, cmd_assign_int, int_base + trace_page_building, prim_compat},
    {s_prim_traceshippedboxes, cmd_assign_int, int_base + trace_shipped_boxes, prim_compat},
    {s_prim_tracemissingchars, cmd_assign_int, int_base + trace_missing_chars, prim_compat},
    {s_prim_tracecommandexecution, cmd_assign_int, int_base + trace_command_execution, prim_compat},
    {s_prim_tracegrouprestores, cmd_assign_int, int_base + trace_group_restores, prim_compat},
    {s_prim_hyphenatecapitalised, cmd_assign_int, int_base + hyphenate_capitalised, prim_compat},
    {s_prim_outputbreakpenalty, cmd_assign_int, int_base + output_break_penalty, prim_compat},
    {s_prim_deadcyclelimit, cmd_assign_int, int_base + dead_cycle_limit, prim_compat},
    {s_prim_hangingafterlines, cmd_assign_int, int_base + hanging_after_lines, prim_compat},
    {s_prim_splitinsertionpenalty, cmd_assign_int, int_base + split_insertion_penalty, prim_compat},
    {s_prim_globaldefinitionmode, cmd_assign_int, int_base + global_definition_mode, prim_compat},
    {s_prim_currentfamily, cmd_assign_int, int_base + current_family, prim_compat},
    {s_prim_escapecharacter, cmd_assign_int, int_base + escape_character, prim_compat},
    {s_prim_defaulthyphencharacter, cmd_assign_int, int_base + default_hyphen_character, prim_compat},
    {s_prim_defaultskewcharacter, cmd_assign_int, int_base + default_skew_character, prim_compat},
    {s_prim_endoflinecharacter, cmd_assign_int, int_base + end_of_line_character, prim_compat},
    {s_prim_newlinecharacter, cmd_assign_int, int_base + newline_character, prim_compat},
    {s_prim_currentlanguage, cmd_assign_int, int_base + current_language, prim_compat},
    {s_prim_minlefthyphenfragment, cmd_assign_int, int_base + min_left_hyphen_fragment, prim_compat},
    {s_prim_minrighthyphenfragment, cmd_assign_int, int_base + min_right_hyphen_fragment, prim_compat},
    {s_prim_holdinsertions, cmd_assign_int, int_base + hold_insertions, prim_compat},
    {s_prim_errorcontextlinecount, cmd_assign_int, int_base + error_context_line_count, prim_compat},
    {s_prim_substitutionmincode, cmd_assign_int, int_base + substitution_min_code, prim_name_only},
    {s_prim_substitutionmaxcode, cmd_assign_int, int_base + substitution_max_code, prim_subst},
    {s_prim_tracesubstitutiondefinitions, cmd_assign_int, int_base + trace_substitution_definitions, prim_subst},
    {s_prim_traceassignments, cmd_assign_int, int_base + trace_assignments, prim_extended},
    {s_prim_tracegroups, cmd_assign_int, int_base + trace_groups, prim_extended},
    {s_prim_traceconditionals, cmd_assign_int, int_base + trace_conditionals, prim_extended},
    {s_prim_tracepseudofiles, cmd_assign_int, int_base + trace_pseudo_files, prim_extended},
    {s_prim_tracenestingproblems, cmd_assign_int, int_base + trace_nesting_problems, prim_extended},
    {s_prim_displayprecedingdirection, cmd_assign_int, int_base + display_preceding_direction, prim_extended},
    {s_prim_finallinefit, cmd_assign_int, int_base + final_line_fit, prim_extended},
    {s_prim_keepverticaldiscards, cmd_assign_int, int_base + keep_vertical_discards, prim_extended},
    {s_prim_storehyphenationcodes, cmd_assign_int, int_base + store_hyphenation_codes, prim_extended},
    {s_prim_bidistate, cmd_assign_int, int_base + bidi_state, prim_extended},
    {s_prim_paragraphindent, cmd_assign_dimen, dimen_base + paragraph_indent, prim_compat},
    {s_prim_formulasidespace, cmd_assign_dimen, dimen_base + formula_side_space, prim_compat},
    {s_prim_minbaselineclearance, cmd_assign_dimen, dimen_base + min_baseline_clearance, prim_compat},
    {s_prim_linewidth, cmd_assign_dimen, dimen_base + line_width, prim_compat},
    {s_prim_pageheight, cmd_assign_dimen, dimen_base + page_height, prim_compat},
    {s_prim_pagemaxdepth, cmd_assign_dimen, dimen_base + page_max_depth, prim_compat},
    {s_prim_splitboxmaxdepth, cmd_assign_dimen, dimen_base + split_box_max_depth, prim_compat},
    {s_prim_vboxmaxdepth, cmd_assign_dimen, dimen_base + vbox_max_depth, prim_compat},
    {s_prim_hboxoverfulltolerance, cmd_assign_dimen, dimen_base + hbox_overfull_tolerance, prim_compat},
    {s_prim_vboxoverfulltolerance, cmd_assign_dimen, dimen_base + vbox_overfull_tolerance, prim_compat},
    {s_prim_delimitermaxshortfall, cmd_assign_dimen, dimen_base + delimiter_max_shortfall, prim_compat},
    {s_prim_emptydelimiterwidth, cmd_assign_dimen, dimen_base + empty_delimiter_width, prim_compat},
    {s_prim_scripttrailingspace, cmd_assign_dimen, dimen_base + script_trailing_space, prim_compat},
    {s_prim_displayprecedingwidth, cmd_assign_dimen, dimen_base + display_preceding_width, prim_compat},
    {s_prim_displaylinewidth, cmd_assign_dimen, dimen_base + display_line_width, prim_compat},
    {s_prim_displaylineindent, cmd_assign_dimen, dimen_base + display_line_indent, prim_compat},
    {s_prim_overfullmarkwidth, cmd_assign_dimen, dimen_base + overfull_mark_width, prim_compat},
    {s_prim_hangingindentation, cmd_assign_dimen, dimen_base + hanging_indentation, prim_compat},
    {s_prim_horizontalpageoffset, cmd_assign_dimen, dimen_base + horizontal_page_offset, prim_compat},
    {s_prim_verticalpageoffset, cmd_assign_dimen, dimen_base + vertical_page_offset, prim_compat},
    {s_prim_finalpassstretch, cmd_assign_dimen, dimen_base + final_pass_stretch, prim_compat},
    {s_prim_interlineglue, cmd_assign_glue, glue_base + interline_glue, prim_compat},
    {s_prim_baselinedistanceglue, cmd_assign_glue, glue_base + baseline_distance_glue, prim_compat},
    {s_prim_paragraphglue, cmd_assign_glue, glue_base + paragraph_glue, prim_compat},
    {s_prim_abovedisplayglue, cmd_assign_glue, glue_base + above_display_glue, prim_compat},
    {s_prim_belowdisplayglue, cmd_assign_glue, glue_base + below_display_glue, prim_compat},
    {s_prim_aboveshortdisplayglue, cmd_assign_glue, glue_base + above_short_display_glue, prim_compat},
    {s_prim_belowshortdisplayglue, cmd_assign_glue, glue_base + below_short_display_glue, prim_compat},
    {s_prim_linestartglue, cmd_assign_glue, glue_base + line_start_glue, prim_compat},
    {s_prim_lineendglue, cmd_assign_glue, glue_base + line_end_glue, prim_compat},
    {s_prim_pagetopglue, cmd_assign_glue, glue_base + page_top_glue, prim_compat},
    {s_prim_splittopglue, cmd_assign_glue, glue_base + split_top_glue, prim_compat},
    {s_prim_alignmentcolumnglue, cmd_assign_glue, glue_base + alignment_column_glue, prim_compat},
    {s_prim_interwordglue, cmd_assign_glue, glue_base + interword_glue, prim_compat},
    {s_prim_sentenceendglue, cmd_assign_glue, glue_base + sentence_end_glue, prim_compat},
    {s_prim_lastlinefillglue, cmd_assign_glue, glue_base + last_line_fill_glue, prim_compat},
    {s_prim_thinmathglue, cmd_assign_mu_glue, glue_base + thin_math_glue, prim_compat},
    {s_prim_mediummathglue, cmd_assign_mu_glue, glue_base + medium_math_glue, prim_compat},
    {s_prim_thickmathglue, cmd_assign_mu_glue, glue_base + thick_math_glue, prim_compat},
    {s_prim_fontdimension, cmd_assign_font_dimen, 0, prim_compat},
    {s_prim_hyphencharacter, cmd_assign_font_int, 0, prim_compat},
    {s_prim_skewcharacter, cmd_assign_font_int, 1, prim_compat},
    {s_prim_previousdepth, cmd_set_aux, 1, prim_compat},
    {s_prim_spacefactor, cmd_set_aux, 102, prim_compat},
    {s_prim_previouslines, cmd_set_prev_graf, 0, prim_compat},
    {s_prim_pagegoal, cmd_set_page_dimen, 0, prim_compat},
    {s_prim_pagetotal, cmd_set_page_dimen, 1, prim_compat},
    {s_prim_pagestretch, cmd_set_page_dimen, 2, prim_compat},
    {s_prim_pagefilstretch, cmd_set_page_dimen, 3, prim_compat},
    {s_prim_pagefillstretch, cmd_set_page_dimen, 4, prim_compat},
    {s_prim_pagefilllstretch, cmd_set_page_dimen, 5, prim_compat},
    {s_prim_pageshrink, cmd_set_page_dimen, 6, prim_compat},
    {s_prim_pagedepth, cmd_set_page_dimen, 7, prim_compat},
    {s_prim_deadcycles, cmd_set_page_int, 0, prim_compat},
    {s_prim_insertpenalties, cmd_set_page_int, 1, prim_compat},
    {s_prim_interactionmode, cmd_set_page_int, 2, prim_extended},
    {s_prim_unicodeinput, cmd_set_page_int, 3, prim_compat},
    {s_prim_reportmissingchars, cmd_set_page_int, 4, prim_compat},
    {s_prim_outputformat, cmd_set_page_int, set_page_output_format, prim_compat},
    {s_prim_boxwidth, cmd_set_box_dimen, 1, prim_compat},
    {s_prim_boxdepth, cmd_set_box_dimen, 2, prim_compat},
    {s_prim_boxheight, cmd_set_box_dimen, 3, prim_compat},
    {s_prim_paragraphshape, cmd_set_shape, par_shape_loc, prim_compat},
    {s_prim_interlinepenalties, cmd_set_shape, inter_line_penalties_loc, prim_extended},
    {s_prim_clubpenalties, cmd_set_shape, club_penalties_loc, prim_extended},
    {s_prim_widowpenalties, cmd_set_shape, widow_penalties_loc, prim_extended},
    {s_prim_displaywidowpenalties, cmd_set_shape, display_widow_penalties_loc, prim_extended},
    {s_prim_categorycode, cmd_def_code, cat_code_base, prim_compat},
    {s_prim_lowercasecode, cmd_def_code, lc_code_base, prim_compat},
    {s_prim_uppercasecode, cmd_def_code, uc_code_base, prim_compat},
    {s_prim_spacefactorcode, cmd_def_code, sf_code_base, prim_compat},
    {s_prim_mathcode, cmd_def_code, math_code_base, prim_compat},
    {s_prim_delimitercode, cmd_def_code, del_code_base, prim_compat},
    {s_prim_textfont, cmd_def_family, math_font_base + 0, prim_compat},
    {s_prim_scriptfont, cmd_def_family, math_font_base + 16, prim_compat},
    {s_prim_scriptscriptfont, cmd_def_family, math_font_base + 32, prim_compat},
    {s_prim_nullfont, cmd_set_font, 0, prim_compat},
    {s_prim_font, cmd_def_font, 0, prim_compat},
    {s_prim_integer, cmd_register, 0, prim_compat},
    {s_prim_dimension, cmd_register, 1, prim_compat},
    {s_prim_glue, cmd_register, 2, prim_compat},
    {s_prim_mathglue, cmd_register, 3, prim_compat},
    {s_prim_advance, cmd_advance, 0, prim_compat},
    {s_prim_multiply, cmd_multiply, 0, prim_compat},
    {s_prim_divide, cmd_divide, 0, prim_compat},
    {s_prim_long, cmd_prefix, 1, prim_compat},
    {s_prim_outer, cmd_prefix, 2, prim_compat},
    {s_prim_global, cmd_prefix, 4, prim_compat},
    {s_prim_protected, cmd_prefix, 8, prim_extended},
    {s_prim_let, cmd_let, 0, prim_compat},
    {s_prim_letnext, cmd_let, 1, prim_compat},
    {s_prim_chardef, cmd_shorthand_def, 0, prim_compat},
    {s_prim_mathchardef, cmd_shorthand_def, 1, prim_compat},
    {s_prim_integerdef, cmd_shorthand_def, 2, prim_compat},
    {s_prim_dimensiondef, cmd_shorthand_def, 3, prim_compat},
    {s_prim_gluedef, cmd_shorthand_def, 4, prim_compat},
    {s_prim_mathgluedef, cmd_shorthand_def, 5, prim_compat},
    {s_prim_tokensdef, cmd_shorthand_def, 6, prim_compat},
    {s_prim_charsubdef, cmd_shorthand_def, 7, prim_subst},
    {s_prim_read, cmd_read_to_cs, 0, prim_compat},
    {s_prim_readline, cmd_read_to_cs, 1, prim_extended},
    {s_prim_def, cmd_def, 0, prim_compat},
    {s_prim_globaldef, cmd_def, 1, prim_compat},
    {s_prim_expanddef, cmd_def, 2, prim_compat},
    {s_prim_globalexpanddef, cmd_def, 3, prim_compat},
    {s_prim_setbox, cmd_set_box, 0, prim_compat},
    {s_prim_hyphenation, cmd_hyph_data, 0, prim_compat},
    {s_prim_patterns, cmd_hyph_data, 1, prim_compat},
    {s_prim_preparedpatterns, cmd_hyph_data, 2, prim_compat},
    {s_prim_compoundlanguage, cmd_hyph_data, 3, prim_compat},
    {s_prim_batchmode, cmd_set_interaction, 0, prim_compat},
    {s_prim_nonstopmode, cmd_set_interaction, 1, prim_compat},
    {s_prim_scrollmode, cmd_set_interaction, 2, prim_compat},
    {s_prim_errorstopmode, cmd_set_interaction, 3, prim_compat},
    {s_prim_expandafter, cmd_expand_after, 0, prim_compat},
    {s_prim_unless, cmd_expand_after, 1, prim_extended},
    {s_prim_noexpand, cmd_no_expand, 0, prim_compat},
    {s_prim_input, cmd_input, 0, prim_compat},
    {s_prim_endinput, cmd_input, 1, prim_compat},
    {s_prim_inputtokens, cmd_input, 2, prim_extended},
    {s_prim_ifchar, cmd_if_test, 0, prim_compat},
    {s_prim_ifcategory, cmd_if_test, 1, prim_compat},
    {s_prim_ifnumber, cmd_if_test, 2, prim_compat},
    {s_prim_ifdimension, cmd_if_test, 3, prim_compat},
    {s_prim_ifodd, cmd_if_test, 4, prim_compat},
    {s_prim_ifvertical, cmd_if_test, 5, prim_compat},
    {s_prim_ifhorizontal, cmd_if_test, 6, prim_compat},
    {s_prim_ifmath, cmd_if_test, 7, prim_compat},
    {s_prim_ifinner, cmd_if_test, 8, prim_compat},
    {s_prim_ifvoid, cmd_if_test, 9, prim_compat},
    {s_prim_ifhbox, cmd_if_test, 10, prim_compat},
    {s_prim_ifvbox, cmd_if_test, 11, prim_compat},
    {s_prim_ifmeaning, cmd_if_test, 12, prim_compat},
    {s_prim_ifendoffile, cmd_if_test, 13, prim_compat},
    {s_prim_iftrue, cmd_if_test, 14, prim_compat},
    {s_prim_iffalse, cmd_if_test, 15, prim_compat},
    {s_prim_ifcase, cmd_if_test, 16, prim_compat},
    {s_prim_ifdefined, cmd_if_test, 17, prim_extended},
    {s_prim_ifcsdefined, cmd_if_test, 18, prim_extended},
    {s_prim_iffontchar, cmd_if_test, 19, prim_extended},
    {s_prim_fi, cmd_fi_or_else, 2, prim_compat},
    {s_prim_else, cmd_fi_or_else, 3, prim_compat},
    {s_prim_or, cmd_fi_or_else, 4, prim_compat},
    {s_prim_makecs, cmd_cs_name, 0, prim_compat},
    {s_prim_number, cmd_convert, 0, prim_compat},
    {s_prim_romannumeral, cmd_convert, 1, prim_compat},
    {s_prim_string, cmd_convert, 2, prim_compat},
    {s_prim_meaning, cmd_convert, 3, prim_compat},
    {s_prim_fontname, cmd_convert, 4, prim_compat},
    {s_prim_jobname, cmd_convert, 5, prim_compat},
    {s_prim_versiontext, cmd_convert, 6, prim_extended},
    {s_prim_imagewidth, cmd_convert, image_width_code, prim_compat},
    {s_prim_imageheight, cmd_convert, image_height_code, prim_compat},
    {s_prim_inputfilename, cmd_convert, input_file_name_code, prim_compat},
    {s_prim_the, cmd_the, 0, prim_compat},
    {s_prim_unexpanded, cmd_the, 1, prim_extended},
    {s_prim_detokenize, cmd_the, 5, prim_extended},
    {s_prim_topmark, cmd_top_bot_mark, 0, prim_compat},
    {s_prim_firstmark, cmd_top_bot_mark, 1, prim_compat},
    {s_prim_bottommark, cmd_top_bot_mark, 2, prim_compat},
    {s_prim_splitfirstmark, cmd_top_bot_mark, 3, prim_compat},
    {s_prim_splitbottommark, cmd_top_bot_mark, 4, prim_compat},
    {s_prim_topmarks, cmd_top_bot_mark, 5, prim_extended},
    {s_prim_firstmarks, cmd_top_bot_mark, 6, prim_extended},
    {s_prim_bottommarks, cmd_top_bot_mark, 7, prim_extended},
    {s_prim_splitfirstmarks, cmd_top_bot_mark, 8, prim_extended},
    {s_prim_splitbottommarks, cmd_top_bot_mark, 9, prim_extended},
};
// Derived from the array itself, so adding or removing a row needs no other edit. The division
// works only where the full array type is visible, which is why the count is computed here beside
// the definition.
const int primitive_def_count = sizeof primitive_defs / sizeof primitive_defs[0];

namespace {

// First index of each command's entries; the table is ordered by command code.
int first_of_cmd[max_command_code + 2];
// Set once by build_index and never cleared. That is enough because primitive_defs is constant, so
// an index built from it cannot go stale.
bool index_built = false;

// Fills first_of_cmd so that the rows of command c are those from first_of_cmd[c] up to, but not
// including, first_of_cmd[c + 1]. It relies on the table's ascending command order: a row placed
// after one with a higher command code would be counted in that higher command's range, and
// findprimitive would miss it under its own.
void build_index() {
  // k is deliberately not reset inside the loop. It only moves forward, so the whole build passes
  // over the table once, however many command codes there are.
  int k = 0;
  // Runs one step past the highest command code. The extra slot at max_command_code + 1 ends the
  // last command's range, so findprimitive can read first_of_cmd[c + 1] without a special case for
  // c == max_command_code.
  for (int c = 0; c <= max_command_code + 1; ++c) {
    while (k < primitive_def_count && primitive_defs[k].cmd < c) ++k;
    // Here k is the first row whose command is c or higher. For example, the two cmd_car_ret rows
    // have indices 2 and 3, so the slot for cmd_car_ret gets 2 and the slot after it gets 4. A
    // command with no rows gets the same start as its successor, which makes its range empty.
    first_of_cmd[c] = k;
  }
  // Set last, after every slot is filled, so the flag is true only for a complete index.
  index_built = true;
}

// The frozen copy made right after the primitive with command c and modifier o is entered.
int frozen_copy_of(int c, int o) {
  // A result of 0 means that no copy is wanted, and enter_set tests it as a condition, so a frozen
  // location has to be nonzero. Commands with several rows check the modifier, because otherwise
  // each further row would overwrite the copy made for the one before.
  switch (c) {
    // Two rows share this command. Without the test on cr_code, the s_prim_rowendonce row, entered
    // right after s_prim_rowend, would replace the frozen copy with its own meaning.
    case cmd_car_ret: return o == cr_code ? frozen_cr_cs : 0;
    // The table has a single row for this command, so the modifier need not be looked at. A second
    // row would need a test like the one for cmd_car_ret.
    case cmd_end_group: return frozen_end_group_cs;
    // The rows here carry 30, 31 and 1, and 31 is also right_noad in nodes.h. The test matters
    // even after initprim is done: the row with modifier 1 is in prim_extended, so without it
    // init_extended_primitives would later overwrite the frozen right delimiter with the middle
    // one.
    case cmd_left_right: return o == 31 ? frozen_right_cs : 0;  // the right delimiter
    // Three rows share this command, with modifiers 2, 3 and 4, and only the one equal to fi_code
    // is copied. Without the test the last one entered, s_prim_or, would end up in frozen_fi_cs.
    case cmd_fi_or_else: return o == fi_code ? frozen_fi_cs : 0;
    // Only one row has this command, so its copy cannot be overwritten by another row.
    case cmd_relax: return frozen_relax_cs;
    // The table's only row for this command is s_prim_nullfont with modifier 0, so here too the
    // command alone identifies the primitive.
    case cmd_set_font: return frozen_null_font_cs;
    // Nearly all rows end here and get no frozen copy.
    default: return 0;
  }
}

// Enters every primitive of set s, with the bookkeeping of the remembered locations.
void enter_set(prim_set s) {
  // Walks the whole table for each set, because rows of different sets are interleaved to keep the
  // command order. The command index is not used here, so entering primitives does not depend on
  // build_index having run.
  for (int k = 0; k < primitive_def_count; ++k) {
    const prim_def& d = primitive_defs[k];
    // Only rows of exactly the requested set pass. No call in this file asks for prim_name_only,
    // so the s_prim_substitutionmincode row is never entered, yet findprimitive can still find it,
    // since that search ignores the set.
    if (d.set != s) continue;
    // Must come first in the loop body's work: the location it returns is what the remembered
    // variables store and what the frozen copy below is read from. A few rows give a character
    // literal such as '/' or '-' as the name instead of an s_prim_ constant, and they take this
    // same path.
    const int loc = primitive(d.name, d.cmd, d.chr);
    // The row is written in the table with cmd_active_char, while this test uses cmd_par_end, so
    // the match depends on the two constants having the same value. If they are ever given
    // different values, parloc and partoken would stay 0.
    if (d.cmd == cmd_par_end && d.chr == par_end_code) {
      parloc = loc;
      // Uses the parloc just assigned, so these two lines cannot be swapped.
      partoken = cs_token_flag + parloc;
    }
    // This row is recognised by its name constant, not by command and modifier, so renumbering the
    // modifiers of cmd_extension does not affect it.
    if (d.name == s_prim_write) writeloc = loc;
    // The declaration inside the condition keeps f limited to this block, and the block is skipped
    // when frozen_copy_of returns 0.
    if (const int f = frozen_copy_of(d.cmd, d.chr)) {
      // The frozen location gets the same name as the primitive, so both print alike even though
      // they are separate entries.
      text(f) = d.name;
      // Copies the whole table entry by value after primitive() has produced it. From then on the
      // two are independent: assigning a new meaning to loc leaves the entry at f as it was.
      eqtb[f] = eqtb[loc];
    }
  }
}

}  // namespace

// Returns an index into primitive_defs, not a location in eqtb, or -1 if no row matches, so the
// result must be checked before it is used as an index. The modifier must be the full value stored
// in the table: for a parameter that is, say, int_base + magnification, not magnification alone. A
// match does not prove that the primitive was entered, because the row's set is not considered.
int findprimitive(int c, int o) {
  // Keeps both reads of first_of_cmd within its max_command_code + 2 slots. The largest accepted c
  // reads slots max_command_code and max_command_code + 1, the last one there is.
  if (c < 0 || c > max_command_code) return -1;
  // The index is built on the first valid lookup, so callers have no setup call to make and a run
  // that never looks up a primitive never pays for it.
  if (!index_built) build_index();
  // Scans only the rows of command c and returns the first with modifier o. For cmd_left_right and
  // 31 it compares 30, then 31, and returns the row of s_prim_right. The command is needed as well
  // as the modifier, since modifiers repeat between commands: lc_code_base appears under both
  // cmd_case_shift and cmd_def_code.
  for (int k = first_of_cmd[c]; k < first_of_cmd[c + 1]; ++k)
    if (primitive_defs[k].chr == o) return k;
  // Reached when the command has no rows at all, which leaves the loop nothing to visit, and when
  // none of its rows carries o.
  return -1;
}

// Enters the base primitives, optionally the substitution ones, and then the two end-template
// entries, which are filled in by hand. memtop must already have its final value, because the
// shared empty token list is located from it. The prim_extended rows are left to
// init_extended_primitives.
void initprim() {
  // Stays false while names are being entered; the matching assignment is the last statement of
  // this function.
  nonewcontrolsequence = false;
  // This one call sets parloc, partoken and writeloc and makes all the frozen copies, since every
  // row that triggers that bookkeeping is in prim_compat.
  enter_set(prim_compat);
  // When subrylp is false, the three prim_subst rows are skipped and subrylenabledp keeps its
  // value. findprimitive still finds those rows in either case.
  if (subrylp) {
    enter_set(prim_subst);
    // Assigned only after the set has been entered, so a true value means the rows of prim_subst
    // are in place.
    subrylenabledp = true;
  }
  // The end-template pair shares one name and the fixed empty token list of mem.
  const pointer empty_token_list = memtop - 11;
  // Neither entry of this pair has a row in primitive_defs, so enter_set cannot create them and
  // each field is written directly: name, level, command and equivalent.
  text(frozen_end_template_cs) = s_end_template_text;
  eq_level(frozen_end_template_cs) = 1;
  // The command code and the location are all that tells this entry from the one below; name,
  // level and equivalent are the same. Code that has to distinguish the two must therefore not
  // compare names or token lists.
  eq_type(frozen_end_template_cs) = cmd_end_template;
  // Both entries store the same pointer, and no reference is added for either with add_token_ref.
  // The list is a fixed one in mem that the two share, so it should not be treated as owned by one
  // of them.
  equiv(frozen_end_template_cs) = empty_token_list;
  text(frozen_endv_cs) = s_end_template_text;
  eq_level(frozen_endv_cs) = 1;
  // The second half of the pair differs from the first here. Swapping the two command codes would
  // leave names and token lists looking right while exchanging the behaviour of the entries.
  eq_type(frozen_endv_cs) = cmd_endv;
  equiv(frozen_endv_cs) = empty_token_list;
  // Set to true unconditionally, whatever the flag was on entry, unlike init_extended_primitives,
  // which puts the earlier value back.
  nonewcontrolsequence = true;
}

// Adds the prim_extended rows as a separate step, so a run can do without them. It may follow
// initprim, which leaves nonewcontrolsequence true, because the flag is lowered here for the
// duration of the call.
void init_extended_primitives() {
  // Saved so that the function has no lasting effect on the flag, whether it is called during
  // initialisation or after it.
  const bool saved = nonewcontrolsequence;
  nonewcontrolsequence = false;
  // No prim_extended row triggers a frozen copy or changes parloc, partoken or writeloc, so what
  // initprim recorded stays valid. A new extended row for a command listed in frozen_copy_of would
  // need checking against this.
  enter_set(prim_extended);
  // Puts back the caller's value instead of forcing true, so a caller that had the flag false can
  // go on entering names afterwards.
  nonewcontrolsequence = saved;
}

}  // namespace xryl
