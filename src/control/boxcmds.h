// Box commands and the simple list items: glue, kerns, penalties, marks and rules, boxes
// made, copied, taken from registers or from the list, split, moved, used as leaders or
// shipped out. Relies on the scanners, packaging, the save stack and the sparse arrays.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// Box codes: what boxend does with the box just finished.
constexpr int32_t box_flag = 010000000000;               // below: a shift amount
constexpr int32_t global_box_flag = box_flag + 32768;    // below (from box_flag): local set
constexpr int32_t ship_out_flag = box_flag + 65536;      // ship the box out
constexpr int32_t leader_flag = ship_out_flag + 1;       // +0 .. +2: the three leaders

extern pointer curbox;  // the box just made; meaningful only until boxend

// Appends the glue of the current skip command (modifier curchr) to the current list.
void appendglue();
// Appends the kern of the current kern command; modifier 99 scans math units.
void appendkern();
// Appends the penalty scanned next; the page builder runs in outer vertical mode.
void appendpenalty();
// Appends a mark of class 0, or of the class scanned next for modifier 5.
void makemark();
// Appends the rule scanned next, as the rule commands of the current mode do.
void appendrule();

// The node before tail, found by walking the current list from head; null when tail is
// part of a discretionary's replacement text. Assumes tail is not head.
pointer lastitempredecessor();
// Box n of either register area, null when void.
pointer fetchbox(int32_t n);
// Makes box n void at once: no save entry, not undone by the end of a group.
void emptybox(int32_t n);

// Disposes of curbox as box code `code` says: appends it shifted, assigns it, ships it
// out or makes leaders of it with the glue that must follow.
void boxend(int32_t code);
// Obtains the box of the make-box command curchr for `code`; for the three kinds of new
// box it opens the group, and package calls boxend when the group ends.
void beginbox(int32_t code);
// Reads a box (or, for leaders, a rule) and hands it on with `code`.
void scanbox(int32_t code);
// Packs the list of the box group just ending (c = 4 for a vertical-top box) and calls
// boxend with the code saved when the group began.
void package(int c);

}  // namespace xryl
