// The sparse register arrays: lookup and creation of elements in the per-kind trees,
// their reference counts, local and global assignment with save records, and tracing.
// Relies on the allocators and node releases, the save stack
// (memory/savestack.h) for the restore entries, and the printers.
#include "memory/sparse.h"
#include "memory/savestack.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

pointer saroot[7];
pointer curptr = null;
memory_word sanull;
pointer sachain = null;
int salevel = level_zero;
int maxregnum = 255;
str_number maxreghelpline = s_bad_register_code_help_compat;

namespace {

// One trace line of an assignment, when trace_assignments is on.
void satrace(pointer p, str_number s) {
  if (int_par(trace_assignments) > 0) showsa(p, s);
}

}  // namespace

// Start of both variants: no mark classes, no pending save records.
void init_sparse() {
  saroot[kind_mark_class] = null;
  sanull.hh.lh = null;
  sanull.hh.rh = null;
  sachain = null;
  salevel = level_zero;
  curptr = null;
}

// Start of the initialising variant: every tree empty, the compatibility limit.
void init_sparse_ini() {
  init_sparse();
  for (int k = kind_int; k <= kind_toks; ++k) saroot[k] = null;
  set_register_limit(false);
}

// Chooses the register limit and the help line of its error for the mode.
void set_register_limit(bool extended) {
  maxregnum = extended ? 32767 : 255;
  maxreghelpline = extended ? s_bad_register_code_help_extended : s_bad_register_code_help_compat;
}

// Returns n when it is a legal register number; otherwise reports it and returns 0.
int checkregisternum(int n) {
  if (n >= 0 && n <= maxregnum) return n;
  printerr(s_bad_register_code);
  help(maxreghelpline, s_bad_register_code_help_zeroed);
  interror(n);
  return 0;
}

// Makes a fresh index node with key i below q (null for a root); curptr is the node.
void newindex(int i, pointer q) {
  curptr = getnode(index_node_size);
  sparse_key(curptr) = static_cast<quarterword>(i);
  used_slots(curptr) = 0;
  parent(curptr) = q;
  for (int k = 1; k < index_node_size; ++k) mem[curptr + k] = sanull;
}

// Sets curptr to the element of kind t and number n (0 .. 65535). A missing element is
// null unless create is set; then it is made, with any missing index nodes above it,
// holding its kind's default value and no holder.
void findsaelement(int t, int n, bool create) {
  const int d[4] = {(n >> 12) & 15, (n >> 8) & 15, (n >> 4) & 15, n & 15};
  pointer q = saroot[t];
  int k = 0;  // index levels passed: q is the node of level k + 1
  if (q == null) {
    curptr = null;
    if (!create) return;
    newindex(t, null);
    saroot[t] = curptr;
    q = curptr;
  } else {
    while (k < 3) {
      const pointer r = sa_slot(q, d[k]);
      if (r == null) break;
      q = r;
      ++k;
    }
    if (k == 3) {
      curptr = sa_slot(q, d[3]);
      if (curptr != null || !create) return;
    } else if (!create) {
      curptr = null;
      return;
    }
  }
  for (; k < 3; ++k) {
    newindex(d[k], q);
    sa_slot(q, d[k]) = curptr;
    ++used_slots(q);
    q = curptr;
  }
  pointer p;
  if (t == kind_mark_class) {
    p = getnode(mark_class_node_size);
    for (int w = 1; w < mark_class_node_size; ++w) mem[p + w] = sanull;
  } else {
    if (t <= kind_dimen) {
      p = getnode(word_node_size);
      int_value(p) = 0;
      reg_number(p) = n;
    } else {
      p = getnode(pointer_node_size);
      if (t <= kind_mu_glue) {
        value_ptr(p) = zero_glue_spec;
        add_glue_ref(zero_glue_spec);
      } else {
        value_ptr(p) = null;
      }
    }
    ref_count(p) = null;
  }
  sparse_key(p) = static_cast<quarterword>(16 * t + d[3]);
  def_level(p) = level_one;
  parent(p) = q;
  sa_slot(q, d[3]) = p;
  ++used_slots(q);
  curptr = p;
}

// Drops one holder of register element q. An element left with no holder and its default
// value is freed, and so is every index node that it leaves empty.
void deletesaref(pointer q) {
  --ref_count(q);
  if (ref_count(q) != null) return;
  int s;
  if (sparse_key(q) < key_glue_min) {
    if (int_value(q) != 0) return;
    s = word_node_size;
  } else {
    if (sparse_key(q) < key_box_min) {
      if (value_ptr(q) != zero_glue_spec) return;
      deleteglueref(zero_glue_spec);
    } else if (value_ptr(q) != null) {
      return;
    }
    s = pointer_node_size;
  }
  for (;;) {
    const int i = sparse_key(q) % 16;
    const pointer p = parent(q);
    freenode(q, s);
    if (p == null) {  // q was a root, whose key is its kind
      saroot[i] = null;
      return;
    }
    sa_slot(p, i) = null;
    --used_slots(p);
    if (used_slots(p) > 0) return;
    q = p;
    s = index_node_size;
  }
}

