// The page builder: moving the contribution list onto the current page, the costs of its
// breaks, insertion classes and their splits, the marks, firing the output routine or
// shipping the page, and the vertical splitter with the pruning of a split's top. Relies on
// the nodes and allocators, packaging (vpackage), the sparse mark classes, the save stack,
// the input stack (the output routine's token list), the displays and the page writer.
#include "typeset/pagebuilder.h"
#include <cstdint>
#include "control/nest.h"
#include "control/paragraph.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "memory/arith.h"
#include "memory/eqtb.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "output/dvi.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pack.h"

namespace xryl {

int pagecontents = page_empty;
scaled pagesofar[8] = {};
pointer pagetail = null;
scaled pagemaxdepth = 0;
pointer bestpagebreak = null;
int32_t leastpagecost = 0;
scaled bestsize = 0;
pointer lastglue = max_halfword;
int32_t lastpenalty = 0;
scaled lastkern = 0;
int lastnodetype = -1;
int insertpenalties = 0;
bool outputactive = false;
scaled bestheightplusdepth = 0;
pointer discptr[4] = {null, null, null, null};

namespace {

// The class-0 marks in curmark.
constexpr int top_mark = 0, first_mark = 1, bot_mark = 2, split_first_mark = 3,
              split_bot_mark = 4;

// Glue, kern or penalty after a node of type below math_node is a legal breakpoint.
inline bool precedes_break(pointer p) { return type(p) < math_node; }

// Box register n, 0 .. 255 in the table, above that in the sparse array.
pointer& box(int n) { return equiv(box_base + n); }

// A value clamped to the integers that are safe to negate.
inline int32_t clamp32(int64_t v) {
  if (v > max_integer) return max_integer;
  if (v < -max_integer) return -max_integer;
  return static_cast<int32_t>(v);
}

// x scaled by the insertion count c (per thousand), as x div 1000 times c; a product
// that would not fit saturates instead of wrapping.
scaled by_count(scaled x, int32_t c) {
  if (c == 1000) return x;
  return clamp32(static_cast<int64_t>(xovern(x, 1000)) * c);
}

// The goal less d, without wrapping.
inline void lower_goal(int64_t d) { pagesofar[page_goal] = clamp32(pagesofar[page_goal] - d); }

// Adds x to insertpenalties, saturating: a run of huge float costs must not wrap.
inline void add_insert_penalty(int64_t x) { insertpenalties = clamp32(insertpenalties + x); }

// The badness of setting a list of natural height t with the stretch and shrink totals
// s[2 .. 6] to height g; infinite_cost when it would have to shrink past its shrink.
int32_t vertical_badness(scaled g, scaled t, const scaled* s) {
  const int64_t diff = static_cast<int64_t>(g) - t;
  if (diff > 0) {
    if (s[3] != 0 || s[4] != 0 || s[5] != 0) return 0;
    return badness(clamp32(diff), s[2]);
  }
  if (-diff > s[6]) return infinite_cost;
  return badness(clamp32(-diff), s[6]);
}

// Takes a reference to the token list m and stores it in slot v, dropping the old one.
void replace_mark(pointer& v, pointer m) {
  if (v != null) deletetokenref(v);
  v = m;
  add_token_ref(m);
}

// Records the mark node p as met on a page (firing) or in a split: the first mark when
// none is set yet, and the bottom mark in any case. first/bot are the slot numbers.
void note_mark(pointer p, int first, int bot) {
  const pointer m = mark_ptr(p);
  if (mark_class(p) != 0) {
    findsaelement(kind_mark_class, mark_class(p), true);
    if (sa_mark(curptr, first) == null) {
      sa_mark(curptr, first) = m;
      add_token_ref(m);
    }
    replace_mark(sa_mark(curptr, bot), m);
  } else {
    if (curmark[first] == null) {
      curmark[first] = m;
      add_token_ref(m);
    }
    replace_mark(curmark[bot], m);
  }
}

// Applies domarks to the whole mark-class tree, forgetting the root when it is freed.
void marks_of_all_classes(int a) {
  if (saroot[kind_mark_class] != null && domarks(a, 0, saroot[kind_mark_class]))
    saroot[kind_mark_class] = null;
}

// Reports infinitely shrinkable glue (message s with its four help lines h) and gives the
// glue node p a copy of its specification whose shrink is finite.
void make_shrink_finite(pointer p, str_number s, const str_number (&h)[4]) {
  printerr(s);
  help(h[0], h[1], h[2], h[3]);
  error();
  const pointer q = glue_ptr(p);
  const pointer r = newspec(q);
  shrink_order(r) = normal;
  deleteglueref(q);
  glue_ptr(p) = r;
}

// Box register n as stored, and its change without the save stack.
pointer fetch_box(int n) {
  if (n < 256) return box(n);
  findsaelement(kind_box, n, false);
  return curptr == null ? null : value_ptr(curptr);
}

void change_box(int n, pointer q) {
  if (n < 256) {
    box(n) = q;
    return;
  }
  findsaelement(kind_box, n, false);
  if (curptr != null) {
    value_ptr(curptr) = q;
    add_sa_ref(curptr);
    deletesaref(curptr);  // frees the element when it is left void and unused
  }
}

// Shows one breakpoint's cost when tracing.
void show_page_cost(int32_t b, int32_t pi, int32_t c) {
  begindiagnostic();
  printnl('%');
  print(s_page_total_mark);
  printtotals();
  print(s_page_goal_mark);
  printscaled(pagesofar[page_goal]);
  print(s_page_badness_mark);
  if (b == infinite_cost)
    printchar('*');
  else
    printint(b);
  print(s_page_penalty_mark);
  printint(pi);
  print(s_page_cost_mark);
  if (c == infinite_cost)
    printchar('*');
  else
    printint(c);
  if (c <= leastpagecost) printchar('#');
  enddiagnostic(false);
}

// Accounts for the insertion node p arriving on the page: its class's record (made on
// first use, which also reserves the box's material and the skip), then either the whole
// insertion against the goal or the split chosen for it.
void append_insertion(pointer p) {
  if (pagecontents == page_empty) freezepagespecs(page_inserts_only);
  const int n = subtype(p);
  pointer r = page_insert_head();
  while (link(r) != page_insert_head() && n >= subtype(link(r))) r = link(r);
  if (subtype(r) != n) {
    pointer q = getnode(page_ins_node_size);
    link(q) = link(r);
    link(r) = q;
    r = q;
    subtype(r) = static_cast<quarterword>(n);
    type(r) = ins_whole;
    ensurevbox(n);
    const pointer b = box(n);
    ins_height(r) = b == null ? 0 : height(b) + depth(b);
    best_insertion(r) = null;
    broken_insertion(r) = null;
    broken_at(r) = null;
    q = equiv(skip_base + n);
    lower_goal(static_cast<int64_t>(by_count(ins_height(r), count(n))) + width(q));
    addto(pagesofar[2 + stretch_order(q)], stretch(q));
    addto(pagesofar[page_shrink], shrink(q));
    if (shrink_order(q) != normal && shrink(q) != 0) {
      printerr(s_page_ins_shrink);
      printint(n);
      help(s_page_ins_shrink_help1, s_page_ins_shrink_help2, s_page_ins_shrink_help3);
      error();
    }
  }
  if (type(r) == ins_split) {
    add_insert_penalty(float_cost(p));
    return;
  }
  last_insertion(r) = p;
  const int64_t delta = static_cast<int64_t>(pagesofar[page_goal]) - pagesofar[page_total] -
                        pagesofar[page_depth] + pagesofar[page_shrink];
  const scaled h = by_count(height(p), count(n));
  if ((h <= 0 || h <= delta) &&
      static_cast<int64_t>(height(p)) + ins_height(r) <= dimen(n)) {
    lower_goal(h);
    ins_height(r) = clamp32(static_cast<int64_t>(ins_height(r)) + height(p));
    return;
  }
  // The insertion does not fit whole: find the best split of its material.
  scaled w;
  if (count(n) <= 0) {
    w = max_dimen;
  } else {
    w = clamp32(static_cast<int64_t>(pagesofar[page_goal]) - pagesofar[page_total] -
                pagesofar[page_depth]);
    if (count(n) != 1000) w = clamp32(static_cast<int64_t>(xovern(w, count(n))) * 1000);
  }
  const int64_t room = static_cast<int64_t>(dimen(n)) - ins_height(r);
  if (w > room) w = clamp32(room);
  const pointer q = vertbreak(ins_ptr(p), w, depth(p));
  ins_height(r) = clamp32(static_cast<int64_t>(ins_height(r)) + bestheightplusdepth);
  if (int_par(trace_page_building) > 0) {
    begindiagnostic();
    printnl(s_page_split_mark);
    printint(n);
    print(s_page_target_mark);
    printscaled(w);
    printchar(',');
    printscaled(bestheightplusdepth);
    print(s_page_penalty_mark);
    if (q == null)
      printint(eject_penalty);
    else if (type(q) == penalty_node)
      printint(penalty(q));
    else
      printchar('0');
    enddiagnostic(false);
  }
  bestheightplusdepth = by_count(bestheightplusdepth, count(n));
  lower_goal(bestheightplusdepth);
  type(r) = ins_split;
  broken_at(r) = q;
  broken_insertion(r) = p;
  if (q == null)
    add_insert_penalty(eject_penalty);
  else if (type(q) == penalty_node)
    add_insert_penalty(penalty(q));
}

// Puts the list from first to last in front of the contribution list.
void back_to_contributions(pointer first, pointer last) {
  if (link(contribution_head()) == null)
    contrib_tail() = last;
  else
    link(last) = link(contribution_head());
  link(contribution_head()) = first;
}

// Moves the page's insertions into their boxes (those of classes with something on the
// page) and its marks into the current marks, walking up to bestpagebreak. Insertions held
// over go to the list after hold_list_head, whose tail is returned; prev is left at the
// node before bestpagebreak.
pointer distribute_page(pointer& prev) {
  pointer held = hold_list_head();
  link(held) = null;
  const bool holding = int_par(hold_insertions) > 0;
  if (!holding) {
    for (pointer r = link(page_insert_head()); r != page_insert_head(); r = link(r)) {
      if (best_insertion(r) == null) continue;
      const int n = subtype(r);
      ensurevbox(n);
      if (box(n) == null) {
        box(n) = newnullbox();
        type(box(n)) = vlist_node;
      }
      pointer s = box(n) + list_offset;  // its link is the list
      while (link(s) != null) s = link(s);
      last_insertion(r) = s;
    }
  }
  prev = page_list_head();
  for (pointer p = link(prev); p != bestpagebreak; p = link(prev)) {
    if (type(p) == ins_node && !holding) {
      pointer r = link(page_insert_head());
      while (r != page_insert_head() && subtype(r) != subtype(p)) r = link(r);
      if (r == page_insert_head()) confusion(s_page_confusion_page);  // every class has its record
      bool wait;
      if (best_insertion(r) == null) {
        wait = true;
      } else {
        wait = false;
        pointer s = last_insertion(r);
        link(s) = ins_ptr(p);
        if (best_insertion(r) == p) {
          if (type(r) == ins_split && broken_insertion(r) == p && broken_at(r) != null) {
            while (link(s) != broken_at(r)) s = link(s);
            link(s) = null;
            glue_par(split_top_glue) = split_top_ptr(p);
            ins_ptr(p) = prunepagetop(broken_at(r), false);
            if (ins_ptr(p) != null) {
              const pointer t = vpack(ins_ptr(p), 0, additional);
              height(p) = height(t) + depth(t);
              list_ptr(t) = null;
              freenode(t, box_node_size);
              wait = true;
            }
          }
          best_insertion(r) = null;
          const int n = subtype(r);
          const pointer old = box(n);
          const pointer list = list_ptr(old);
          freenode(old, box_node_size);
          box(n) = vpack(list, 0, additional);
        } else {
          while (link(s) != null) s = link(s);
          last_insertion(r) = s;
        }
      }
      link(prev) = link(p);
      link(p) = null;
      if (wait) {
        link(held) = p;
        held = p;
        ++insertpenalties;
      } else {
        deleteglueref(split_top_ptr(p));
        freenode(p, ins_node_size);
      }
      continue;  // prev stays: its link is now the next node
    }
    if (type(p) == mark_node) note_mark(p, first_mark, bot_mark);
    prev = p;
  }
  return held;
}

}  // namespace

pointer& contrib_tail() { return nestptr == 0 ? tail() : nest[0].tail; }

void initpagebuilder() {
  pagecontents = page_empty;
  pagetail = page_list_head();  // its words (a glue-type head, the empty ring) are mem's
  for (scaled& v : pagesofar) v = 0;
  pagemaxdepth = 0;
  bestpagebreak = null;
  leastpagecost = 0;
  bestsize = 0;
  lastglue = max_halfword;
  lastpenalty = 0;
  lastkern = 0;
  lastnodetype = -1;
  insertpenalties = 0;
  outputactive = false;
  deadcycles = 0;
  bestheightplusdepth = 0;
  for (pointer& d : discptr) d = null;
}

void printtotals() {
  printscaled(pagesofar[page_total]);
  for (int k = 2; k <= 5; ++k) {
    if (pagesofar[k] == 0) continue;
    print(s_disp_plus);
    printscaled(pagesofar[k]);
    if (k > 2) print(s_disp_fil);
    for (int l = 3; l < k; ++l) printchar('l');
  }
  if (pagesofar[page_shrink] != 0) {
    print(s_disp_minus);
    printscaled(pagesofar[page_shrink]);
  }
}

void freezepagespecs(int s) {
  pagecontents = s;
  pagesofar[page_goal] = dimen_par(page_height);
  pagemaxdepth = dimen_par(page_max_depth);
  for (int k = 1; k <= 7; ++k) pagesofar[k] = 0;
  leastpagecost = infinite_cost;
  if (int_par(trace_page_building) > 0) {
    begindiagnostic();
    printnl(s_page_goal_text);
    printscaled(pagesofar[page_goal]);
    print(s_page_max_depth_text);
    printscaled(pagemaxdepth);
    enddiagnostic(false);
  }
}

void boxerror(int n) {
  error();
  begindiagnostic();
  printnl(s_page_deleted_box);
  showbox(box(n));
  enddiagnostic(true);
  flushnodelist(box(n));
  box(n) = null;
}

void ensurevbox(int n) {
  const pointer p = box(n);
  if (p != null && type(p) == hlist_node) {
    printerr(s_page_ins_hbox);
    printint(n);
    help(s_page_ins_hbox_help1, s_page_ins_hbox_help2, s_page_ins_hbox_help3);
    boxerror(n);
  }
}

bool domarks(int a, int l, pointer q) {
  if (l < 4) {
    for (int i = 0; i < 16; ++i) {
      const pointer c = sa_slot(q, i);
      if (c != null && domarks(a, l + 1, c)) {
        sa_slot(q, i) = null;
        --used_slots(q);
      }
    }
    if (used_slots(q) != 0) return false;
    freenode(q, index_node_size);
    return true;
  }
  switch (a) {
    case 0:  // a split starts
      if (sa_mark(q, split_first_mark) != null) {
        deletetokenref(sa_mark(q, split_first_mark));
        sa_mark(q, split_first_mark) = null;
        if (sa_mark(q, split_bot_mark) != null) deletetokenref(sa_mark(q, split_bot_mark));
        sa_mark(q, split_bot_mark) = null;
      }
      break;
    case 1:  // a page is fired: the last bottom mark becomes the top one
      if (sa_mark(q, bot_mark) != null) {
        if (sa_mark(q, top_mark) != null) deletetokenref(sa_mark(q, top_mark));
        if (sa_mark(q, first_mark) != null) deletetokenref(sa_mark(q, first_mark));
        sa_mark(q, first_mark) = null;
        if (link(sa_mark(q, bot_mark)) == null) {  // an empty token list
          deletetokenref(sa_mark(q, bot_mark));
          sa_mark(q, bot_mark) = null;
        } else {
          add_token_ref(sa_mark(q, bot_mark));
        }
        sa_mark(q, top_mark) = sa_mark(q, bot_mark);
      }
      break;
    case 2:  // the firing is done: a page without marks has its top mark as first
      if (sa_mark(q, top_mark) != null && sa_mark(q, first_mark) == null) {
        sa_mark(q, first_mark) = sa_mark(q, top_mark);
        add_token_ref(sa_mark(q, top_mark));
      }
      break;
    default:  // the end of the run
      for (int t = top_mark; t <= split_bot_mark; ++t) {
        if (sa_mark(q, t) != null) deletetokenref(sa_mark(q, t));
        sa_mark(q, t) = null;
      }
      break;
  }
  if (sa_mark(q, bot_mark) != null || sa_mark(q, split_bot_mark) != null) return false;
  freenode(q, mark_class_node_size);
  return true;
}

pointer prunepagetop(pointer p, bool s) {
  pointer prevp = scratch_list_head();
  link(prevp) = p;
  pointer r = discptr[3];  // the tail of the kept discards
  if (r != null)
    while (link(r) != null) r = link(r);
  while (p != null) {
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
      case rule_node: {
        const pointer q = newskipparam(split_top_glue);
        link(prevp) = q;
        link(q) = p;
        if (width(tempptr) > height(p))
          width(tempptr) -= height(p);
        else
          width(tempptr) = 0;
        p = null;
        break;
      }
      case whatsit_node:
      case mark_node:
      case ins_node:
        prevp = p;
        p = link(prevp);
        break;
      case glue_node:
      case kern_node:
      case penalty_node: {
        const pointer q = p;
        p = link(q);
        link(q) = null;
        link(prevp) = p;
        if (s) {
          if (discptr[3] == null)
            discptr[3] = q;
          else
            link(r) = q;
          r = q;
        } else {
          flushnodelist(q);
        }
        break;
      }
      default:
        confusion(s_page_confusion_prune);
    }
  }
  return link(scratch_list_head());
}

