// The save stack: group boundaries, saved equivalents, after-group tokens, the sparse
// restore entries and the small integers group openers leave for their closers.
// Relies on the equivalents table (memory/eqtb.h) and the sparse arrays (memory/sparse.h).
#pragma once
#include "memory/eqtb.h"
#include "memory/word.h"

namespace xryl {

// Group codes: the innermost group's kind, kept in curgroup and in each boundary.
constexpr int bottom_level = 0;         // outside every group
constexpr int simple_group = 1;         // a begin-group character
constexpr int hbox_group = 2;           // an hbox in horizontal or math mode
constexpr int adjusted_hbox_group = 3;  // an hbox in vertical mode
constexpr int vbox_group = 4;
constexpr int vtop_group = 5;
constexpr int align_group = 6;          // an alignment and each of its entries
constexpr int no_align_group = 7;
constexpr int output_group = 8;
constexpr int math_group = 9;           // a math sub-formula in braces
constexpr int disc_group = 10;
constexpr int insert_group = 11;        // an insertion or vertical adjustment
constexpr int vcenter_group = 12;
constexpr int math_choice_group = 13;
constexpr int semi_simple_group = 14;   // the begin-group primitive
constexpr int math_shift_group = 15;    // a formula
constexpr int math_left_group = 16;     // a left-delimited sub-formula

// Kinds of save entries (save_type).
constexpr int restore_old_value = 0;  // the saved equivalent word lies just below
constexpr int restore_zero = 1;       // the location was undefined
constexpr int insert_token = 2;       // save_index is a token for after the group
constexpr int level_boundary = 3;     // save_level: enclosing group; save_index: its boundary
constexpr int restore_sa = 4;         // save_level: salevel; save_index: sachain to return to

constexpr int level_zero = 0;  // the level of an undefined equivalent
constexpr int level_one = 1;   // the level of a global or starting value
constexpr int max_quarterword_level = 255;  // curlevel never passes this

extern memory_word* savestack;  // entries 0 .. savesize
extern int saveptr;             // first unused entry
extern int maxsavestack;        // highest saveptr seen (statistics)
extern int curlevel;            // grouping depth: 1 at the outermost level
extern int curgroup;            // code of the innermost group
extern int curboundary;         // index of the innermost boundary entry
extern bool opengrouplines;     // record where groups open outside extended mode too

inline quarterword& save_type(int k) { return savestack[k].qq.type; }
inline quarterword& save_level(int k) { return savestack[k].qq.subtype; }
inline halfword& save_index(int k) { return savestack[k].hh.rh; }
// The integer word k places from saveptr (k is usually negative: values a group opener
// pushed just before newsavelevel, read back after the group is closed).
inline int32_t& saved(int k) { return savestack[saveptr + k].hh.rh; }

void init_savestack();  // empty stack, level 1, bottom-level group
void saveroomcheck();   // the room check every push makes; fatal overflow when full
void newsavelevel(int c);
void eqsave(int p, int l);
void eqdestroy(memory_word w);
void eqdefine(int p, int t, halfword e);
void eqworddefine(int p, int32_t w);
void geqdefine(int p, int t, halfword e);
void geqworddefine(int p, int32_t w);
void saveforafter(halfword t);
void unsave();
void restoretrace(int p, str_number s);
void printgroup(bool e);
void grouptrace(bool e);
void groupwarning();
// Whether each boundary has the line (and file) where its group opened just below it.
bool grouplinesrecorded();
// Lists the open groups, innermost first, each with the file and line where it opened.
void listopengroups();
// One step of a walk over the open groups: from the boundary at saveptr to the enclosing
// group's, as if the group had ended (curlevel and curgroup follow).
void stepoutward();

}  // namespace xryl
