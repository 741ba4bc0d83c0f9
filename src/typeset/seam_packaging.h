// TEMPORARY: what packaging needs from pieces that have not landed yet: character metrics,
// the semantic nest's tail and previous depth, the output routine's flag, the box displays
// and the direction stack. Each declaration goes away when its owner's header lands.
#pragma once
#include "memory/word.h"
#include "control/nest.h"
#include "strings/display.h"

namespace xryl {

// Fonts (the metric files' piece). A temporary table of at most seam_font_max fonts.
constexpr int seam_font_max = 300;
extern int fontptr;                       // largest font number in use (files/fonts.h)
bool char_exists(int f, int c);           // c lies in f's range and has a width index
scaled char_width(int f, int c);          // through the substitution layer
scaled char_height(int f, int c);
scaled char_depth(int f, int c);
// Sets the metrics of character c of font f in the temporary table (tests only).
void seam_set_char(int f, int c, scaled w, scaled h, scaled d);

// The semantic nest: the real one.

// The page builder's flag: the output routine is running.
extern bool outputactive;


// The direction stack of bidirectional typesetting: one-word nodes, info the entry.
extern pointer LRptr;
extern int LRproblems;  // 10000 per missing end marker plus 1 per extra one
void pushLR(halfword v);
void popLR();

}  // namespace xryl