pointer vertbreak(pointer p, scaled h, scaled d) {
  pointer prevp = p;
  int32_t leastcost = infinite_cost;
  scaled active[7] = {};  // [1] height, [2 .. 5] stretch by order, [6] shrink
  scaled prevdp = 0;
  pointer bestplace = null;
  bestheightplusdepth = 0;
  for (;;) {
    int32_t pi = 0;
    bool breakpoint = true;
    bool measure = false;  // glue or kern to add to the height
    if (p == null) {
      pi = eject_penalty;
    } else {
      switch (type(p)) {
        case hlist_node:
        case vlist_node:
        case rule_node:
          active[1] = clamp32(static_cast<int64_t>(active[1]) + prevdp + height(p));
          prevdp = depth(p);
          breakpoint = false;
          break;
        case whatsit_node:
        case mark_node:
        case ins_node:
          breakpoint = false;
          break;
        case glue_node:
          measure = true;
          breakpoint = precedes_break(prevp);
          break;
        case kern_node: {
          measure = true;
          const int t = link(p) == null ? penalty_node : type(link(p));
          breakpoint = t == glue_node;
          break;
        }
        case penalty_node:
          pi = penalty(p);
          break;
        default:
          confusion(s_page_confusion_vertbreak);
      }
    }
    if (breakpoint && pi < inf_penalty) {
      const int32_t b = vertical_badness(h, active[1], active);
      int32_t c;
      if (b < infinite_cost) {
        if (pi <= eject_penalty)
          c = pi;
        else if (b < 10000)
          c = b + pi;
        else
          c = deplorable;
      } else {
        c = b;
      }
      if (c <= leastcost) {
        bestplace = p;
        leastcost = c;
        bestheightplusdepth = clamp32(static_cast<int64_t>(active[1]) + prevdp);
      }
      if (c == infinite_cost || pi <= eject_penalty) return bestplace;
    }
    if (measure) {
      scaled w;
      if (type(p) == kern_node) {
        w = width(p);
      } else {
        pointer q = glue_ptr(p);
        active[2 + stretch_order(q)] += stretch(q);
        active[6] += shrink(q);
        if (shrink_order(q) != normal && shrink(q) != 0) {
          make_shrink_finite(p, s_page_split_shrink,
                             {s_page_split_shrink_help1, s_page_split_shrink_help2,
                              s_page_split_shrink_help3, s_page_split_shrink_help4});
          q = glue_ptr(p);
        }
        w = width(q);
      }
      active[1] = clamp32(static_cast<int64_t>(active[1]) + prevdp + w);
      prevdp = 0;
    }
    if (prevdp > d) {
      active[1] = clamp32(static_cast<int64_t>(active[1]) + prevdp - d);
      prevdp = d;
    }
    prevp = p;
    p = link(prevp);
  }
}

