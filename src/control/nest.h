// The semantic nest: one record per list under construction, the modes, and pushing and
// popping a list. Relies on the one-word allocator (memory/mem.h) and the capacity
// overflow of the error routines; the current line number comes from the input stack.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// Modes. The magnitudes are spaced by the 101 command codes the chief loop sees, so that
// abs(mode) + cmd is a unique index 1 .. 303 for every (mode, command) pair. A negative
// mode is the inner form: internal vertical, restricted horizontal, in-line math.
constexpr int vertical_mode = 1;
constexpr int horizontal_mode = vertical_mode + 101;  // 102
constexpr int math_mode = horizontal_mode + 101;      // 203
constexpr int no_mode = 0;  // while the tokens of a write are expanded

constexpr scaled depth_ignored = -65536000;  // prev_depth that suppresses interline glue

// One list being built. Field order is fixed: the list displays and the grouping code read
// the enclosing records in place.
struct liststaterecord {
  int16_t mode;       // the mode of this list
  pointer head;       // one-word dummy node whose link is the first node
  pointer tail;       // the last node; equals head when the list is empty
  pointer ext_aux;    // extended-mode auxiliary (direction stack, left delimiter), else null
  int32_t prev_graf;  // lines of the paragraph already broken
  int32_t mode_line;  // input line when begun; negated for an output routine's list
  memory_word aux;    // prev_depth, space_factor + par_language, or pending_fraction
};

extern liststaterecord* nest;   // nestsize + 1 records; nest[0 .. nestptr-1] enclose curlist
extern int nestptr;             // records saved in nest; 0 when only the main list exists
extern int maxneststack;        // highest nestptr so far (statistics)
extern liststaterecord curlist; // the innermost list, kept outside the array
extern int shownmode;           // the mode last announced by command tracing

// Fields of the innermost list.
inline int16_t& mode() { return curlist.mode; }
inline pointer& head() { return curlist.head; }
inline pointer& tail() { return curlist.tail; }
inline pointer& ext_aux() { return curlist.ext_aux; }
inline int32_t& prev_graf() { return curlist.prev_graf; }
inline int32_t& mode_line() { return curlist.mode_line; }
inline memory_word& aux() { return curlist.aux; }
inline scaled& prev_depth() { return curlist.aux.hh.rh; }        // vertical modes
inline halfword& space_factor() { return curlist.aux.hh.lh; }    // horizontal modes
inline halfword& par_language() { return curlist.aux.hh.rh; }    // horizontal modes
inline pointer& pending_fraction() { return curlist.aux.hh.rh; } // math modes

// Appends node p to the innermost list.
inline void tail_append(pointer p) {
  link(curlist.tail) = p;
  curlist.tail = p;
}

// Allocates nest for nestsize (start-up; keeps an array of the same size).
void allocnest();
// The starting state: only the main vertical list, on the contribution list, empty.
void initnest();
// Saves curlist and starts an empty list with a fresh head; mode and aux are left for the
// caller to set. Fatal overflow when nestsize lists are already open.
void pushnest();
// Frees the head of the innermost list and returns to the enclosing one. The caller has
// already taken the nodes out, or means to drop them.
void popnest();

}  // namespace xryl
