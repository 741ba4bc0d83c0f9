// TEMPORARY: what expansion and the conditionals use from pieces that have not landed in
// main yet. Each block names its owner; when that piece is merged, delete the block here
// (and its stand-in in seam_expand.cpp) and include the owner's header instead.
#pragma once
#include "frame/sizes.h"
#include "memory/word.h"
#include "strings/error_seams.h"  // curinput, inputstack, inputptr, baseptr, line, curtok, ...

namespace xryl {

// ---- memory (memory/mem.h, memory/nodes.h) ----
pointer getavail();
void freeavail(pointer p);
void flushlist(pointer p);
pointer getnode(int32_t s);
void freenode(pointer p, int32_t s);
inline pointer scratch_list_head() { return memtop - 3; }
inline pointer backup_list_head() { return memtop - 13; }

// ---- tables (memory/commands.h, memory/hash.h, memory/primitives.h, memory/cmdchr.h) ----
constexpr int cmd_relax = 0;
constexpr int cmd_left_brace = 1;
constexpr int cmd_active_char = 13;
constexpr int cmd_spacer = 10;
constexpr int cmd_ignore = 9;
constexpr int cmd_endv = cmd_ignore;
constexpr int cmd_end_cs_name = 67;
constexpr int max_command = 100;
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
constexpr int cmd_call = 111;
constexpr int cmd_long_call = 112;
constexpr int cmd_outer_call = 113;
constexpr int cmd_long_outer_call = 114;
constexpr int cmd_end_template = 115;
constexpr int cmd_dont_expand = 116;
constexpr int relax_code = 256;
constexpr int no_expand_flag = 257;
constexpr int marks_code = 5;
constexpr int end_input_code = 1, pseudo_input_code = 2;
constexpr int if_char_code = 0, if_cat_code = 1, if_int_code = 2, if_dim_code = 3,
              if_odd_code = 4, if_vmode_code = 5, if_hmode_code = 6, if_mmode_code = 7,
              if_inner_code = 8, if_void_code = 9, if_hbox_code = 10, if_vbox_code = 11,
              ifx_code = 12, if_eof_code = 13, if_true_code = 14, if_false_code = 15,
              if_case_code = 16, if_def_code = 17, if_cs_code = 18, if_font_char_code = 19;
constexpr int negated_if_offset = 32;
constexpr int fi_code = 2, else_code = 3, or_code = 4;
constexpr int space_token = 10 * 256 + 32;
constexpr int end_match_token = 14 * 256;
constexpr int protected_token = 14 * 256 + 1;
extern bool nonewcontrolsequence;
extern int partoken;
int idlookup(int j, int l);
void printcmdchr(int c, halfword o);

// ---- save stack and sparse arrays (memory/savestack.h, memory/sparse.h) ----
void eqdefine(int p, int t, halfword e);
constexpr int kind_box = 4;
constexpr int kind_mark_class = 6;
extern pointer curptr;
void findsaelement(int t, int n, bool create);

// ---- input stack and tokenizer (input/inputstack.h, input/tokenizer.h) ----
constexpr int ss_normal = 0, ss_skipping = 1, ss_matching = 3;
constexpr int tl_inserted = 4, tl_macro = 5, tl_mark = 15;
extern int curcs;
extern pointer* paramstack;
extern int paramptr, maxparamstack, inopen;
extern pointer* ifstack;
extern int scannerstatus;
extern pointer warningindex;
extern bool forceeof;
void getnext();
void begintokenlist(pointer p, int t);
void endtokenlist();
void backinput();
void backerror();
void inserror();
void runaway();
void pseudostart();

// ---- pool strings of other groups (input stack and tokenizer; primitive names) ----
constexpr int s_overflow_buffer_size = s_empty;
constexpr int s_invalid_char_help2 = s_empty;
constexpr int s_prim_ifchar = s_empty;

// ---- scanners and token lists (Parts 4.5, 4.6) ----
extern int curval, curvallevel, radix, curorder;
void scanint();
void scandimen(bool mu, bool inf, bool shortcut);
void scanregisternum();
void scanfourbitint();
void scanfontident();
void scancharnum();
void convtoks();
void insthetoks();
extern int* readopen;  // per read stream; 2 means closed

// ---- file names (Part 5.1), fonts (Part 5.2), the semantic nest (Part 7.1) ----
extern bool nameinprogress;
void startinput();
bool seam_fontcharexists(int f, int c);  // in range and present after substitution
int seam_mode();                         // the current list's mode

// ---- displays (Part 2.4) ----
void showcurcmdchr();
void showtokenlist(pointer p, pointer q, int l);

}  // namespace xryl
