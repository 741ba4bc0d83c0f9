// The save stack and grouping: opening and closing groups, local and global assignment
// to equivalents, after-group tokens, and the tracing of groups (their display, which
// reads the nest, is one of the show commands). Relies on the equivalents
// (memory/eqtb.h), the sparse arrays (memory/sparse.h), the printers and errors, nodes and
// the input stack.
#include "memory/savestack.h"
#include "frame/sizes.h"
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

memory_word* savestack = nullptr;
int saveptr = 0;
int maxsavestack = 0;
int curlevel = level_one;
int curgroup = bottom_level;
int curboundary = 0;
bool opengrouplines = false;

namespace {

constexpr bool in_int_region(int p) { return p >= int_base && p <= eqtb_fixed_top; }

// Tracing of an equivalents assignment, when trace_assignments is on.
void assigntrace(int p, str_number s) {
  if (int_par(trace_assignments) > 0) restoretrace(p, s);
}

}  // namespace

// Leaves the save stack empty at level 1 with no open group.
void init_savestack() {
  saveptr = 0;
  maxsavestack = 0;
  curlevel = level_one;
  curgroup = bottom_level;
  curboundary = 0;
}

// Makes sure one more push of up to seven words fits; the high-water mark follows saveptr.
void saveroomcheck() {
  if (saveptr > maxsavestack) {
    maxsavestack = saveptr;
    if (maxsavestack > savesize - 7) overflow(s_save_size, savesize);
  }
}

// Opens a group of code c: the boundary remembers the enclosing group and boundary.
void newsavelevel(int c) {
  saveroomcheck();
  if (grouplinesrecorded()) {
    savestack[saveptr].hh.rh = line;
    savestack[saveptr].hh.lh = innermosttextname();
    ++saveptr;
  }
  save_type(saveptr) = level_boundary;
  save_level(saveptr) = static_cast<quarterword>(curgroup);
  save_index(saveptr) = curboundary;
  if (curlevel == max_quarterword_level) overflow(s_grouping_levels, max_quarterword_level);
  curboundary = saveptr;
  curgroup = c;
  if (int_par(trace_groups) > 0) grouptrace(false);
  ++curlevel;
  ++saveptr;
}

// Saves equivalent p (its level is l) so that the end of the group restores it.
void eqsave(int p, int l) {
  saveroomcheck();
  if (l == level_zero) {
    save_type(saveptr) = restore_zero;
  } else {
    savestack[saveptr] = eqtb[p];
    ++saveptr;
    save_type(saveptr) = restore_old_value;
  }
  save_level(saveptr) = static_cast<quarterword>(l);
  save_index(saveptr) = p;
  ++saveptr;
}

// Releases what the meaning word w owns: one reference of a macro body, glue or sparse
// register, a paragraph shape node, or a whole box.
void eqdestroy(memory_word w) {
  const int cmd = w.qq.type;
  const pointer q = w.hh.rh;
  if (cmd >= cmd_call && cmd <= cmd_long_outer_call) {
    deletetokenref(q);
  } else if (cmd == cmd_glue_ref) {
    deleteglueref(q);
  } else if (cmd == cmd_shape_ref) {
    if (q != null) freenode(q, info(q) + info(q) + 1);
  } else if (cmd == cmd_box_ref) {
    flushnodelist(q);
  } else if (cmd == cmd_toks_register || cmd == cmd_register) {
    // Plain register modifiers are 0 .. 3; a pointer into the trees is never that low.
    if (q < 0 || q > 19) deletesaref(q);
  }
}

// Local assignment of command t and value e to a meaning location p (outside the
// integer region). The caller hands over one reference of e.
void eqdefine(int p, int t, halfword e) {
  if (Xrylmode == 1 && eq_type(p) == t && equiv(p) == e) {
    assigntrace(p, s_tr_reassigning);
    eqdestroy(eqtb[p]);
    return;
  }
  assigntrace(p, s_tr_changing);
  if (eq_level(p) == curlevel) {
    eqdestroy(eqtb[p]);
  } else if (curlevel > level_one) {
    eqsave(p, eq_level(p));
  }
  eq_level(p) = static_cast<quarterword>(curlevel);
  eq_type(p) = static_cast<quarterword>(t);
  equiv(p) = e;
  assigntrace(p, s_tr_into);
}

