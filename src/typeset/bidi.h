// Bidirectional typesetting: the direction markers (math nodes by subtype), the stack of
// open runs, edge nodes, the reversal of right-to-left segments at output and for
// measuring, and the end marker that commands looking at a list's last item step over.
// Relies on the nodes and the glue rounding of the page writer.
#pragma once
#include "memory/nodes.h"
#include "memory/word.h"

namespace xryl {

// Math node subtypes: 0 and 1 begin and end a formula, 2 and 3 a display line's content,
// 6 and 7 a left-to-right run, 10 and 11 a right-to-left run. Odd subtypes end.
constexpr quarterword begin_M_code = 2;
constexpr quarterword end_M_code = 3;
constexpr int L_code = 4;   // subtypes above this mark text runs
constexpr int R_code = 8;   // subtypes from here mark right-to-left runs
inline bool end_LR(pointer p) { return subtype(p) % 2 == 1; }
inline halfword end_LR_type(pointer p) { return L_code * (subtype(p) / L_code) + end_M_code; }
inline int LR_dir(pointer p) { return subtype(p) / R_code; }

constexpr int left_to_right = 0;
constexpr int right_to_left = 1;

// An edge node (only while a page is output): subtype the direction after the edge, width,
// and the distance from the edge to the left edge of the material after it.
constexpr quarterword edge_node = style_node;
constexpr int edge_node_size = style_node_size;
inline scaled& edge_offset(pointer p) { return intval(p + 2); }

// hlist subtypes for output: the list is already reversed; a display's list.
constexpr quarterword box_reversed = 1;
constexpr quarterword box_display = 2;

extern pointer LRptr;     // the stack of open runs: one-word nodes, info the end subtype (0 at a bottom)
extern int LRproblems;    // 10000 per missing end marker plus 1 per extra one, since the last report
extern pointer LRtemp;    // an end-of-display-content marker detached from the tail, or null
extern int curdir;        // the current direction: left_to_right or right_to_left

// Pushes v (an end subtype, or 0 for a bottom marker); pops the top entry.
void pushLR(halfword v);
void popLR();

// A new edge node of direction s and width w, edge distance 0.
pointer newedge(quarterword s, scaled w);

// Reverses the list from tempptr on, prepending it to t, for output within box; curh
// advances by the width passed. With t an edge node the reversal stops at the end of the
// segment, and t takes the rest of the list; with t null it runs to the end of the list.
// Unmatched markers are repaired and counted in LRproblems.
pointer reverse(pointer box, pointer t);

// Appends after h copies of the nodes of p that measuring needs, linking the last to t.
void justcopy(pointer p, pointer h, pointer t);
// Reverses the rest of the line after the math node p for measuring: the reversed nodes
// (behind an edge node) become the scratch list; curdir flips.
void justreverse(pointer p);

// Detach the end-of-display-content marker at the tail of the current list into LRtemp,
// and put it back (both markers vanish if nothing is left between them).
void removeendM();
void insertendM();

}  // namespace xryl