pointer vsplit(int n, scaled h) {
  const pointer v = fetch_box(n);
  flushnodelist(discptr[3]);
  discptr[3] = null;
  marks_of_all_classes(0);
  if (curmark[split_first_mark] != null) {
    deletetokenref(curmark[split_first_mark]);
    curmark[split_first_mark] = null;
    if (curmark[split_bot_mark] != null) deletetokenref(curmark[split_bot_mark]);
    curmark[split_bot_mark] = null;
  }
  if (v == null) return null;
  if (type(v) != vlist_node) {
    printerr(s_page_split_not_vbox);
    printesc(s_prim_splitvbox);
    print(s_page_split_not_vbox_mid);
    printesc(s_prim_vbox);
    help(s_page_split_not_vbox_help1, s_page_split_not_vbox_help2);
    error();
    return null;
  }
  pointer q = vertbreak(list_ptr(v), h, dimen_par(split_box_max_depth));
  pointer p = list_ptr(v);
  if (p == q) {
    list_ptr(v) = null;
  } else {
    for (;;) {
      if (type(p) == mark_node) note_mark(p, split_first_mark, split_bot_mark);
      if (link(p) == q) {
        link(p) = null;
        break;
      }
      p = link(p);
    }
  }
  q = prunepagetop(q, int_par(keep_vertical_discards) > 0);
  p = list_ptr(v);
  freenode(v, box_node_size);
  if (q != null) q = vpack(q, 0, additional);
  change_box(n, q);
  return vpackage(p, h, exactly, dimen_par(split_box_max_depth));
}

