// Dynamic memory: the one array mem and its allocators (the lower ring of variable-size
// blocks, the upper free list of one-word nodes), the initial memory and the walker.
// Relies on the configured bounds (frame/sizes.h) and overflow (strings/error.h).
#include "memory/mem.h"

#include <cassert>
#include <vector>

#include "memory/arith.h"
#include "memory/eqtb.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pooltable.h"

namespace xryl {

memory_word* mem = nullptr;
pointer lomemmax = 0;
pointer himemmin = 0;
pointer memend = 0;
pointer avail = null;
pointer rover = 0;
int varused = 0;
int dynused = 0;
pointer tempptr = null;
pointer smallfree[small_block_max + 1] = {};

namespace {

// The fixed high nodes' starting types: the line breaker's sentinel is a hyphenated
// active node, the page's insertion ring head a split-up insertion record.
constexpr quarterword sentinel_active_type = 1;
constexpr quarterword insert_ring_head_type = 1;
constexpr halfword span_end_link = 256;  // beyond every span count

// Both halves null: the state of unused fixed words and of the lower sentinel.
inline void clear_word(pointer p) {
  link(p) = null;
  info(p) = null;
}

[[noreturn]] void main_memory_overflow() { overflow(s_main_memory_size, memmax + 1 - memmin); }

}  // namespace

pointer getavail_grow() {
  if (memend < memmax) return ++memend;
  --himemmin;
  if (himemmin <= lomemmax) {
    runaway();
    main_memory_overflow();
  }
  return himemmin;
}

void flushlist(pointer p) {
  if (p == null) return;
  pointer q = p;
  for (;;) {
    --dynused;
    pointer r = link(q);
    if (r == null) break;
    q = r;
  }
  link(q) = avail;
  avail = p;
}

void forgetsmallblocks() {
  for (pointer& h : smallfree) h = null;
}

bool unparksmallblocks() {
  bool any = false;
  for (int s = 2; s <= small_block_max; ++s) {
    pointer p = smallfree[s];
    smallfree[s] = null;
    any = any || p != null;
    while (p != null) {
      const pointer q = link(p);
      freenode_ring(p, s);
      varused += s;  // freenode_ring counts the block again; it was counted when parked
      p = q;
    }
  }
  return any;
}

pointer getnode_ring(int32_t s) {
  assert(s >= 2);
  bool unparked = false;  // the parked blocks have been tried for this request
  // A request larger than the whole array can never be met; stop before growing for it.
  if (s != merge_all_request && int64_t{s} > int64_t{memmax} - memmin + 1) main_memory_overflow();
  for (;;) {
    pointer p = rover;
    do {
      // Merge the free blocks that follow p, then try to carve s words off its top.
      pointer q = p + node_size(p);
      while (is_empty(q)) {
        pointer t = rlink(q);
        if (q == rover) rover = t;
        llink(t) = llink(q);
        rlink(llink(q)) = t;
        q += node_size(q);
      }
      pointer r = q - s;
      if (r > p + 1) {  // the remainder keeps at least two words
        node_size(p) = r - p;
        rover = p;
        link(r) = null;
        varused += s;
        return r;
      }
      if (r == p && rlink(p) != p) {  // exact fit, and the ring keeps another block
        rover = rlink(p);
        pointer t = llink(p);
        llink(rover) = t;
        rlink(t) = rover;
        link(r) = null;
        varused += s;
        return r;
      }
      node_size(p) = q - p;  // record the merge
      p = rlink(p);
    } while (p != rover);
    if (s == merge_all_request) return max_halfword;

    // Nothing fits: first give the parked small blocks back and walk once more, so that
    // the area grows only when all free memory together has no fit.
    if (!unparked) {
      unparked = true;
      if (unparksmallblocks()) continue;
    }

    // Nothing fits: grow the lower area into the gap below the one-word area.
    if (lomemmax + 2 >= himemmin || lomemmax + 2 > max_halfword) main_memory_overflow();
    pointer t;
    if (himemmin - lomemmax >= 1998)
      t = lomemmax + 1000;
    else
      t = lomemmax + 1 + (himemmin - lomemmax) / 2;
    if (t > max_halfword) t = max_halfword;
    pointer q = lomemmax;
    pointer before = llink(rover);
    rlink(before) = q;
    llink(rover) = q;
    rlink(q) = rover;
    llink(q) = before;
    link(q) = free_mark;
    node_size(q) = t - q;
    lomemmax = t;
    clear_word(lomemmax);
    rover = q;
  }
}

void freenode_ring(pointer p, int32_t s) {
  node_size(p) = s;
  link(p) = free_mark;
  pointer q = llink(rover);
  llink(p) = q;
  rlink(p) = rover;
  llink(rover) = p;
  rlink(q) = p;
  varused -= s;
}

void sortavail() {
  unparksmallblocks();
  getnode(merge_all_request);
  pointer p = rlink(rover);
  rlink(rover) = max_halfword;  // end mark while the list is rebuilt
  pointer old = rover;
  while (p != old) {
    if (p < rover) {
      pointer q = p;
      p = rlink(q);
      rlink(q) = rover;
      rover = q;
    } else {
      pointer q = rover;
      while (rlink(q) < p) q = rlink(q);
      pointer r = rlink(p);
      rlink(p) = rlink(q);
      rlink(q) = p;
      p = r;
    }
  }
  p = rover;
  while (rlink(p) != max_halfword) {
    llink(rlink(p)) = p;
    p = rlink(p);
  }
  rlink(p) = rover;
  llink(rover) = p;
}

void init_fixed_high_words() {
  for (pointer k = hi_mem_stat_min(); k <= memtop; ++k) clear_word(k);
  info(omit_template_list()) = cs_token_flag + frozen_end_template_cs;
  link(span_end_marker()) = span_end_link;
  info(span_end_marker()) = null;
  type(active_sentinel()) = sentinel_active_type;
  subtype(active_sentinel()) = 0;
  info(active_sentinel() + 1) = max_halfword;  // the line number no break can reach
  type(page_insert_head()) = insert_ring_head_type;
  subtype(page_insert_head()) = 255;
  link(page_insert_head()) = page_insert_head();
  type(page_list_head()) = glue_node;
  subtype(page_list_head()) = normal;
}

void init_memory_ini() {
  // The fixed glue specifications. Each starts with one reference more than its users,
  // so that no sequence of releases can ever return it to the ring.
  for (pointer k = 0; k <= lo_mem_stat_max; ++k) mem[k].bits = 0;
  for (pointer k = zero_glue_spec; k <= lo_mem_stat_max; k += glue_spec_size) {
    glue_ref_count(k) = null + 1;
    stretch_order(k) = normal;
    shrink_order(k) = normal;
  }
  stretch(fil_glue_spec) = unity;
  stretch_order(fil_glue_spec) = fil;
  stretch(fill_glue_spec) = unity;
  stretch_order(fill_glue_spec) = fill;
  stretch(stretch_shrink_glue_spec) = unity;
  stretch_order(stretch_shrink_glue_spec) = fil;
  shrink(stretch_shrink_glue_spec) = unity;
  shrink_order(stretch_shrink_glue_spec) = fil;
  stretch(negative_fil_glue_spec) = -unity;
  stretch_order(negative_fil_glue_spec) = fil;

  // One free block, the whole ring, and the sentinel above it.
  rover = first_free_block;
  link(rover) = free_mark;
  node_size(rover) = first_block_size;
  llink(rover) = rover;
  rlink(rover) = rover;
  lomemmax = rover + first_block_size;
  clear_word(lomemmax);

  init_fixed_high_words();

  avail = null;
  forgetsmallblocks();
  memend = memtop;
  himemmin = hi_mem_stat_min();
  varused = first_free_block;
  dynused = hi_mem_stat_usage;
}

void init_extra_memory() {
  forgetsmallblocks();
  for (pointer k = memtop + 1; k <= memmax; ++k) clear_word(k);
  if (memmin < -2) {
    pointer q = memmin + 1;
    clear_word(memmin);  // the bottom word stays unused
    pointer p = llink(rover);
    rlink(p) = q;
    llink(rover) = q;
    rlink(q) = rover;
    llink(q) = p;
    link(q) = free_mark;
    node_size(q) = -q;  // up to and including word -1
  }
}

const char* checkmem() {
  if (mem == nullptr) return "no memory";
  if (!(memmin <= 0 && 0 <= lomemmax && lomemmax < himemmin && himemmin <= memend &&
        memend <= memmax))
    return "the area bounds are out of order";
  if (link(lomemmax) != null || info(lomemmax) != null) return "the lower sentinel is damaged";
  std::vector<bool> seen(static_cast<size_t>(memmax - memmin + 1), false);
  auto mark = [&seen](pointer k) {
    auto i = static_cast<size_t>(k - memmin);
    bool was = seen[i];
    seen[i] = true;
    return was;
  };

  // The one-word free list: inside the area, no word twice (so no cycle).
  int freewords = 0;
  for (pointer p = avail; p != null; p = link(p)) {
    if (p < himemmin || p > memend) return "the avail list leaves the one-word area";
    if (mark(p)) return "a word is on the avail list twice";
    ++freewords;
  }
  if (dynused != memend + 1 - himemmin - freewords) return "dynused disagrees with the avail list";

  // The ring: free blocks of at least two words inside the lower area, back links that
  // agree, and no two blocks sharing a word.
  if (rover < memmin || rover >= lomemmax) return "rover is outside the lower area";
  pointer p = rover;
  int64_t steps = 0;
  do {
    if (p < memmin || p >= lomemmax) return "the ring leaves the lower area";
    if (!is_empty(p)) return "a block on the ring is not marked free";
    if (node_size(p) < 2 || int64_t{p} + node_size(p) > lomemmax)
      return "a free block has an impossible size";
    pointer n = rlink(p);
    if (n < memmin || n >= lomemmax || llink(n) != p) return "the ring's back links disagree";
    for (pointer k = p; k < p + node_size(p); ++k)
      if (mark(k)) return "two free blocks overlap";
    p = n;
    if (++steps > lomemmax - memmin) return "the ring does not close";
  } while (p != rover);

  // The parked small blocks: inside the lower area, clear of the ring and of each other.
  for (int s = 2; s <= small_block_max; ++s) {
    int64_t count = 0;
    for (pointer b = smallfree[s]; b != null; b = link(b)) {
      if (b <= lo_mem_stat_max || int64_t{b} + s > lomemmax) return "a parked block lies outside the lower area";
      for (pointer k = b; k < b + s; ++k)
        if (mark(k)) return "a parked block overlaps free memory";
      if (++count > lomemmax - memmin) return "a chain of parked blocks does not end";
    }
  }
  return nullptr;
}

}  // namespace xryl
