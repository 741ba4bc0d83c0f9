// TEMPORARY seam: minimal stand-ins for pieces other subsystems own, so that the save
// stack and the sparse arrays build and can be tested alone. Delete with
// seam_savestack.h once mem, nodes, cmdchr, the displays, the input stack, the nest and
// the run sequence are merged. Nothing here is the real behaviour of those pieces.
#include "memory/seam_savestack.h"
#include "frame/sizes.h"
#include <cstdlib>
#include "strings/print.h"

namespace xryl {

// ---- memory: a bump allocator with exact-size reuse (temporary) ----
int varused = 0;
int dynused = 0;
namespace {
pointer seam_lo = 20;        // next unused word of the variable-size area
pointer seam_hi = 0;         // lowest used word of the one-word area
pointer seam_free[16];       // freed blocks by size, chained through link
pointer seam_avail = null;   // freed one-word nodes
}  // namespace

void init_memory_ini() {
  for (int k = 0; k < 20; ++k) mem[k].bits = 0;
  for (pointer g = zero_glue_spec; g <= negative_fil_glue_spec; g += 4)
    glue_ref_count(g) = null + 1;
  seam_lo = 20;
  seam_hi = memtop + 1;
  for (auto& f : seam_free) f = null;
  seam_avail = null;
  varused = 20;
  dynused = 0;
}

pointer getnode(int s) {
  pointer p;
  if (s < 16 && seam_free[s] != null) {
    p = seam_free[s];
    seam_free[s] = link(p);
  } else {
    p = seam_lo;
    seam_lo += s;
    if (seam_lo >= seam_hi) std::abort();
  }
  link(p) = null;
  varused += s;
  return p;
}

void freenode(pointer p, int s) {
  link(p) = seam_free[s];
  seam_free[s] = p;
  varused -= s;
}

pointer getavail() {
  pointer p = seam_avail;
  if (p != null) {
    seam_avail = link(p);
  } else {
    p = --seam_hi;
    if (seam_hi <= seam_lo) std::abort();
  }
  link(p) = null;
  ++dynused;
  return p;
}

void flushlist(pointer p) {
  while (p != null) {
    const pointer q = link(p);
    link(p) = seam_avail;
    seam_avail = p;
    --dynused;
    p = q;
  }
}

// ---- nodes (temporary) ----
void deleteglueref(pointer p) {
  if (glue_ref_count(p) == null) freenode(p, 4);
  else --glue_ref_count(p);
}

void deletetokenref(pointer p) {
  if (token_ref_count(p) == null) flushlist(p);
  else --token_ref_count(p);
}

// Temporary: frees a chain of seven-word box nodes only.
void flushnodelist(pointer p) {
  while (p != null) {
    const pointer q = link(p);
    freenode(p, 7);
    p = q;
  }
}

// ---- displays (temporary: numbers instead of names) ----
int depththreshold = 0;
int breadthmax = 0;

void printcmdchr(int cmd, int chr) {
  printchar('[');
  printint(cmd);
  printchar(',');
  printint(chr);
  printchar(']');
}

void showeqtb(int n) {
  printchar('#');
  printint(n);
}

void printspec(pointer p, str_number s) {
  printscaled(intval(p + 1));
  print(s);
}

void shownodelist(pointer p) {
  printchar('@');
  printint(p);
}

void showtokenlist(pointer p, pointer, int) {
  for (; p != null; p = link(p)) {
    printint(info(p));
    printchar(' ');
  }
}

// ---- input stack (temporary) ----
namespace {
instaterecord seam_stack[32];
int seam_grp[32];
}  // namespace
instaterecord curinput{};
instaterecord* inputstack = seam_stack;
int inputptr = 0;
int inopen = 0;
int line = 0;
int* grpstack = seam_grp;
int alignstate = 1000000;
halfword curtok = 0;

void backinput() {
  const pointer p = getavail();
  info(p) = curtok;
  if (curtok < 768) {
    if (curtok < 512) --alignstate; else ++alignstate;
  }
  inputstack[inputptr++] = curinput;
  curinput.statefield = st_token_list;
  curinput.indexfield = 3;
  curinput.startfield = p;
  curinput.locfield = p;
}

void showcontext() { printnl('<'); }

// ---- semantic nest (temporary) ----
namespace {
liststaterecord seam_nest[32];
}  // namespace
liststaterecord* nest = seam_nest;
int nestptr = 0;
liststaterecord curlist{};

// ---- run sequence (temporary) ----
int Xrylmode = 0;

}  // namespace xryl