// Local assignment of the integer w to a location p of the integer region.
void eqworddefine(int p, int32_t w) {
  if (Xrylmode == 1 && eqtb[p].hh.rh == w) {
    assigntrace(p, s_tr_reassigning);
    return;
  }
  assigntrace(p, s_tr_changing);
  if (int_region_levels[p] != curlevel) {
    eqsave(p, int_region_levels[p]);
    int_region_levels[p] = static_cast<unsigned char>(curlevel);
  }
  eqtb[p].hh.rh = w;
  assigntrace(p, s_tr_into);
}

// Global assignment to a meaning location: nothing is saved; level 1 survives unsave.
void geqdefine(int p, int t, halfword e) {
  assigntrace(p, s_tr_globally_changing);
  eqdestroy(eqtb[p]);
  eq_level(p) = level_one;
  eq_type(p) = static_cast<quarterword>(t);
  equiv(p) = e;
  assigntrace(p, s_tr_into);
}

// Global assignment to a location of the integer region.
void geqworddefine(int p, int32_t w) {
  assigntrace(p, s_tr_globally_changing);
  eqtb[p].hh.rh = w;
  int_region_levels[p] = level_one;
  assigntrace(p, s_tr_into);
}

// Keeps token t for insertion after the current group; outside every group it is dropped.
void saveforafter(halfword t) {
  if (curlevel > level_one) {
    saveroomcheck();
    save_type(saveptr) = insert_token;
    save_level(saveptr) = level_zero;
    save_index(saveptr) = t;
    ++saveptr;
  }
}

// Closes the innermost group: pops its entries back to the boundary, restoring what was
// saved (unless a global assignment came since) and putting back the after-group tokens.
void unsave() {
  if (curlevel <= level_one) confusion(s_unsave_at_outer_level);
  --curlevel;
  bool extend_list = false;  // a token of this group already opened a backed-up list
  for (;;) {
    --saveptr;
    if (save_type(saveptr) == level_boundary) break;
    int p = save_index(saveptr);
    if (save_type(saveptr) == insert_token) {
      const halfword t = curtok;
      curtok = p;
      if (extend_list) {
        // Older tokens go in front of the list, so they are read first.
        const pointer q = getavail();
        info(q) = curtok;
        link(q) = curinput.loc;
        curinput.loc = q;
        curinput.start = q;
        if (curtok < 768) {
          if (curtok < 512) --alignstate; else ++alignstate;
        }
      } else {
        backinput();
        extend_list = Xrylmode == 1;
      }
      curtok = t;
      continue;
    }
    if (save_type(saveptr) == restore_sa) {
      sarestore();
      sachain = p;
      salevel = save_level(saveptr);
      continue;
    }
    int l = level_zero;
    if (save_type(saveptr) == restore_old_value) {
      l = save_level(saveptr);
      --saveptr;
    } else {
      savestack[saveptr] = eqtb[undefined_control_sequence];
    }
    if (in_int_region(p)) {
      if (int_region_levels[p] != level_one) {
        eqtb[p] = savestack[saveptr];
        int_region_levels[p] = static_cast<unsigned char>(l);
        if (int_par(trace_group_restores) > 0) restoretrace(p, s_tr_restoring);
      } else if (int_par(trace_group_restores) > 0) {
        restoretrace(p, s_tr_retaining);
      }
    } else if (eq_level(p) == level_one) {
      eqdestroy(savestack[saveptr]);
      if (int_par(trace_group_restores) > 0) restoretrace(p, s_tr_retaining);
    } else {
      eqdestroy(eqtb[p]);
      eqtb[p] = savestack[saveptr];
      if (int_par(trace_group_restores) > 0) restoretrace(p, s_tr_restoring);
    }
  }
  if (int_par(trace_groups) > 0) grouptrace(true);
  if (grpstack != nullptr && grpstack[inopen] == curboundary) groupwarning();
  curgroup = save_level(saveptr);
  curboundary = save_index(saveptr);
  if (grouplinesrecorded()) --saveptr;
}

// One diagnostic line "{s <the equivalent p>}".
void restoretrace(int p, str_number s) {
  begindiagnostic();
  printchar('{');
  print(s);
  printchar(' ');
  showeqtb(p);
  printchar('}');
  enddiagnostic(false);
}

