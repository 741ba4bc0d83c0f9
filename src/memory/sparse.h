// The sparse register arrays of the extended mode: registers 256 .. 32767 of the six
// register kinds and the mark classes, each kind a four-level tree of index nodes in mem.
// Relies on the allocators and node reference counts, and on the save stack for restores.
#pragma once
#include "memory/word.h"

namespace xryl {

// Kinds: one tree each; an element's kind is its sparse_key div 16.
constexpr int kind_int = 0;
constexpr int kind_dimen = 1;
constexpr int kind_glue = 2;
constexpr int kind_mu_glue = 3;
constexpr int kind_box = 4;
constexpr int kind_toks = 5;
constexpr int kind_mark_class = 6;

// Key ranges that tell the kinds apart.
constexpr int key_glue_min = 32;    // keys below: integer and dimension elements
constexpr int key_box_min = 64;     // keys below (from 32): the glue kinds
constexpr int key_toks_min = 80;    // keys below (from 64): boxes
constexpr int key_mark_min = 96;    // keys below (from 80): token lists
constexpr int saved_zero_key = 96;  // a save record of an integer or dimension 0

// Node sizes.
constexpr int index_node_size = 9;
constexpr int word_node_size = 3;        // integer and dimension elements and records
constexpr int pointer_node_size = 2;     // the other register elements and records
constexpr int mark_class_node_size = 4;

extern pointer saroot[7];   // root index node of each kind's tree, null when empty
extern pointer curptr;      // result of the last findsaelement, null when not found
extern memory_word sanull;  // both halves null: an empty slot or mark pair
extern pointer sachain;     // save records of the innermost group that saved one
extern int salevel;         // the group level sachain belongs to; 0 at the start
extern int maxregnum;       // largest register number: 255, or 32767 in extended mode
extern str_number maxreghelpline;  // help line of the register-number error

// Word 0 of every tree node.
inline quarterword& sparse_key(pointer p) { return type(p); }
inline quarterword& used_slots(pointer p) { return subtype(p); }  // index nodes
inline quarterword& def_level(pointer p) { return subtype(p); }   // elements, records
inline halfword& parent(pointer p) { return link(p); }
// Slot i (0 .. 15) of an index node.
inline halfword& sa_slot(pointer q, int i) {
  return (i & 1) ? link(q + 1 + i / 2) : info(q + 1 + i / 2);
}
// Register elements.
inline halfword& ref_count(pointer p) { return info(p + 1); }
inline halfword& reg_number(pointer p) { return link(p + 1); }  // kinds 0 and 1
inline int32_t& int_value(pointer p) { return intval(p + 2); }  // kinds 0 and 1
inline halfword& value_ptr(pointer p) { return link(p + 1); }   // kinds 2 .. 5
inline void add_sa_ref(pointer p) { ++ref_count(p); }
// Mark t (0 top, 1 first, 2 bottom, 3 split first, 4 split bottom) of a mark class.
inline halfword& sa_mark(pointer q, int t) {
  return (t & 1) ? link(q + 1 + t / 2) : info(q + 1 + t / 2);
}
// Save records: word 0 like an element's (key, saved level, link to the next record).
inline halfword& saved_element(pointer q) { return info(q + 1); }
inline halfword& saved_ptr(pointer q) { return link(q + 1); }   // keys 32 and above
inline int32_t& saved_int(pointer q) { return intval(q + 2); }  // keys below 32

void init_sparse_ini();       // empty trees, compatibility register limit
void init_sparse();           // the part of the start both variants share
void set_register_limit(bool extended);  // maxregnum and its help line for the mode
// The register-number error: n outside 0 .. maxregnum is reported and replaced by 0.
int checkregisternum(int n);

void findsaelement(int t, int n, bool create);
void newindex(int i, pointer q);
void deletesaref(pointer q);
void showsa(pointer p, str_number s);
void sasave(pointer p);
void sadestroy(pointer p);
void sadef(pointer p, pointer e);
void sawdef(pointer p, int32_t w);
void gsadef(pointer p, pointer e);
void gsawdef(pointer p, int32_t w);
void sarestore();

}  // namespace xryl
