// TEMPORARY seam: what the save stack and the sparse arrays use from pieces that other
// subsystems own (allocators, nodes, command codes, displays, input stack, semantic nest,
// the mode flag). Delete this file and seam_savestack.cpp once those headers are merged;
// savestack.cpp and sparse.cpp then include the real headers instead.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// ---- memory (memory/mem.h) ----
extern int varused;  // words in use in the variable-size area
extern int dynused;  // words in use in the one-word area
void init_memory_ini();  // the fixed glue specifications and an empty allocator
pointer getnode(int s);
void freenode(pointer p, int s);
pointer getavail();
void flushlist(pointer p);

// ---- nodes (memory/nodes.h) ----
inline void add_glue_ref(pointer p) { ++glue_ref_count(p); }
inline void add_token_ref(pointer p) { ++token_ref_count(p); }
void deleteglueref(pointer p);
void deletetokenref(pointer p);
void flushnodelist(pointer p);
constexpr int left_noad = 30;

// ---- command codes (memory/commands.h) ----
constexpr int cmd_car_ret = 5;
constexpr int cmd_make_box = 20;
constexpr int cmd_hmove = 21;
constexpr int cmd_vmove = 22;
constexpr int cmd_leader_ship = 31;
constexpr int cmd_halign = 32;
constexpr int cmd_valign = 33;
constexpr int cmd_no_align = 34;
constexpr int cmd_insert = 37;
constexpr int cmd_vadjust = 38;
constexpr int cmd_discretionary = 47;
constexpr int cmd_eq_no = 48;
constexpr int cmd_left_right = 49;
constexpr int cmd_math_choice = 54;
constexpr int cmd_vcenter = 56;
constexpr int cmd_begin_group = 61;
constexpr int cmd_toks_register = 71;
constexpr int cmd_assign_toks = 72;
constexpr int cmd_register = 89;
constexpr int cmd_prefix = 93;
constexpr int cmd_set_box = 98;
constexpr int cmd_call = 111;
constexpr int cmd_long_call = 112;
constexpr int cmd_long_outer_call = 114;
constexpr int cmd_glue_ref = 117;
constexpr int cmd_shape_ref = 118;
constexpr int cmd_box_ref = 119;

// ---- displays (memory/cmdchr.h, strings/display.h) ----
void printcmdchr(int cmd, int chr);
void showeqtb(int n);
void printspec(pointer p, str_number s);
void shownodelist(pointer p);
void showtokenlist(pointer p, pointer q, int l);
extern int depththreshold;
extern int breadthmax;

// ---- input stack (input/inputstack.h, input/tokenizer.h) ----
constexpr int st_token_list = 0;
struct instaterecord {
  quarterword statefield, indexfield;
  halfword startfield, locfield, limitfield, namefield;
};
extern instaterecord curinput;
extern instaterecord* inputstack;
extern int inputptr;
extern int inopen;
extern int line;
extern int* grpstack;
extern int alignstate;
extern halfword curtok;
inline halfword& loc() { return curinput.locfield; }
inline halfword& start() { return curinput.startfield; }
void backinput();
void showcontext();

// ---- semantic nest (control/nest.h) ----
constexpr int vertical_mode = 1;
constexpr int horizontal_mode = 102;
constexpr int math_mode = 203;
struct liststaterecord {
  int16_t modefield;
  pointer headfield, tailfield, extauxfield;
  int pgfield, mlfield;
  memory_word auxfield;
};
extern liststaterecord* nest;
extern int nestptr;
extern liststaterecord curlist;

// ---- run sequence (frame/run.h) ----
extern int Xrylmode;  // 1 in extended mode

}  // namespace xryl
