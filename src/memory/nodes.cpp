// List nodes: constructors, reference counts, and the release and copy of whole lists.
// Relies on the allocators (memory/mem.h), the glue parameters (memory/eqtb.h) and
// confusion for node kinds that cannot occur.
#include "memory/nodes.h"

#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"

namespace xryl {

void deleteglueref(pointer p) {
  if (glue_ref_count(p) != null) {
    --glue_ref_count(p);
  } else if (p > lo_mem_stat_max) {
    freenode(p, glue_spec_size);
  }
  // Defensive: a fixed specification that lost its extra reference stays where it is.
}

void deletetokenref(pointer p) {
  if (token_ref_count(p) == null)
    flushlist(p);
  else
    --token_ref_count(p);
}

pointer newnullbox() {
  pointer p = getnode(box_node_size);
  type(p) = hlist_node;
  subtype(p) = 0;
  width(p) = 0;
  depth(p) = 0;
  height(p) = 0;
  shift_amount(p) = 0;
  info(p + list_offset) = 0;  // glue sign and order normal
  list_ptr(p) = null;
  glue_set(p) = 0.0;
  return p;
}

pointer newrule() {
  pointer p = getnode(rule_node_size);
  type(p) = rule_node;
  subtype(p) = 0;
  width(p) = null_flag;
  depth(p) = null_flag;
  height(p) = null_flag;
  return p;
}

pointer newligature(quarterword f, quarterword c, pointer q) {
  pointer p = getnode(small_node_size);
  type(p) = ligature_node;
  subtype(p) = 0;
  font(lig_char(p)) = f;
  character(lig_char(p)) = c;
  lig_ptr(p) = q;
  return p;
}

pointer newligitem(quarterword c) {
  pointer p = getnode(small_node_size);
  character(p) = c;
  lig_ptr(p) = null;
  return p;
}

pointer newdisc() {
  pointer p = getnode(small_node_size);
  type(p) = disc_node;
  replace_count(p) = 0;
  pre_break(p) = null;
  post_break(p) = null;
  return p;
}

pointer newmath(scaled w, quarterword s) {
  pointer p = getnode(small_node_size);
  type(p) = math_node;
  subtype(p) = s;
  width(p) = w;
  return p;
}

pointer newspec(pointer p) {
  pointer q = getnode(glue_spec_size);
  mem[q] = mem[p];
  glue_ref_count(q) = null;
  width(q) = width(p);
  stretch(q) = stretch(p);
  shrink(q) = shrink(p);
  return q;
}

pointer newparamglue(int n) {
  pointer p = getnode(small_node_size);
  type(p) = glue_node;
  subtype(p) = static_cast<quarterword>(n + 1);
  leader_ptr(p) = null;
  pointer q = glue_par(n);
  glue_ptr(p) = q;
  add_glue_ref(q);
  return p;
}

pointer newglue(pointer q) {
  pointer p = getnode(small_node_size);
  type(p) = glue_node;
  subtype(p) = normal;
  leader_ptr(p) = null;
  glue_ptr(p) = q;
  add_glue_ref(q);
  return p;
}

pointer newskipparam(int n) {
  tempptr = newspec(glue_par(n));
  pointer p = newglue(tempptr);
  glue_ref_count(tempptr) = null;
  subtype(p) = static_cast<quarterword>(n + 1);
  return p;
}

pointer newkern(scaled w) {
  pointer p = getnode(small_node_size);
  type(p) = kern_node;
  subtype(p) = normal;
  width(p) = w;
  return p;
}

pointer newpenalty(int32_t m) {
  pointer p = getnode(small_node_size);
  type(p) = penalty_node;
  subtype(p) = 0;
  penalty(p) = m;
  return p;
}

// ---- Releasing lists ----
//
// A node that owns sub-lists serves as its own stack frame while they are released:
// its subtype counts the sub-lists already taken, its link still leads to the rest of
// its list, and info(p + 1), which nothing reads once the first sub-list is taken,
// links it to the frame below. So the walk needs no memory and no machine stack, and
// frees the nodes in the same order as a recursive walk would.

namespace {

// A noad's math field owns a node list when it holds a box or a sub-formula (a math or
// text character keeps its family and code where a list pointer would be).
inline pointer owned_field_list(pointer f) {
  halfword k = math_type(f);
  return (k == field_box || k == field_list) ? info(f) : null;
}

// The next sub-list of the compound node p still to release, or null when none is left;
// advances p's stage count past it and drops the glue reference of a glue node first.
pointer take_sublist(pointer p) {
  for (;;) {
    quarterword stage = subtype(p);
    subtype(p) = static_cast<quarterword>(stage + 1);
    pointer l;
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
      case unset_node:
        if (stage > 0) return null;
        l = list_ptr(p);
        break;
      case ins_node:
        if (stage > 0) return null;
        l = ins_ptr(p);
        break;
      case glue_node:
        if (stage > 0) return null;
        deleteglueref(glue_ptr(p));
        l = leader_ptr(p);
        break;
      case adjust_node:
        if (stage > 0) return null;
        l = adjust_ptr(p);
        break;
      case ligature_node:
        if (stage > 0) return null;
        l = lig_ptr(p);
        break;
      case disc_node:
        if (stage > 1) return null;
        l = stage == 0 ? pre_break(p) : post_break(p);
        break;
      case choice_node:
        switch (stage) {
          case 0: l = display_mlist(p); break;
          case 1: l = text_mlist(p); break;
          case 2: l = script_mlist(p); break;
          case 3: l = script_script_mlist(p); break;
          default: return null;
        }
        break;
      case fraction_noad:
        if (stage > 1) return null;
        l = owned_field_list(stage == 0 ? numerator(p) : denominator(p));
        break;
      default:  // the atoms, radical, under, over, accent and vcenter noads
        if (stage > 2) return null;
        l = owned_field_list(p + 1 + stage);
        break;
    }
    if (l != null) return l;
  }
}

// Frees the compound node p once its sub-lists are gone, with what it owns besides.
void finish_compound(pointer p) {
  switch (type(p)) {
    case hlist_node:
    case vlist_node:
    case unset_node:
      freenode(p, box_node_size);
      break;
    case ins_node:
      deleteglueref(split_top_ptr(p));
      freenode(p, ins_node_size);
      break;
    case choice_node:
      freenode(p, style_node_size);
      break;
    case fraction_noad:
      freenode(p, fraction_noad_size);
      break;
    case radical_noad:
      freenode(p, radical_noad_size);
      break;
    case accent_noad:
      freenode(p, accent_noad_size);
      break;
    case glue_node:
    case adjust_node:
    case ligature_node:
    case disc_node:
      freenode(p, small_node_size);
      break;
    default:
      freenode(p, noad_size);
      break;
  }
}

// Frees p if it owns no sub-list and returns true; returns false for a compound node.
// Stops with an internal error for a kind that cannot be in a list.
bool free_simple_node(pointer p) {
  switch (type(p)) {
    case rule_node:
      freenode(p, rule_node_size);
      return true;
    case mark_node:
      deletetokenref(mark_ptr(p));
      freenode(p, small_node_size);
      return true;
    case whatsit_node:
      switch (subtype(p)) {
        case open_node:
          freenode(p, open_node_size);
          return true;
        case write_node:
        case special_node:
          deletetokenref(write_tokens(p));
          freenode(p, subtype(p) == special_node ? special_node_size : write_node_size);
          return true;
        case close_node:
        case language_node:
          freenode(p, write_node_size);
          return true;
        default:
          confusion(s_confusion_flush_extension);
      }
    case math_node:
    case kern_node:
    case penalty_node:
      freenode(p, small_node_size);
      return true;
    case style_node:
      freenode(p, style_node_size);
      return true;
    case left_noad:
    case right_noad:
      freenode(p, noad_size);
      return true;
    case hlist_node: case vlist_node: case unset_node: case ins_node: case adjust_node:
    case ligature_node: case disc_node: case glue_node: case choice_node:
      return false;
    default:
      if (type(p) > last_node_type) confusion(s_confusion_flush_nodes);
      return false;  // the noads with math fields
  }
}

}  // namespace

