// List nodes: every node kind's type code, size and fields, the constructors with their
// defaults, the reference-counted glue specifications and token lists, and the
// whole-list release and copy. Relies on the allocators of memory/mem.h and the glue
// parameters of memory/eqtb.h.
#pragma once
#include "memory/mem.h"

namespace xryl {

// ---- Node types (word 0's type; a character node has its font there instead) ----
constexpr quarterword hlist_node = 0;
constexpr quarterword vlist_node = 1;
constexpr quarterword rule_node = 2;
constexpr quarterword ins_node = 3;
constexpr quarterword mark_node = 4;
constexpr quarterword adjust_node = 5;
constexpr quarterword ligature_node = 6;
constexpr quarterword disc_node = 7;
constexpr quarterword whatsit_node = 8;
constexpr quarterword math_node = 9;
constexpr quarterword glue_node = 10;
constexpr quarterword kern_node = 11;
constexpr quarterword penalty_node = 12;
constexpr quarterword unset_node = 13;
constexpr quarterword style_node = 14;
constexpr quarterword choice_node = 15;
constexpr quarterword ord_noad = 16;
constexpr quarterword op_noad = 17;
constexpr quarterword bin_noad = 18;
constexpr quarterword rel_noad = 19;
constexpr quarterword open_noad = 20;
constexpr quarterword close_noad = 21;
constexpr quarterword punct_noad = 22;
constexpr quarterword inner_noad = 23;
constexpr quarterword radical_noad = 24;
constexpr quarterword fraction_noad = 25;
constexpr quarterword under_noad = 26;
constexpr quarterword over_noad = 27;
constexpr quarterword accent_noad = 28;
constexpr quarterword vcenter_noad = 29;
constexpr quarterword left_noad = 30;
constexpr quarterword right_noad = 31;
constexpr quarterword last_node_type = right_noad;

// ---- Sizes in words ----
constexpr int small_node_size = 2;  // mark, adjust, ligature, disc, math, glue, kern, penalty
constexpr int box_node_size = 7;    // hlist, vlist, unset
constexpr int rule_node_size = 4;
constexpr int ins_node_size = 5;
constexpr int glue_spec_size = 4;
constexpr int style_node_size = 3;  // style and choice nodes
constexpr int noad_size = 4;        // atoms, under, over, vcenter, left, right
constexpr int radical_noad_size = 5;
constexpr int accent_noad_size = 5;
constexpr int fraction_noad_size = 6;
constexpr int open_node_size = 3;   // the extension node that opens a write stream
constexpr int write_node_size = 2;  // every other extension node but a special
constexpr int special_node_size = 3;  // a special: its text, and the file and line it came from

// ---- Shared field values ----
constexpr quarterword normal = 0;      // glue sign and order, kern and glue subtype
constexpr quarterword stretching = 1;  // glue sign
constexpr quarterword shrinking = 2;
constexpr quarterword fil = 1;  // infinite glue orders
constexpr quarterword fill = 2;
constexpr quarterword filll = 3;
constexpr scaled null_flag = -010000000000;  // -2^30: a running rule dimension
inline bool is_running(scaled d) { return d == null_flag; }

// ---- Character nodes (one word, in the upper area) ----
inline bool is_char_node(pointer p) { return p >= himemmin; }
inline quarterword& font(pointer p) { return type(p); }
inline quarterword& character(pointer p) { return subtype(p); }

// ---- Boxes (hlist, vlist) and unset nodes ----
constexpr int width_offset = 1;
constexpr int depth_offset = 2;
constexpr int height_offset = 3;
constexpr int list_offset = 5;
constexpr int glue_offset = 6;
inline scaled& width(pointer p) { return intval(p + width_offset); }
inline scaled& depth(pointer p) { return intval(p + depth_offset); }
inline scaled& height(pointer p) { return intval(p + height_offset); }
inline scaled& shift_amount(pointer p) { return intval(p + 4); }
inline halfword& list_ptr(pointer p) { return link(p + list_offset); }
inline quarterword& glue_sign(pointer p) { return type(p + list_offset); }
inline quarterword& glue_order(pointer p) { return subtype(p + list_offset); }
inline double& glue_set(pointer p) { return glueratio(p + glue_offset); }
// An unset node keeps its column's totals where a box keeps its shift and glue setting;
// its shrink order is in glue_sign's place, its stretch order in glue_order's.
inline quarterword& span_count(pointer p) { return subtype(p); }
inline scaled& glue_stretch(pointer p) { return intval(p + glue_offset); }
inline scaled& glue_shrink(pointer p) { return shift_amount(p); }

// ---- Insertions ----
inline int32_t& float_cost(pointer p) { return intval(p + 1); }
inline halfword& ins_ptr(pointer p) { return info(p + 4); }
inline halfword& split_top_ptr(pointer p) { return link(p + 4); }

// ---- Marks and adjustments ----
inline halfword& mark_ptr(pointer p) { return link(p + 1); }
inline halfword& mark_class(pointer p) { return info(p + 1); }
inline halfword& adjust_ptr(pointer p) { return intval(p + 1); }

// ---- Ligatures: word 1 looks like the character node of the ligature character ----
inline pointer lig_char(pointer p) { return p + 1; }
inline halfword& lig_ptr(pointer p) { return link(lig_char(p)); }

// ---- Discretionaries ----
inline quarterword& replace_count(pointer p) { return subtype(p); }
inline halfword& pre_break(pointer p) { return info(p + 1); }
inline halfword& post_break(pointer p) { return link(p + 1); }

// ---- Math boundaries ----
constexpr quarterword math_before = 0;
constexpr quarterword math_after = 1;

// ---- Glue and kerns ----
constexpr quarterword cond_math_glue = 98;
constexpr quarterword mu_glue = 99;  // also the math kern's subtype
constexpr quarterword a_leaders = 100;
constexpr quarterword c_leaders = 101;
constexpr quarterword x_leaders = 102;
constexpr quarterword explicit_kern = 1;
constexpr quarterword acc_kern = 2;
inline halfword& glue_ptr(pointer p) { return info(p + 1); }
inline halfword& leader_ptr(pointer p) { return link(p + 1); }

// ---- Penalties ----
inline int32_t& penalty(pointer p) { return intval(p + 1); }
constexpr int32_t inf_penalty = 10000;     // this or more forbids a break
constexpr int32_t eject_penalty = -10000;  // this or less forces one

// ---- Glue specifications (count in glue_ref_count, word.h) ----
inline quarterword& stretch_order(pointer p) { return type(p); }
inline quarterword& shrink_order(pointer p) { return subtype(p); }
inline scaled& stretch(pointer p) { return intval(p + 2); }
inline scaled& shrink(pointer p) { return intval(p + 3); }

// ---- Extension nodes (whatsits) ----
constexpr quarterword open_node = 0;
constexpr quarterword write_node = 1;
constexpr quarterword close_node = 2;
constexpr quarterword special_node = 3;
constexpr quarterword language_node = 4;
inline halfword& write_stream(pointer p) { return info(p + 1); }
inline halfword& write_tokens(pointer p) { return link(p + 1); }
// A special keeps its line in write_stream and the name of its input file here (0 for the
// terminal), so that messages about it at ship-out can say where it was written.
inline halfword& special_file(pointer p) { return info(p + 2); }
inline halfword& open_name(pointer p) { return link(p + 1); }
inline halfword& open_area(pointer p) { return info(p + 2); }
inline halfword& open_ext(pointer p) { return link(p + 2); }
inline halfword& what_lang(pointer p) { return link(p + 1); }
inline quarterword& what_lhm(pointer p) { return type(p + 1); }
inline quarterword& what_rhm(pointer p) { return subtype(p + 1); }

// ---- Style and choice nodes ----
inline halfword& display_mlist(pointer p) { return info(p + 1); }
inline halfword& text_mlist(pointer p) { return link(p + 1); }
inline halfword& script_mlist(pointer p) { return info(p + 2); }
inline halfword& script_script_mlist(pointer p) { return link(p + 2); }

// ---- Noads: math fields and delimiters ----
constexpr halfword field_empty = 0;
constexpr halfword field_char = 1;
constexpr halfword field_box = 2;
constexpr halfword field_list = 3;
constexpr halfword field_text_char = 4;
constexpr quarterword op_limits = 1;     // op_noad subtypes beside normal
constexpr quarterword op_no_limits = 2;
constexpr quarterword right_middle = 1;  // right_noad subtype of a middle delimiter
constexpr scaled default_code = 010000000000;  // 2^30: the fraction's default rule thickness
inline pointer nucleus(pointer p) { return p + 1; }
inline pointer supscr(pointer p) { return p + 2; }
inline pointer subscr(pointer p) { return p + 3; }
inline halfword& math_type(pointer p) { return link(p); }
inline quarterword& fam(pointer p) { return font(p); }
inline pointer left_delimiter(pointer p) { return p + 4; }
inline pointer right_delimiter(pointer p) { return p + 5; }
inline pointer delimiter(pointer p) { return nucleus(p); }  // of left and right noads
inline pointer accent_chr(pointer p) { return p + 4; }
inline pointer numerator(pointer p) { return supscr(p); }
inline pointer denominator(pointer p) { return subscr(p); }
inline scaled& thickness(pointer p) { return width(p); }
inline scaled& new_hlist(pointer p) { return intval(nucleus(p)); }  // after layout
inline uint8_t& small_fam(pointer p) { return mem[p].qqqq.b0; }
inline uint8_t& small_char(pointer p) { return mem[p].qqqq.b1; }
inline uint8_t& large_fam(pointer p) { return mem[p].qqqq.b2; }
inline uint8_t& large_char(pointer p) { return mem[p].qqqq.b3; }

// ---- Reference counts ----
inline void add_glue_ref(pointer p) { ++glue_ref_count(p); }
inline void add_token_ref(pointer p) { ++token_ref_count(p); }
// Drops one reference to the glue specification p, freeing it with the last one.
void deleteglueref(pointer p);
// Drops one reference to the token list p, returning it to the free list with the last.
void deletetokenref(pointer p);

// ---- Constructors: each node's link is null ----
pointer newnullbox();                  // empty hlist, every dimension 0, glue set 0.0
pointer newrule();                     // rule with running width, depth and height
pointer newligature(quarterword f, quarterword c, pointer q);  // font, character, components
pointer newligitem(quarterword c);     // a ligature-stack entry: subtype c, lig_ptr null
pointer newdisc();                     // empty discretionary, replace count 0
pointer newmath(scaled w, quarterword s);  // math boundary of subtype s and width w
pointer newspec(pointer p);            // a copy of the specification p with one owner
pointer newparamglue(int n);           // glue sharing glue parameter n's specification
pointer newglue(pointer q);            // glue sharing the specification q
pointer newskipparam(int n);           // glue with a private copy of parameter n (in tempptr)
pointer newkern(scaled w);             // normal kern of width w
pointer newpenalty(int32_t m);         // penalty m

// ---- Whole lists ----
// Frees every node of the list p and everything the nodes own (sub-lists, one reference
// of each shared glue specification and token list). Iterative: any nesting depth.
void flushnodelist(pointer p);
// A copy of the list p (no math nodes of type above unset_node); shared glue and token
// lists gain a reference. Iterative: any nesting depth.
pointer copynodelist(pointer p);

}  // namespace xryl