// One diagnostic line "{s <register>=<value>}" for element p.
void showsa(pointer p, str_number s) {
  begindiagnostic();
  printchar('{');
  print(s);
  printchar(' ');
  if (p == null) {
    printchar('?');
  } else {
    const int t = sparse_key(p) / 16;
    if (t < kind_box) {
      printcmdchr(cmd_register, p);
    } else if (t == kind_box) {
      printcmdchr(cmd_make_box, 0);
      printsanum(p);
    } else if (t == kind_toks) {
      printcmdchr(cmd_toks_register, p);
    } else {
      printchar('?');
    }
    printchar('=');
    if (t == kind_int) {
      printint(int_value(p));
    } else if (t == kind_dimen) {
      printscaled(int_value(p));
      print(s_grp_unit_pt);
    } else if (t == kind_glue || t == kind_mu_glue) {
      printspec(value_ptr(p), t == kind_glue ? s_grp_unit_pt : s_sa_unit_mu);
    } else if (t == kind_box) {
      if (value_ptr(p) == null) {
        print(s_sa_void);
      } else {
        depththreshold = 0;
        breadthmax = 1;
        shownodelist(value_ptr(p));
      }
    } else if (t == kind_toks) {
      if (value_ptr(p) != null) showtokenlist(link(value_ptr(p)), null, 32);
    } else {
      printchar('?');
    }
  }
  printchar('}');
  enddiagnostic(false);
}

// Records element p's value and level on sachain, opening the group's restore entry on
// the save stack at the first such record. The record holds a reference to p and owns
// p's value pointer from now on.
void sasave(pointer p) {
  if (curlevel != salevel) {
    saveroomcheck();
    save_type(saveptr) = restore_sa;
    save_level(saveptr) = static_cast<quarterword>(salevel);
    save_index(saveptr) = sachain;
    ++saveptr;
    sachain = null;
    salevel = curlevel;
  }
  int i = sparse_key(p);
  pointer q;
  if (i < key_glue_min) {
    if (int_value(p) == 0) {
      q = getnode(pointer_node_size);
      i = saved_zero_key;
    } else {
      q = getnode(word_node_size);
      saved_int(q) = int_value(p);
    }
    saved_ptr(q) = null;
  } else {
    q = getnode(pointer_node_size);
    saved_ptr(q) = value_ptr(p);
  }
  saved_element(q) = p;
  sparse_key(q) = static_cast<quarterword>(i);
  def_level(q) = def_level(p);
  link(q) = sachain;
  sachain = q;
  add_sa_ref(p);
}

// Releases the value pointer of element (or save record) p of kinds 2 .. 5.
void sadestroy(pointer p) {
  const pointer v = value_ptr(p);
  if (sparse_key(p) < key_box_min) {
    deleteglueref(v);
  } else if (v != null) {
    if (sparse_key(p) < key_toks_min) flushnodelist(v);
    else deletetokenref(v);
  }
}

// Local assignment of value pointer e to element p of kinds 2 .. 5; the caller hands over
// one reference of e.
void sadef(pointer p, pointer e) {
  add_sa_ref(p);
  if (value_ptr(p) == e) {
    satrace(p, s_tr_reassigning);
    sadestroy(p);
  } else {
    satrace(p, s_tr_changing);
    if (def_level(p) == curlevel) sadestroy(p);
    else sasave(p);
    def_level(p) = static_cast<quarterword>(curlevel);
    value_ptr(p) = e;
    satrace(p, s_tr_into);
  }
  deletesaref(p);
}

// Local assignment of the integer w to element p of kinds 0 and 1.
void sawdef(pointer p, int32_t w) {
  add_sa_ref(p);
  if (int_value(p) == w) {
    satrace(p, s_tr_reassigning);
  } else {
    satrace(p, s_tr_changing);
    if (def_level(p) != curlevel) sasave(p);
    def_level(p) = static_cast<quarterword>(curlevel);
    int_value(p) = w;
    satrace(p, s_tr_into);
  }
  deletesaref(p);
}

// Global assignment of value pointer e to element p of kinds 2 .. 5: nothing is saved.
void gsadef(pointer p, pointer e) {
  add_sa_ref(p);
  satrace(p, s_tr_globally_changing);
  sadestroy(p);
  def_level(p) = level_one;
  value_ptr(p) = e;
  satrace(p, s_tr_into);
  deletesaref(p);
}

// Global assignment of the integer w to element p of kinds 0 and 1.
void gsawdef(pointer p, int32_t w) {
  add_sa_ref(p);
  satrace(p, s_tr_globally_changing);
  def_level(p) = level_one;
  int_value(p) = w;
  satrace(p, s_tr_into);
  deletesaref(p);
}

// Undoes the records of sachain, newest first, at the end of their group. An element
// assigned globally meanwhile keeps its value and the record's value is released.
void sarestore() {
  while (sachain != null) {
    const pointer r = sachain;
    const pointer p = saved_element(r);
    if (def_level(p) == level_one) {
      if (sparse_key(p) >= key_glue_min) sadestroy(r);
      if (int_par(trace_group_restores) > 0) showsa(p, s_tr_retaining);
    } else {
      if (sparse_key(p) < key_glue_min) {
        int_value(p) = sparse_key(r) < key_glue_min ? saved_int(r) : 0;
      } else {
        sadestroy(p);
        value_ptr(p) = saved_ptr(r);
      }
      def_level(p) = def_level(r);
      if (int_par(trace_group_restores) > 0) showsa(p, s_tr_restoring);
    }
    deletesaref(p);
    sachain = link(r);
    freenode(r, sparse_key(r) < key_glue_min ? word_node_size : pointer_node_size);
  }
}

}  // namespace xryl