void flushnodelist(pointer p) {
  pointer frames = null;  // compound nodes whose sub-lists are being released
  for (;;) {
    pointer resume = null;
    if (p == null) {
      if (frames == null) return;
      resume = frames;
      frames = info(resume + 1);
    } else if (is_char_node(p)) {
      // A run of characters goes onto the free list in one go, the globals kept in locals
      // (each store into mem could otherwise be a store to them).
      const pointer lowest = himemmin;
      pointer head = avail;
      int count = 0;
      do {
        const pointer q = link(p);
        link(p) = head;
        head = p;
        ++count;
        p = q;
      } while (p >= lowest);  // null lies below every node
      avail = head;
      dynused -= count;
      continue;
    } else {
      pointer q = link(p);
      // Interword glue and kerns are most of a page's other nodes: freed here directly, in
      // the order the frames would free them (the glue specification's reference first).
      if (type(p) == kern_node || (type(p) == glue_node && leader_ptr(p) == null)) {
        if (type(p) == glue_node) deleteglueref(glue_ptr(p));
        freenode(p, small_node_size);
        p = q;
        continue;
      }
      if (free_simple_node(p)) {
        p = q;
        continue;
      }
      subtype(p) = 0;  // no sub-list taken yet
      resume = p;
    }
    pointer l = take_sublist(resume);
    if (l != null) {
      info(resume + 1) = frames;
      frames = resume;
      p = l;
    } else {
      p = link(resume);
      finish_compound(resume);
    }
  }
}

