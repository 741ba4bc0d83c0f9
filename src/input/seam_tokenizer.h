// TEMPORARY: what the input stack and the tokenizer use from pieces that have not landed
// yet (memory, tables, save stack, conditionals, expansion, scanners, displays, files,
// alignment, terminal). Each block names its owner; when that piece is merged, delete the
// block here and its definitions in seam_tokenizer.cpp, and include the real header instead.
#pragma once
#include <cstdio>
#include "frame/sizes.h"
#include "memory/word.h"

namespace xryl {

// ---- memory (mem.h, nodes.h) ----
pointer getavail();              // a one-word node with link null
void flushlist(pointer p);       // returns a chain of one-word nodes
pointer getnode(int s);          // a variable-size node of s words
void freenode(pointer p, int s);
void add_token_ref(pointer p);   // one more reference to a shared token list
void deletetokenref(pointer p);  // one reference fewer; frees the list after the last
inline pointer scratch_list_head() { return memtop - 3; }
inline pointer hold_list_head() { return memtop - 4; }
inline pointer omit_template_list() { return memtop - 10; }
void seam_tokenizer_reset();     // test set-up of the stand-in allocator

// ---- tables (commands.h, hash.h, cmdchr.h) ----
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
constexpr int cmd_mark = 18;
constexpr int cmd_omit = 63;
constexpr int cmd_assign_toks = 72;
constexpr int cmd_undefined_cs = 101;
constexpr int cmd_input = 104;
constexpr int cmd_if_test = 105;
constexpr int cmd_fi_or_else = 106;
constexpr int cmd_call = 111;
constexpr int cmd_long_call = 112;
constexpr int cmd_outer_call = 113;
constexpr int cmd_long_outer_call = 114;
constexpr int cmd_end_template = 115;
constexpr int cmd_dont_expand = 116;
extern bool nonewcontrolsequence;  // true: unknown names give undefined_control_sequence
extern int parloc;                 // the paragraph-end primitive's location
extern halfword partoken;          // 4095 + parloc
int idlookup(int j, int l);        // location of the name buffer[j .. j+l-1]
void printcmdchr(int cmd, halfword chr);

// ---- save stack (savestack.h) ----
extern int saveptr, curlevel, curgroup, curboundary;
extern memory_word* savestack;
inline quarterword& save_level(int p) { return savestack[p].qq.subtype; }
inline halfword& save_index(int p) { return savestack[p].hh.rh; }
void printgroup(bool e);

// ---- conditionals ----
constexpr int fi_code = 2;
constexpr int else_code = 3;
extern pointer condptr;  // innermost open conditional's record, or null
extern int iflimit, curif, ifline, skipline;
inline int& if_line_field(pointer p) { return intval(p + 1); }

// ---- expansion and scanners ----
extern int longstate;
void scangeneraltext();  // balanced text, left after scratch_list_head

// ---- displays ----
void showtokenlist(pointer p, pointer q, int l);
void tokenshow(pointer p);

// ---- file names, transcript, host files, terminal, line input ----
void openlogfile();
void aclose(std::FILE* f);
extern std::FILE* termin;  // terminal input: standard input unless replaced
void terminput();

// ---- alignment ----
extern pointer curalign;  // current column record, null outside alignments
inline halfword& extra_info(pointer p) { return info(p + 5); }
inline int& v_part(pointer p) { return intval(p + 2); }

}  // namespace xryl