void fireup(pointer c) {
  // The output penalty records how the page was broken.
  if (bestpagebreak != null && type(bestpagebreak) == penalty_node) {
    geqworddefine(int_base + output_break_penalty, penalty(bestpagebreak));
    penalty(bestpagebreak) = inf_penalty;
  } else {
    geqworddefine(int_base + output_break_penalty, inf_penalty);
  }
  // Marks at the start: last page's bottom mark becomes this page's top mark.
  marks_of_all_classes(1);
  if (curmark[bot_mark] != null) {
    replace_mark(curmark[top_mark], curmark[bot_mark]);
    if (curmark[first_mark] != null) deletetokenref(curmark[first_mark]);
    curmark[first_mark] = null;
  }
  if (c == bestpagebreak) bestpagebreak = null;  // the break is at the end of the page list
  if (box(255) != null) {
    printerr(s_page_box255);
    help(s_page_box255_help1, s_page_box255_help2);
    boxerror(255);
  }
  insertpenalties = 0;
  const pointer savesplittopskip = glue_par(split_top_glue);
  pointer prev;
  const pointer held = distribute_page(prev);
  glue_par(split_top_glue) = savesplittopskip;
  if (bestpagebreak != null) {  // the rest goes back to the contributions
    back_to_contributions(bestpagebreak, pagetail);
    link(prev) = null;
  }
  // Box 255 at the size chosen, with no reports on how well it is set.
  const int32_t savevbadness = int_par(vbox_badness_limit);
  const scaled savevfuzz = dimen_par(vbox_overfull_tolerance);
  int_par(vbox_badness_limit) = inf_penalty;
  dimen_par(vbox_overfull_tolerance) = max_dimen;
  box(255) = vpackage(link(page_list_head()), bestsize, exactly, pagemaxdepth);
  int_par(vbox_badness_limit) = savevbadness;
  dimen_par(vbox_overfull_tolerance) = savevfuzz;
  // A new, empty page; held insertions start it.
  if (lastglue != max_halfword) deleteglueref(lastglue);
  pagecontents = page_empty;
  pagetail = page_list_head();
  link(page_list_head()) = null;
  lastglue = max_halfword;
  lastpenalty = 0;
  lastkern = 0;
  lastnodetype = -1;
  pagesofar[page_depth] = 0;
  pagemaxdepth = 0;
  if (held != hold_list_head()) {
    link(page_list_head()) = link(hold_list_head());
    pagetail = held;
  }
  for (pointer r = link(page_insert_head()); r != page_insert_head();) {
    const pointer q = link(r);
    freenode(r, page_ins_node_size);
    r = q;
  }
  link(page_insert_head()) = page_insert_head();
  // Marks at the end: a page without marks has its top mark as first.
  marks_of_all_classes(2);
  if (curmark[top_mark] != null && curmark[first_mark] == null) {
    curmark[first_mark] = curmark[top_mark];
    add_token_ref(curmark[top_mark]);
  }
  const pointer routine = equiv(output_routine_loc);
  if (routine != null) {
    if (deadcycles < int_par(dead_cycle_limit)) {
      outputactive = true;
      ++deadcycles;
      pushnest();
      mode() = -vertical_mode;
      prev_depth() = depth_ignored;
      mode_line() = -line;
      begintokenlist(routine, tl_output);
      newsavelevel(output_group);
      normalparagraph();
      scanleftbrace();
      return;
    }
    printerr(s_page_output_loop);
    printint(deadcycles);
    print(s_page_output_loop_tail);
    help(s_page_output_loop_help1, s_page_output_loop_help2, s_page_output_loop_help3);
    error();
  }
  // The default output: held insertions back to the contributions, the page shipped.
  if (link(page_list_head()) != null) {
    back_to_contributions(link(page_list_head()), pagetail);
    link(page_list_head()) = null;
    pagetail = page_list_head();
  }
  flushnodelist(discptr[2]);
  discptr[2] = null;
  shipout(box(255));
  box(255) = null;
}