// ---- Copying lists ----
//
// The copy of the top list is built behind a one-word head. Descending into a sub-list
// pushes a three-word frame that also heads the sub-list's copy: word 0's link is the
// copy, info the frame below; word 1 the source node and its copy; word 2's link which
// of the source's sub-lists is being copied.

namespace {

constexpr int copy_frame_size = 3;
inline halfword& frame_below(pointer f) { return info(f); }
inline halfword& frame_source(pointer f) { return info(f + 1); }
inline halfword& frame_copy(pointer f) { return link(f + 1); }
inline halfword& frame_stage(pointer f) { return link(f + 2); }

// The field holding the k-th sub-list of a copyable node p, or nullptr past the last.
halfword* copy_sublist_field(pointer p, int k) {
  switch (type(p)) {
    case hlist_node:
    case vlist_node:
    case unset_node:
      return k == 0 ? &list_ptr(p) : nullptr;
    case ins_node:
      return k == 0 ? &ins_ptr(p) : nullptr;
    case glue_node:
      return k == 0 ? &leader_ptr(p) : nullptr;
    case ligature_node:
      return k == 0 ? &lig_ptr(p) : nullptr;
    case adjust_node:
      return k == 0 ? &adjust_ptr(p) : nullptr;
    case disc_node:
      return k == 0 ? &pre_break(p) : k == 1 ? &post_break(p) : nullptr;
    default:
      return nullptr;
  }
}

// The first sub-list of p numbered k or later that is not empty, or -1.
int next_sublist(pointer p, int k) {
  for (halfword* f; (f = copy_sublist_field(p, k)) != nullptr; ++k)
    if (*f != null) return k;
  return -1;
}

inline void copy_words(pointer r, pointer p, int n) {
  for (int k = 0; k < n; ++k) mem[r + k] = mem[p + k];
}

// A copy of the single node p with its sub-list fields empty and one more reference
// to each shared specification and token list. Stops for a kind that is never copied.
pointer copy_one_node(pointer p) {
  pointer r;
  if (is_char_node(p)) {
    r = getavail();
    mem[r] = mem[p];
    return r;
  }
  switch (type(p)) {
    case hlist_node:
    case vlist_node:
    case unset_node:
      r = getnode(box_node_size);
      copy_words(r, p, box_node_size);
      list_ptr(r) = null;
      break;
    case rule_node:
      r = getnode(rule_node_size);
      copy_words(r, p, rule_node_size);
      break;
    case ins_node:
      r = getnode(ins_node_size);
      copy_words(r, p, ins_node_size);
      add_glue_ref(split_top_ptr(p));
      ins_ptr(r) = null;
      break;
    case whatsit_node:
      switch (subtype(p)) {
        case open_node:
          r = getnode(open_node_size);
          copy_words(r, p, open_node_size);
          break;
        case write_node:
        case special_node: {
          const int size = subtype(p) == special_node ? special_node_size : write_node_size;
          r = getnode(size);
          add_token_ref(write_tokens(p));
          copy_words(r, p, size);
          break;
        }
        case close_node:
        case language_node:
          r = getnode(write_node_size);
          copy_words(r, p, write_node_size);
          break;
        default:
          confusion(s_confusion_copy_extension);
      }
      break;
    case glue_node:
      r = getnode(small_node_size);
      mem[r] = mem[p];
      add_glue_ref(glue_ptr(p));
      glue_ptr(r) = glue_ptr(p);
      leader_ptr(r) = null;
      break;
    case kern_node:
    case math_node:
    case penalty_node:
      r = getnode(small_node_size);
      copy_words(r, p, small_node_size);
      break;
    case ligature_node:
      r = getnode(small_node_size);
      copy_words(r, p, small_node_size);
      lig_ptr(r) = null;
      break;
    case disc_node:
      r = getnode(small_node_size);
      mem[r] = mem[p];
      pre_break(r) = null;
      post_break(r) = null;
      break;
    case mark_node:
      r = getnode(small_node_size);
      copy_words(r, p, small_node_size);
      add_token_ref(mark_ptr(p));
      break;
    case adjust_node:
      r = getnode(small_node_size);
      mem[r] = mem[p];
      adjust_ptr(r) = null;
      break;
    default:
      confusion(s_confusion_copy_nodes);
  }
  return r;
}

}  // namespace

