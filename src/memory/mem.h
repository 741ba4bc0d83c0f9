// Dynamic memory: the array mem with its lower area of variable-size blocks (a ring of
// free blocks, first fit, lazy merging) and its upper area of one-word nodes (a free
// list). Relies on the memory word (word.h), the configured bounds (frame/sizes.h) and
// the capacity overflow of the error routines.
#pragma once
#include "frame/sizes.h"
#include "memory/word.h"

namespace xryl {

// The state of the allocators. Invariants: memmin <= 0 <= lomemmax < himemmin <= memend
// <= memmax; words himemmin .. memend are in use or on the avail list; the lower area
// memmin .. lomemmax is a run of consecutive blocks, every free one on the ring.
extern pointer lomemmax;  // last word of the lower area: both halves null, never merged
extern pointer himemmin;  // first word of the one-word area
extern pointer memend;    // last word of the one-word area in use
extern pointer avail;     // head of the free one-word nodes, or null
extern pointer rover;     // some free block of the ring; the walks start here
extern int varused;       // words in use in the lower area (statistics)
extern int dynused;       // words in use in the one-word area (statistics)
extern pointer tempptr;   // a pointer handed between procedures (newskipparam leaves its copy here)

// A free block: link is free_mark, info its size; word 1 holds the ring links.
inline halfword& node_size(pointer p) { return info(p); }
inline halfword& llink(pointer p) { return info(p + 1); }
inline halfword& rlink(pointer p) { return link(p + 1); }
inline bool is_empty(pointer p) { return link(p) == free_mark; }

// The request that only merges the free blocks; getnode answers it with max_halfword.
constexpr int32_t merge_all_request = 010000000000;  // 2^30

// The fixed low area: five glue specifications in words 0 .. 19; blocks begin at 20.
constexpr pointer lo_mem_stat_max = 19;
constexpr pointer first_free_block = 20;
constexpr int first_block_size = 1000;

// The fixed high area: memtop - 13 .. memtop, counted as in use from the start.
constexpr int hi_mem_stat_usage = 14;
inline pointer page_insert_head() { return memtop; }       // ring of insertion classes on the page
inline pointer contribution_head() { return memtop - 1; }  // the contribution list
inline pointer page_list_head() { return memtop - 2; }     // the current page
inline pointer scratch_list_head() { return memtop - 3; }  // temporary token and node lists
inline pointer hold_list_head() { return memtop - 4; }     // held-over lists
inline pointer adjustment_head() { return memtop - 5; }    // material migrating out of boxes
inline pointer active_sentinel() { return memtop - 7; }    // two words: last active node
inline pointer alignment_head() { return memtop - 8; }     // the alignment preamble
inline pointer span_end_marker() { return memtop - 9; }    // end of the span list
inline pointer omit_template_list() { return memtop - 10; }  // template of omitted entries
inline pointer empty_token_list() { return memtop - 11; }  // an empty token list
inline pointer scratch_node() { return memtop - 12; }      // throw-away link target
inline pointer backup_list_head() { return memtop - 13; }  // backed-up tokens
inline pointer hi_mem_stat_min() { return memtop - 13; }   // lowest fixed high word

// Takes a one-word node when the avail list is empty: from above memend first, then by
// growing the one-word area down; stops with the main-memory overflow when it meets the
// lower area. Leaves dynused and the link to getavail.
pointer getavail_grow();

// A one-word node with link null (info undefined). No host allocation.
inline pointer getavail() {
  pointer p = avail;
  if (p != null)
    avail = link(p);
  else
    p = getavail_grow();
  link(p) = null;
  ++dynused;
  return p;
}

// Returns one one-word node to the free list.
inline void freeavail(pointer p) {
  link(p) = avail;
  avail = p;
  --dynused;
}

// Returns a null-terminated chain of one-word nodes (p may be null).
void flushlist(pointer p);

// The small blocks (2 .. small_block_max words: every node kind of a paragraph and a page)
// are freed onto a chain per size and taken from it first, so that the common requests
// cost a push and a pop instead of a walk of the ring. A parked block counts as free in
// varused but is not on the ring; the ring gets every parked block back before it would
// grow the lower area (so capacity and overflow are the ring's) and before a dump.
constexpr int small_block_max = 8;
extern pointer smallfree[small_block_max + 1];  // [s]: free s-word blocks chained through link

// The ring's allocator and its freeing, behind the small-block chains.
pointer getnode_ring(int32_t s);
void freenode_ring(pointer p, int32_t s);

// A block of s >= 2 words whose first link is null (other fields undefined); grows the
// lower area when the ring has no fit, and stops with the main-memory overflow when it
// cannot. getnode(merge_all_request) merges all neighbouring free blocks and returns
// max_halfword.
inline pointer getnode(int32_t s) {
  if (s <= small_block_max) {
    const pointer p = smallfree[s];
    if (p != null) {
      smallfree[s] = link(p);
      link(p) = null;
      varused += s;
      return p;
    }
  }
  return getnode_ring(s);
}

// Returns the block p of exactly s words (the size it was allocated with).
inline void freenode(pointer p, int32_t s) {
  if (s <= small_block_max) {
    link(p) = smallfree[s];
    smallfree[s] = p;
    varused -= s;
    return;
  }
  freenode_ring(p, s);
}

// Gives every parked small block back to the ring; whether there was any.
bool unparksmallblocks();

// Forgets the parked blocks without touching mem (its words were replaced wholesale).
void forgetsmallblocks();

// Merges neighbouring free blocks and orders the ring by address (before a dump).
void sortavail();

// The fixed words memtop - 13 .. memtop with their starting values (empty lists, sentinels).
void init_fixed_high_words();

// The initial memory of the initialising variant; mem must hold words 0 .. memtop and
// memtop must be at least 1100.
void init_memory_ini();

// After a format is loaded into mem[memmin .. memmax]: turns the words below 0 into one
// free block (when there are at least three) and clears the words above memtop, which
// getavail hands out before the one-word area grows down.
void init_extra_memory();

// Shows what was being scanned when memory ran out (the input stack's report).
void runaway();

// Debug walker: checks that the avail list, the ring and the parked small blocks are well
// formed, lie in their areas, do not overlap and agree with dynused. Returns null when all is well, else a
// short description of the first fault found.
const char* checkmem();

}  // namespace xryl
