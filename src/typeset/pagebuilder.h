// The page builder: the current page with its totals and goal, the insertion classes and
// their splitting, the marks of the page and of the last split, firing the output routine,
// and the vertical splitter. Relies on the nodes, packaging, the sparse mark classes, the
// save stack and the page writer.
#pragma once
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/word.h"

namespace xryl {

// pagecontents
constexpr int page_empty = 0;         // nothing on the page yet
constexpr int page_inserts_only = 1;  // only insertions or marks so far
constexpr int page_box_there = 2;     // a box or rule has arrived

// The named slots of pagesofar.
constexpr int page_goal = 0;
constexpr int page_total = 1;
constexpr int page_shrink = 6;
constexpr int page_depth = 7;

// The cost of a break that must not be taken; the cost of one whose badness is too big.
constexpr int32_t infinite_cost = 07777777777;  // 2^30 - 1
constexpr int32_t deplorable = 100000;

// Page insertion records: a ring after page_insert_head in increasing class order.
constexpr int page_ins_node_size = 4;
constexpr quarterword ins_whole = 0;  // the class's insertions are taken whole so far
constexpr quarterword ins_split = 1;  // a split has been chosen for the class
inline halfword& broken_insertion(pointer r) { return info(r + 1); }
inline halfword& broken_at(pointer r) { return link(r + 1); }
inline halfword& best_insertion(pointer r) { return info(r + 2); }
inline halfword& last_insertion(pointer r) { return link(r + 2); }
inline scaled& ins_height(pointer r) { return intval(r + 3); }  // height plus depth so far

// Page state. The page list runs from page_list_head to pagetail.
extern int pagecontents;      // page_empty, page_inserts_only or page_box_there
extern scaled pagesofar[8];   // goal, total, finite and three infinite stretches, shrink, depth
extern pointer pagetail;      // last node of the page; page_list_head when the page is empty
extern scaled pagemaxdepth;   // maximum depth in force for this page
extern pointer bestpagebreak; // where the page would end (stays on the contribution side)
extern int32_t leastpagecost; // cost of bestpagebreak
extern scaled bestsize;       // the goal in force at bestpagebreak
extern pointer lastglue;      // specification of the last node moved if glue, else max_halfword
extern int32_t lastpenalty;   // penalty of the last node moved, else 0
extern scaled lastkern;       // width of the last kern moved, else 0
extern int lastnodetype;      // type of the last node moved plus 1; -1 after a firing
extern int insertpenalties;   // building: split penalties and float costs; output: held count
extern bool outputactive;     // an output routine is running
extern scaled bestheightplusdepth;  // result of vertbreak
extern pointer discptr[4];    // [1] tail and [2] head of page discards; [3] split discards

// The tail of the contribution list: the current list's when only the main list is open,
// else nest[0]'s.
pointer& contrib_tail();

// The start of both variants: an empty page, nothing held. Touches no word of mem (it runs
// before mem exists); the fixed page heads are set up with the initial memory.
void initpagebuilder();

// Moves the contribution list onto the page, firing when a break is forced or the page is
// full. Does nothing while an output routine is active.
void buildpage();
// Outputs the page up to bestpagebreak; c is the node at which the builder stopped.
// Either starts the output routine (outputactive is then true) or ships the page.
void fireup(pointer c);
// Fixes goal and maximum depth when the first item of a page arrives; s: new pagecontents.
void freezepagespecs(int s);
// The best place to break list p for height h with maximum depth d: the node there, or null
// for the end of the list. Sets bestheightplusdepth.
pointer vertbreak(pointer p, scaled h, scaled d);
// Splits height h off box register n: the new vbox, or null when the register is void or
// not a vbox. The register keeps what is left (void when nothing is).
pointer vsplit(int n, scaled h);
// Removes glue, kerns and penalties from the top of list p up to its first box or rule,
// putting the split top glue in front of that; keeps them in discptr[3] when s.
pointer prunepagetop(pointer p, bool s);
// Performs action a (0 split start, 1 firing start, 2 firing end, 3 destroy) on every mark
// class below the node q of tree level l; true when q was freed.
bool domarks(int a, int l, pointer q);
// After an error whose message the caller set: shows box register n, then empties it.
void boxerror(int n);
// Complains and empties box register n if it holds an hbox.
void ensurevbox(int n);
// The page side of the output group's end, once the output's token list has ended, its
// group is closed and outputactive is false: box 255 must be used up; the output's list
// and the page list (held insertions) go back in front of the contributions; the saved
// page discards go; the nest returns to the outer list and the page builder goes on.
void resumepagebuilder();
// Prints the page total with its stretch and shrink.
void printtotals();

}  // namespace xryl