// The kind and level of the innermost group, as in "simple group (level 1)".
static void printgroupkind() {
  switch (curgroup) {
    case bottom_level:
      print(s_grp_bottom_level);
      return;
    case simple_group:
    case semi_simple_group:
      if (curgroup == semi_simple_group) print(s_grp_semi_prefix);
      print(s_grp_simple);
      break;
    case hbox_group:
    case adjusted_hbox_group:
      if (curgroup == adjusted_hbox_group) print(s_grp_adjusted_prefix);
      print(s_grp_hbox);
      break;
    case vbox_group: print(s_grp_vbox); break;
    case vtop_group: print(s_grp_vtop); break;
    case align_group:
    case no_align_group:
      if (curgroup == no_align_group) print(s_grp_no_align_prefix);
      print(s_grp_align);
      break;
    case output_group: print(s_grp_output); break;
    case disc_group: print(s_grp_disc); break;
    case insert_group: print(s_grp_insert); break;
    case vcenter_group: print(s_grp_vcenter); break;
    default:  // the math groups
      print(s_grp_math);
      if (curgroup == math_choice_group) print(s_grp_math_choice);
      else if (curgroup == math_shift_group) print(s_grp_math_shift);
      else if (curgroup == math_left_group) print(s_grp_math_left);
      break;
  }
  print(s_grp_level);
  printint(curlevel);
  printchar(')');
}

// Names the innermost group, its level and, where lines are recorded, the line where it
// began (read from the word below the boundary at saveptr).
void printgroup(bool e) {
  printgroupkind();
  if (curgroup == bottom_level) return;
  // The line word exists only where lines are recorded; otherwise the word below the
  // boundary belongs to something else.
  if (grouplinesrecorded() && saveptr > 0 && saved(-1) != 0) {
    print(e ? s_grp_opened_at_line : s_grp_at_line);
    printint(saved(-1));
  }
}

// One diagnostic line for entering (e false) or leaving (e true) the innermost group.
void grouptrace(bool e) {
  begindiagnostic();
  printchar('{');
  print(e ? s_tr_leaving : s_tr_entering);
  printchar(' ');
  printgroup(e);
  printchar('}');
  enddiagnostic(false);
}

// The group at saveptr ends while the file it was opened in is no longer the current one:
// the open files that recorded this boundary now record the enclosing one, and the author
// is warned when trace_nesting_problems asks for it.
void groupwarning() {
  int base = inputptr;
  inputstack[base] = curinput;
  int i = inopen;
  bool w = false;
  while (i > 0 && grpstack[i] == curboundary) {
    if (int_par(trace_nesting_problems) > 0) {
      while (base > 0 && (inputstack[base].state == st_token_list ||
                          inputstack[base].index > i))
        --base;
      if (inputstack[base].name > 17) w = true;
    }
    grpstack[i] = save_index(saveptr);
    --i;
  }
  if (w) {
    printnl(s_grp_warning_begin);
    printgroup(true);
    print(s_grp_warning_end);
    println();
    if (int_par(trace_nesting_problems) > 1) showcontext();
    if (history == run_clean) history = run_warned;
  }
}

bool grouplinesrecorded() { return Xrylmode == 1 || opengrouplines; }

// One step of a walk over the open groups: from the boundary at saveptr to the enclosing
// group's, as if the group had ended.
void stepoutward() {
  --curlevel;
  curgroup = save_level(saveptr);
  saveptr = save_index(saveptr);
}

void listopengroups() {
  const int v = saveptr, l = curlevel, c = curgroup;
  saveptr = curboundary;
  --curlevel;
  while (curgroup != bottom_level) {
    const int opened = saved(-1), file = savestack[saveptr - 1].hh.lh;
    printnl(s_empty);
    if (filelineerrors) {
      printfileline(file, opened);
      printgroupkind();
      print(s_grp_still_open);
    } else {
      print(s_grp_show_prefix);
      printgroup(true);
      print(s_grp_opened_in);
      printtextname(file);
    }
    stepoutward();
  }
  saveptr = v;
  curlevel = l;
  curgroup = c;
}
}  // namespace xryl
