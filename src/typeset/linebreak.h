// Line breaking: chooses the breakpoints of a paragraph that minimise its total demerits
// (up to three passes over an active list of feasible breaks) and packs the lines onto
// the enclosing vertical list with their penalties. Relies on the node layout
// (memory/nodes.h), the parameters of memory/eqtb.h, packaging and the semantic nest.
#pragma once
#include "memory/nodes.h"
#include "memory/word.h"

namespace xryl {

// ---- The breaker's nodes ----
constexpr quarterword unhyphenated = 0;  // active node type: a break at glue, penalty, ...
constexpr quarterword hyphenated = 1;    // a break at a discretionary (or the paragraph end)
constexpr quarterword delta_node = 2;    // width differences between two active nodes
constexpr int delta_node_size = 7;
constexpr int passive_node_size = 2;
constexpr int active_node_size_normal = 3;
constexpr int active_node_size_extended = 5;  // with last-line fitting

constexpr quarterword very_loose_fit = 0;  // fitness classes
constexpr quarterword loose_fit = 1;
constexpr quarterword decent_fit = 2;
constexpr quarterword tight_fit = 3;

constexpr int32_t infinite_demerits = 07777777777;  // 2^30 - 1: no break recorded yet

// Active nodes: fitness in subtype, line number and break in word 1, total in word 2.
inline quarterword& fitness(pointer p) { return subtype(p); }
inline halfword& line_number(pointer p) { return info(p + 1); }
inline halfword& break_node(pointer p) { return link(p + 1); }
inline int32_t& total_demerits(pointer p) { return intval(p + 2); }
inline scaled& active_short(pointer p) { return intval(p + 3); }
inline scaled& active_glue(pointer p) { return intval(p + 4); }
// Passive nodes: serial in word 0's left half; previous break and the break node in word 1.
inline halfword& serial(pointer p) { return info(p); }
inline halfword& prev_break(pointer p) { return info(p + 1); }
inline halfword& next_break(pointer p) { return info(p + 1); }  // after the path is reversed
inline halfword& cur_break(pointer p) { return link(p + 1); }
// Delta nodes and the width arrays: 1 natural, 2 finite stretch, 3 .. 5 the infinite
// stretch orders, 6 shrink.
inline scaled& delta_value(pointer p, int k) { return intval(p + k); }

// ---- State of the breaker (valid during one call of linebreak) ----
extern pointer justbox;        // the line box most recently packed
extern pointer curp;           // the position of the sweep (read by the word finder)
extern pointer passive;        // stack of all passive nodes of this pass
extern pointer printednode;    // the list is traced up to this node
extern halfword passnumber;    // serial number of the newest passive node
extern scaled activewidth[7];  // totals from the first active node to curp
extern scaled background[7];   // the line-start and line-end glue of every line
extern scaled breakwidth[7];   // what activewidth becomes just after a break at curp
extern int32_t minimaldemerits[4];  // fewest demerits of a break at curp per fitness class
extern int32_t minimumdemerits;     // least of minimaldemerits, or infinite_demerits
extern pointer bestplace[4];        // passive node before the best break per class
extern halfword bestplline[4];      // its line number
extern scaled bestplshort[4], bestplglue[4];  // last-line fitting values per class
extern int32_t threshold;      // largest badness acceptable in this pass
extern bool secondpass;        // this pass may hyphenate
extern bool finalpass;         // this pass may not fail
extern scaled discwidth;       // width of the pre-break text of the discretionary at curp
extern halfword easyline;      // lines beyond this one are all alike
extern halfword lastspecialline;  // the last line whose width differs from secondwidth
extern scaled firstwidth, firstindent, secondwidth, secondindent;
extern pointer bestbet;        // the active node chosen at the paragraph end
extern int32_t fewestdemerits; // its total demerits
extern halfword bestline;      // its line number
extern int32_t actuallooseness;  // how far bestline is from the best without looseness
extern int32_t linediff;
extern pointer lastlinefill;   // the glue node closing the paragraph
extern bool dolastlinefit;     // the last line copies the glue setting of the line before
extern int activenodesize;     // 3, or 5 with last-line fitting
extern scaled fillwidth[3];    // the infinite stretch of lastlinefill by order
extern bool noshrinkerroryet;  // infinite shrink not yet reported in this paragraph
extern int initcurlang, initlhyf, initrhyf;  // the paragraph's language and minima

// Breaks the current list (a paragraph in horizontal mode) into lines, pops the nest and
// appends the lines with their penalties to the enclosing vertical list, whose prev_graf
// becomes the number of lines so far. d: the paragraph is interrupted by a display.
void linebreak(bool d);

// Considers a break at curp with penalty pi (breaktype unhyphenated or hyphenated):
// records the best ways to reach it and retires active nodes that can no longer lead to
// a feasible line. Assumes the state set up by linebreak.
void trybreak(int32_t pi, quarterword breaktype);

// Cuts the paragraph at the path ending at bestbet, packs the lines and appends them
// and the penalties between them to the current vertical list.
void postlinebreak(bool d);

// A copy of glue specification p with normal shrink order; releases p. Reports the
// first such glue of a paragraph as an error.
pointer finiteshrink(pointer p);

}  // namespace xryl