pointer copynodelist(pointer p) {
  const pointer top = getavail();
  pointer h = top;  // head of the copy being built: top, or the innermost frame
  pointer q = h;    // the last copy made at this level
  for (;;) {
    while (p != null) {
      pointer r = copy_one_node(p);
      link(q) = r;
      q = r;
      int k = is_char_node(p) ? -1 : next_sublist(p, 0);
      if (k < 0) {
        p = link(p);
        continue;
      }
      pointer f = getnode(copy_frame_size);
      frame_below(f) = h;
      frame_source(f) = p;
      frame_copy(f) = r;
      frame_stage(f) = k;
      h = q = f;
      p = *copy_sublist_field(p, k);
    }
    link(q) = null;
    if (h == top) break;

    // The sub-list is copied: hang it in its place, then take the source's next one.
    pointer f = h;
    pointer src = frame_source(f), r = frame_copy(f);
    int k = frame_stage(f);
    *copy_sublist_field(r, k) = link(f);
    h = frame_below(f);
    q = r;
    k = next_sublist(src, k + 1);
    if (k < 0) {
      freenode(f, copy_frame_size);
      p = link(src);
    } else {
      frame_stage(f) = k;  // the frame is reused for the next sub-list
      link(f) = null;
      frame_below(f) = h;
      h = q = f;
      p = *copy_sublist_field(src, k);
    }
  }
  pointer result = link(top);
  freeavail(top);
  return result;
}

}  // namespace xryl
