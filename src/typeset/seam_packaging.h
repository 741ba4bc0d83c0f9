// TEMPORARY: what packaging needs from pieces that have not landed yet: character metrics,
// the semantic nest's tail and previous depth, the output routine's flag, the box displays
// and the direction stack. Each declaration goes away when its owner's header lands.
#pragma once
#include "memory/word.h"
#include "control/nest.h"

namespace xryl {

// Fonts (the metric files' piece). A temporary table of at most seam_font_max fonts.
constexpr int seam_font_max = 300;
extern int fontptr;                       // largest font number in use
bool char_exists(int f, int c);           // c lies in f's range and has a width index
scaled char_width(int f, int c);          // through the substitution layer
scaled char_height(int f, int c);
scaled char_depth(int f, int c);
scaled font_param(int f, int n);          // parameter n, counted from 1
// Sets the metrics of character c of font f in the temporary table (tests only).
void seam_set_char(int f, int c, scaled w, scaled h, scaled d);

// The semantic nest: the real one.

// The page builder's flag: the output routine is running.
extern bool outputactive;

// Displays.
extern int fontinshortdisplay;  // font last shown by the short display
void shortdisplay(pointer p);   // the list p in brief
void showbox(pointer p);        // the box p in full, as deep as the display settings allow

// The direction stack of bidirectional typesetting: one-word nodes, info the entry.
extern pointer LRptr;
extern int LRproblems;  // 10000 per missing end marker plus 1 per extra one
void pushLR(halfword v);
void popLR();

}  // namespace xryl