void resumepagebuilder() {
  if (box(255) != null) {
    printerr(s_bp_output_box);
    printesc(s_prim_box);
    printint(255);
    help(s_bp_output_box_help1, s_bp_output_box_help2, s_bp_output_box_help3);
    boxerror(255);
  }
  if (tail() != head()) {  // what the output routine left goes after the held ones
    link(pagetail) = link(head());
    pagetail = tail();
  }
  if (link(page_list_head()) != null) {
    back_to_contributions(link(page_list_head()), pagetail);
    link(page_list_head()) = null;
    pagetail = page_list_head();
  }
  flushnodelist(discptr[2]);
  discptr[2] = null;
  popnest();
  buildpage();
}

void buildpage() {
  if (link(contribution_head()) == null || outputactive) return;
  do {
    const pointer p = link(contribution_head());
    // Remember the last node moved, for the last-item commands.
    if (lastglue != max_halfword) deleteglueref(lastglue);
    lastpenalty = 0;
    lastkern = 0;
    lastnodetype = type(p) + 1;
    if (type(p) == glue_node) {
      lastglue = glue_ptr(p);
      add_glue_ref(lastglue);
    } else {
      lastglue = max_halfword;
      if (type(p) == penalty_node)
        lastpenalty = penalty(p);
      else if (type(p) == kern_node)
        lastkern = width(p);
    }
    // What p is: a breakpoint with penalty pi, something only measured, or moved as is.
    enum { contribute, breakpoint, measure, discard } action = contribute;
    int32_t pi = 0;
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
      case rule_node:
        if (pagecontents < page_box_there) {
          // The first box of the page: the top glue goes in front of it first.
          if (pagecontents == page_empty)
            freezepagespecs(page_box_there);
          else
            pagecontents = page_box_there;
          const pointer q = newskipparam(page_top_glue);
          if (width(tempptr) > height(p))
            width(tempptr) -= height(p);
          else
            width(tempptr) = 0;
          link(q) = p;
          link(contribution_head()) = q;
          continue;
        }
        addto(pagesofar[page_total], int64_t{pagesofar[page_depth]} + height(p));
        pagesofar[page_depth] = depth(p);
        break;
      case whatsit_node:
      case mark_node:
        break;
      case glue_node:
        if (pagecontents < page_box_there)
          action = discard;
        else
          action = precedes_break(pagetail) ? breakpoint : measure;
        break;
      case kern_node:
        if (pagecontents < page_box_there)
          action = discard;
        else if (link(p) == null)
          return;  // the kern waits for what follows it
        else
          action = type(link(p)) == glue_node ? breakpoint : measure;
        break;
      case penalty_node:
        if (pagecontents < page_box_there) {
          action = discard;
        } else {
          action = breakpoint;
          pi = penalty(p);
        }
        break;
      case ins_node:
        append_insertion(p);
        break;
      default:
        confusion(s_page_confusion_page);
    }
    if (action == breakpoint) {
      if (pi < inf_penalty) {
        const int32_t b = vertical_badness(pagesofar[page_goal], pagesofar[page_total], pagesofar);
        int32_t c;
        if (b < infinite_cost) {
          if (pi <= eject_penalty)
            c = pi;
          else if (b < 10000)
            c = clamp32(static_cast<int64_t>(b) + pi + insertpenalties);
          else
            c = deplorable;
        } else {
          c = b;
        }
        if (insertpenalties >= 10000) c = infinite_cost;
        if (c > infinite_cost) c = infinite_cost;
        if (int_par(trace_page_building) > 0) show_page_cost(b, pi, c);
        if (c <= leastpagecost) {
          bestpagebreak = p;
          bestsize = pagesofar[page_goal];
          leastpagecost = c;
          for (pointer r = link(page_insert_head()); r != page_insert_head(); r = link(r))
            best_insertion(r) = last_insertion(r);
        }
        if (c == infinite_cost || pi <= eject_penalty) {
          fireup(p);
          if (outputactive) return;
          continue;  // p is on the contribution list still, or back there
        }
      }
      action = (type(p) == glue_node || type(p) == kern_node) ? measure : contribute;
    }
    if (action == measure) {
      scaled w;
      if (type(p) == kern_node) {
        w = width(p);
      } else {
        pointer q = glue_ptr(p);
        addto(pagesofar[2 + stretch_order(q)], stretch(q));
        addto(pagesofar[page_shrink], shrink(q));
        if (shrink_order(q) != normal && shrink(q) != 0) {
          make_shrink_finite(p, s_page_infinite_shrink,
                             {s_page_infinite_shrink_help1, s_page_infinite_shrink_help2,
                              s_page_infinite_shrink_help3, s_page_infinite_shrink_help4});
          q = glue_ptr(p);
        }
        w = width(q);
      }
      addto(pagesofar[page_total], int64_t{pagesofar[page_depth]} + w);
      pagesofar[page_depth] = 0;
      action = contribute;
    }
    if (action == contribute) {
      if (pagesofar[page_depth] > pagemaxdepth) {
        addto(pagesofar[page_total], int64_t{pagesofar[page_depth]} - pagemaxdepth);
        pagesofar[page_depth] = pagemaxdepth;
      }
      link(pagetail) = p;
      pagetail = p;
      link(contribution_head()) = link(p);
      link(p) = null;
      continue;
    }
    // Discard: nothing on the page can be broken at yet.
    link(contribution_head()) = link(p);
    link(p) = null;
    if (int_par(keep_vertical_discards) > 0) {
      if (discptr[2] == null)
        discptr[2] = p;
      else
        link(discptr[1]) = p;
      discptr[1] = p;
    } else {
      flushnodelist(p);
    }
  } while (link(contribution_head()) != null);
  contrib_tail() = contribution_head();
}

}  // namespace xryl
