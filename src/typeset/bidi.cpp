// Bidirectional typesetting: the run stack, edge nodes, segment reversal for output and for
// measuring, and the trailing end marker of display content. Relies on the nodes, the
// fonts' widths, the nest and the glue rounding of the page writer.
#include "typeset/bidi.h"
#include <cstdint>
#include "control/nest.h"
#include "files/fonts.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "output/dvi.h"
#include "strings/error.h"
#include "strings/pooltable.h"

namespace xryl {

pointer LRptr = null;
int LRproblems = 0;
pointer LRtemp = null;
int curdir = left_to_right;

void pushLR(halfword v) {
  const pointer t = getavail();
  info(t) = v;
  link(t) = LRptr;
  LRptr = t;
}

void popLR() {
  const pointer t = LRptr;
  LRptr = link(t);
  freeavail(t);
}

pointer newedge(quarterword s, scaled w) {
  const pointer p = getnode(edge_node_size);
  type(p) = edge_node;
  subtype(p) = s;
  width(p) = w;
  edge_offset(p) = 0;
  return p;
}

namespace {

// The LR-stack step of a direction marker p met while reversing, with m the markers of
// this segment's own direction turned into kerns and n the nested ones kept: a kept
// marker changes its role (begin and end swap in the new order). True when p is the end
// of the segment (it is then left for the caller).
bool reverse_marker(pointer p, int& m, int& n) {
  if (end_LR(p)) {
    if (info(LRptr) != end_LR_type(p)) {
      type(p) = kern_node;  // an extra end marker
      ++LRproblems;
      return false;
    }
    popLR();
    if (n > 0) {
      --n;
      --subtype(p);
      return false;
    }
    if (m == 0) return true;
    --m;
    type(p) = kern_node;
    return false;
  }
  pushLR(end_LR_type(p));
  if (n > 0 || LR_dir(p) != curdir) {
    ++n;
    ++subtype(p);
  } else {
    type(p) = kern_node;
    ++m;
  }
  return false;
}

}  // namespace

pointer reverse(pointer box, pointer t) {
  pointer l = t;
  pointer p = tempptr;
  int m = 0, n = 0;
  for (;;) {
    while (p != null) {
      if (is_char_node(p)) {
        do {
          curh = plus(curh, charwidth(font(p), effectivecharinfo(font(p), character(p))));
          const pointer q = link(p);
          link(p) = l;
          l = p;
          p = q;
        } while (p != null && is_char_node(p));
        continue;
      }
      const pointer q = link(p);
      scaled w = 0;
      bool measured = true;  // the node has a width that moves curh
      switch (type(p)) {
        case hlist_node:
        case vlist_node:
        case rule_node:
        case kern_node:
          w = width(p);
          break;
        case glue_node: {
          const pointer g = glue_ptr(p);
          w = width(g);
          if (glue_sign(box) != normal) w = plus(w, doglue(box, p));
          if (subtype(p) >= a_leaders) {
            const pointer r = leader_ptr(p);
            if (type(r) == rule_node) {  // a rule leader becomes the rule it draws
              deleteglueref(g);
              freenode(p, small_node_size);
              p = r;
              width(p) = w;
            }
          }
          break;
        }
        case ligature_node: {
          // The ligature character alone, read again as a character.
          flushnodelist(lig_ptr(p));
          const pointer c = getavail();
          mem[c] = mem[lig_char(p)];
          link(c) = q;
          freenode(p, small_node_size);
          p = c;
          continue;
        }
        case math_node:
          w = width(p);
          if (reverse_marker(p, m, n)) {
            // The segment is complete: the edge t carries the rest of the list.
            freenode(p, small_node_size);
            link(t) = q;
            width(t) = w;
            edge_offset(t) = -plus(curh, w);
            return l;
          }
          break;
        case edge_node:
          confusion(s_bidi_confusion_edge);
        default:
          measured = false;  // no width: moved as it is
          break;
      }
      if (measured) curh = plus(curh, w);
      link(p) = l;
      if (type(p) == kern_node && measured && (w == 0 || l == null)) {
        freenode(p, small_node_size);
        p = l;
      }
      l = p;
      p = q;
    }
    if (t == null && m == 0 && n == 0) return l;
    // An end marker is missing: supply it, as if it had stood at the end.
    p = newmath(0, static_cast<quarterword>(info(LRptr)));
    LRproblems += 10000;
  }
}

void justcopy(pointer p, pointer h, pointer t) {
  for (; p != null; p = link(p)) {
    pointer r;
    int words = 1;  // leading words copied as they stand
    if (is_char_node(p)) {
      r = getavail();
    } else {
      switch (type(p)) {
        case hlist_node:
        case vlist_node:
          r = getnode(box_node_size);
          mem[r + 6] = mem[p + 6];
          mem[r + 5] = mem[p + 5];
          list_ptr(r) = null;
          words = 5;
          break;
        case rule_node:
          r = getnode(rule_node_size);
          words = rule_node_size;
          break;
        case ligature_node:
          r = getavail();
          mem[r] = mem[lig_char(p)];
          words = 0;
          break;
        case kern_node:
        case math_node:
          r = getnode(small_node_size);
          words = small_node_size;
          break;
        case glue_node:
          r = getnode(small_node_size);
          add_glue_ref(glue_ptr(p));
          glue_ptr(r) = glue_ptr(p);
          leader_ptr(r) = null;
          break;
        case whatsit_node:
          switch (subtype(p)) {
            case open_node:
              r = getnode(open_node_size);
              words = open_node_size;
              break;
            case write_node:
            case special_node:
              words = subtype(p) == special_node ? special_node_size : write_node_size;
              r = getnode(words);
              add_token_ref(write_tokens(p));
              break;
            case close_node:
            case language_node:
              r = getnode(small_node_size);
              words = small_node_size;
              break;
            default:
              confusion(s_bidi_confusion_whatsit);
          }
          break;
        default:
          continue;  // not needed for measuring
      }
    }
    while (words > 0) {
      --words;
      mem[r + words] = mem[p + words];
    }
    link(h) = r;
    h = r;
  }
  link(h) = t;
}

void justreverse(pointer p) {
  pointer q;
  if (link(scratch_list_head()) == null) {
    justcopy(link(p), scratch_list_head(), null);
    q = link(scratch_list_head());
  } else {
    q = link(p);
    link(p) = null;
    flushnodelist(link(scratch_list_head()));
  }
  const pointer t = newedge(static_cast<quarterword>(curdir), 0);
  pointer l = t;
  curdir = 1 - curdir;
  int m = 0, n = 0;
  while (q != null) {
    if (is_char_node(q)) {
      do {
        p = q;
        q = link(p);
        link(p) = l;
        l = p;
      } while (q != null && is_char_node(q));
      continue;
    }
    p = q;
    q = link(p);
    if (type(p) == math_node && reverse_marker(p, m, n)) {
      width(t) = width(p);
      link(t) = q;
      freenode(p, small_node_size);
      break;
    }
    link(p) = l;
    l = p;
  }
  link(scratch_list_head()) = l;
}

void removeendM() {
  pointer p = head();
  while (link(p) != tail()) p = link(p);
  if (!is_char_node(p)) {
    LRtemp = tail();
    link(p) = null;
    tail() = p;
  }
}

void insertendM() {
  if (!is_char_node(tail()) && type(tail()) == math_node && subtype(tail()) == begin_M_code) {
    freenode(LRtemp, small_node_size);
    pointer q = head();
    while (link(q) != tail()) q = link(q);
    freenode(tail(), small_node_size);
    link(q) = null;
    tail() = q;
  } else {
    link(tail()) = LRtemp;
    tail() = LRtemp;
  }
  LRtemp = null;
}

}  // namespace xryl
