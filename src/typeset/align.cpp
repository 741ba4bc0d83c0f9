// Alignment: preambles, rows, entries, spans and the final setting of the boxes. Relies on
// the nest, the save stack, expansion and the tokenizer's entry-end hook, packaging, the
// assignments of a display's end and the page builder.
#include "typeset/align.h"
#include <cstdint>
#include "control/nest.h"
#include "control/paragraph.h"
#include "control/prefixed.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/bidi.h"
#include "typeset/pack.h"
#include "typeset/pagebuilder.h"
#include "control/mathcmds.h"
#include "typeset/mathlayout.h"

namespace xryl {

pointer alignptr = null;
pointer curalign = null;
pointer curspan = null;
pointer curloop = null;
pointer curhead = null;
pointer curtail = null;

namespace {

constexpr quarterword column_glue_subtype = alignment_column_glue + 1;
constexpr halfword end_template_token = cs_token_flag + frozen_end_template_cs;
constexpr int preamble_state = -1000000;  // alignstate while the preamble is read
constexpr int between_entries = 1000000;  // alignstate outside every entry

// The column glue that follows a column record, or the record after a column glue.
inline pointer next_column(pointer p) { return link(link(p)); }

// Sums of dimensions that may pass the 32-bit range on absurd input saturate there.
scaled sum(int64_t x) {
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<scaled>(x);
}

// A new glue node sharing the column glue specification g.
pointer column_glue(pointer g) {
  pointer p = newglue(g);
  subtype(p) = column_glue_subtype;
  return p;
}

// A copy of the token list p (no reference count).
pointer copy_tokens(pointer p) {
  pointer q = hold_list_head();
  for (; p != null; p = link(p)) {
    link(q) = getavail();
    q = link(q);
    info(q) = info(p);
  }
  link(q) = null;
  return link(hold_list_head());
}

// The next token of a preamble: span commands expand the token after them, and
// assignments to the column glue are carried out at once.
void getpreambletoken() {
  for (;;) {
    gettoken();
    while (curchr == span_code && curcmd == cmd_tab_mark) {
      gettoken();
      if (curcmd > max_command) {
        expand();
        gettoken();
      }
    }
    if (curcmd == cmd_endv) fatalerror(s_al_interwoven);
    if (curcmd != cmd_assign_glue || curchr != glue_base + alignment_column_glue) return;
    scanoptionalequals();
    scannormalglue();
    if (int_par(global_definition_mode) > 0)
      geqdefine(glue_base + alignment_column_glue, cmd_glue_ref, curval);
    else
      eqdefine(glue_base + alignment_column_glue, cmd_glue_ref, curval);
  }
}

// Reads the preamble up to its row end into column glue and column records.
void scanpreamble() {
  preamble() = null;
  curalign = alignment_head();
  curloop = null;
  scannerstatus = ss_aligning;
  notescanstart();
  alignstate = preamble_state;
  for (;;) {
    link(curalign) = newparamglue(alignment_column_glue);
    curalign = link(curalign);
    if (curcmd == cmd_car_ret) break;
    // The part before the entry marker; spaces before its first token are dropped.
    pointer p = hold_list_head();
    link(p) = null;
    for (;;) {
      getpreambletoken();
      if (curcmd == cmd_mac_param) break;
      if (curcmd <= cmd_car_ret && curcmd >= cmd_tab_mark && alignstate == preamble_state) {
        if (p == hold_list_head() && curloop == null && curcmd == cmd_tab_mark) {
          curloop = curalign;  // the preamble repeats from here
          continue;
        }
        printerr(s_al_missing_marker);
        help(s_al_missing_marker_help1, s_al_missing_marker_help2, s_al_missing_marker_help3);
        backerror();
        break;
      }
      if (curcmd != cmd_spacer || p != hold_list_head()) {
        link(p) = getavail();
        p = link(p);
        info(p) = curtok;
      }
    }
    link(curalign) = newnullbox();
    curalign = link(curalign);
    info(curalign) = span_end_marker();
    width(curalign) = unmeasured_width;
    u_part(curalign) = link(hold_list_head());
    // The part after the marker, closed by the end-of-template token.
    p = hold_list_head();
    link(p) = null;
    for (;;) {
      getpreambletoken();
      if (curcmd <= cmd_car_ret && curcmd >= cmd_tab_mark && alignstate == preamble_state) break;
      if (curcmd == cmd_mac_param) {
        printerr(s_al_only_one_marker);
        help(s_al_only_one_marker_help1, s_al_only_one_marker_help2,
             s_al_only_one_marker_help3);
        error();
        continue;
      }
      link(p) = getavail();
      p = link(p);
      info(p) = curtok;
    }
    link(p) = getavail();
    p = link(p);
    info(p) = end_template_token;
    v_part(curalign) = link(hold_list_head());
  }
  scannerstatus = ss_normal;
}

// The next token with expansion that is not a space; protected macros stay unexpanded.
void skip_spaces_expanding() {
  do getxorprotected(); while (curcmd == cmd_spacer);
}

// The number of columns from the record where the current entry began to the record q.
int columns_from_span(pointer q) {
  int n = 0;
  for (pointer r = curspan; r != q; r = next_column(r)) ++n;
  return n;
}

// Packs the finished entry of curalign into an unset node appended to the row, records
// its width for its column or its run of spanned columns, and appends the column glue.
void package_entry() {
  pointer u;
  scaled w;
  if (mode() == -horizontal_mode) {
    adjusttail = curtail;
    u = hpack(link(head()), 0, additional);
    w = width(u);
    curtail = adjusttail;
    adjusttail = null;
  } else {
    u = vpackage(link(head()), 0, additional, 0);
    w = height(u);
  }
  int n = 0;
  if (curspan != curalign) {
    n = columns_from_span(curalign);
    if (n > max_span_count) confusion(s_al_confusion_records);  // fincol keeps n in range
    pointer q = curspan;
    while (link(info(q)) < n) q = info(q);
    if (link(info(q)) > n) {
      pointer s = getnode(span_node_size);
      info(s) = info(q);
      link(s) = n;
      info(q) = s;
      width(s) = w;
    } else if (width(info(q)) < w) {
      width(info(q)) = w;
    }
  } else if (w > width(curalign)) {
    width(curalign) = w;
  }
  type(u) = unset_node;
  span_count(u) = static_cast<quarterword>(n);
  int o = highest_order(totalstretch);
  glue_order(u) = static_cast<quarterword>(o);
  glue_stretch(u) = totalstretch[o];
  o = highest_order(totalshrink);
  glue_sign(u) = static_cast<quarterword>(o);
  glue_shrink(u) = totalshrink[o];
  popnest();
  tail_append(u);
  tail_append(column_glue(glue_ptr(link(curalign))));
}

// Adds a column record after the column glue q, with templates copied from the record
// after curloop, and the column glue that follows that record.
void lengthen_preamble(pointer q) {
  link(q) = newnullbox();
  pointer p = link(q);
  info(p) = span_end_marker();
  width(p) = unmeasured_width;
  curloop = link(curloop);
  u_part(p) = copy_tokens(u_part(curloop));
  v_part(p) = copy_tokens(v_part(curloop));
  curloop = link(curloop);
  link(p) = column_glue(glue_ptr(curloop));
}

// Moves the span records of column record q (whose width is final) to the next record p,
// each one column shorter and narrower by q's width and its column glue; records of one
// extra column raise p's own width.
void merge_spans(pointer q, pointer p) {
  const int64_t t = int64_t(width(q)) + width(glue_ptr(link(q)));
  pointer r = info(q);
  pointer s = span_end_marker();
  info(s) = p;  // so that the walk below starts with p's own span list
  int n = 1;
  do {
    width(r) = sum(width(r) - t);
    const pointer u = info(r);
    while (link(r) > n) {
      s = info(s);
      n = link(info(s)) + 1;
    }
    if (link(r) < n) {
      info(r) = info(s);
      info(s) = r;
      --link(r);
      s = r;
    } else {
      if (width(r) > width(info(s))) width(info(s)) = width(r);
      freenode(r, span_node_size);
    }
    r = u;
  } while (r != span_end_marker());
}

// Fixes every column's width, turning the column records into empty unset nodes.
void fix_column_widths() {
  pointer q = link(preamble());
  do {
    flushlist(u_part(q));
    flushlist(v_part(q));
    const pointer p = next_column(q);
    if (width(q) == unmeasured_width) {
      width(q) = 0;
      const pointer r = link(q);
      const pointer s = glue_ptr(r);
      if (s != zero_glue_spec) {
        add_glue_ref(zero_glue_spec);
        deleteglueref(s);
        glue_ptr(r) = zero_glue_spec;
      }
    }
    if (info(q) != span_end_marker()) merge_spans(q, p);
    type(q) = unset_node;
    span_count(q) = 0;
    height(q) = 0;
    depth(q) = 0;
    glue_order(q) = normal;
    glue_sign(q) = normal;
    glue_stretch(q) = 0;
    glue_shrink(q) = 0;
    q = p;
  } while (q != null);
}

// Packs the preamble to the size the alignment asked for; the result decides how the
// column glue of every row is set.
pointer pack_preamble() {
  saveptr -= 2;
  packbeginline = -mode_line();
  pointer p;
  if (mode() == -vertical_mode) {
    const scaled mark = dimen_par(overfull_mark_width);
    dimen_par(overfull_mark_width) = 0;  // one mark per row would be wrong; none at all
    p = hpack(preamble(), saved(1), saved(0));
    dimen_par(overfull_mark_width) = mark;
  } else {
    for (pointer q = link(preamble()); q != null; q = next_column(q)) {
      height(q) = width(q);
      width(q) = 0;
    }
    p = vpackage(preamble(), saved(1), saved(0), max_dimen);
    for (pointer q = link(preamble()); q != null; q = next_column(q)) {
      width(q) = height(q);
      height(q) = 0;
    }
  }
  packbeginline = 0;
  return p;
}

// Sets the glue of the unset entry r as if its size were t instead of its natural size.
void set_entry_glue(pointer r, scaled natural, scaled t) {
  if (t == natural) {
    glue_sign(r) = normal;
    glue_order(r) = normal;
    glue_set(r) = 0.0;
  } else if (t > natural) {
    const scaled total = glue_stretch(r);
    glue_sign(r) = stretching;
    glue_set(r) = total == 0 ? 0.0 : (double(t) - double(natural)) / double(total);
  } else {
    const scaled total = glue_shrink(r);
    glue_order(r) = glue_sign(r);  // the shrink order
    glue_sign(r) = shrinking;
    if (total == 0)
      glue_set(r) = 0.0;
    else if (glue_order(r) == normal && int64_t(natural) - t > total)
      glue_set(r) = 1.0;
    else
      glue_set(r) = (double(natural) - double(t)) / double(total);
  }
}

// Turns the unset row q into a box set like the packed preamble p, and each of its
// entries into a box of its columns' size; spanned columns get empty boxes and column
// glue after the entry, so that every row has the same structure.
void set_row(pointer q, pointer p, scaled o, bool in_display) {
  if (mode() == -vertical_mode) {
    type(q) = hlist_node;
    width(q) = width(p);
    if (in_display) subtype(q) = box_display;  // positioned by the display code
  } else {
    type(q) = vlist_node;
    height(q) = height(p);
  }
  glue_order(q) = glue_order(p);
  glue_sign(q) = glue_sign(p);
  glue_set(q) = glue_set(p);
  shift_amount(q) = o;
  pointer r = link(list_ptr(q));
  pointer s = link(list_ptr(p));
  do {
    int n = span_count(r);
    int64_t t = width(s);
    const scaled w = width(s);
    pointer u = hold_list_head();
    while (n > 0) {
      --n;
      s = link(s);
      const pointer v = glue_ptr(s);
      link(u) = column_glue(v);
      u = link(u);
      t += width(v);
      if (glue_sign(p) == stretching) {
        if (stretch_order(v) == glue_order(p)) t += zround(glue_set(p) * double(stretch(v)));
      } else if (glue_sign(p) == shrinking) {
        if (shrink_order(v) == glue_order(p)) t -= zround(glue_set(p) * double(shrink(v)));
      }
      s = link(s);
      link(u) = newnullbox();
      u = link(u);
      t += width(s);
      if (mode() == -vertical_mode) {
        width(u) = width(s);
      } else {
        type(u) = vlist_node;
        height(u) = width(s);
      }
    }
    if (mode() == -vertical_mode) {
      height(r) = height(q);
      depth(r) = depth(q);
      set_entry_glue(r, width(r), sum(t));
      width(r) = w;
      type(r) = hlist_node;
    } else {
      width(r) = width(q);
      set_entry_glue(r, height(r), sum(t));
      height(r) = w;
      type(r) = vlist_node;
    }
    subtype(r) = 0;
    shift_amount(r) = 0;
    if (u != hold_list_head()) {
      link(u) = link(r);
      link(r) = link(hold_list_head());
      r = u;
    }
    r = link(link(r));
    s = link(link(s));
  } while (r != null);
}

// Sets every row of the current list, and stretches the running dimensions of rules
// from no-align material to the alignment's size. A rule shifted to the display's
// indentation goes into a box of its own, which becomes the tail when the rule was.
void set_rows(pointer p, scaled o, bool in_display) {
  pointer s = head();
  for (pointer q = link(head()); q != null; s = q, q = link(q)) {
    if (is_char_node(q)) continue;
    if (type(q) == unset_node) {
      set_row(q, p, o, in_display);
    } else if (type(q) == rule_node) {
      if (is_running(width(q))) width(q) = width(p);
      if (is_running(height(q))) height(q) = height(p);
      if (is_running(depth(q))) depth(q) = depth(p);
      if (o != 0) {
        const pointer r = link(q);
        link(q) = null;
        q = hpack(q, 0, additional);
        shift_amount(q) = o;
        link(q) = r;
        link(s) = q;
        if (r == null) tail() = q;
      }
    }
  }
}

// After an alignment that filled a display: the display must end with $$ here.
void check_display_end() {
  doassignments();
  if (curcmd != cmd_math_shift) {
    printerr(s_al_missing_dollars);
    help(s_al_missing_dollars_help1, s_al_missing_dollars_help2);
    backerror();
    return;
  }
  checkseconddollar();
}

}  // namespace

void pushalignment() {
  const pointer p = getnode(align_stack_node_size);
  link(p) = alignptr;
  info(p) = curalign;
  info(p + 1) = preamble();
  link(p + 1) = curspan;
  intval(p + 2) = curloop;
  intval(p + 3) = alignstate;
  info(p + 4) = curhead;
  link(p + 4) = curtail;
  alignptr = p;
  curhead = getavail();
}

void popalignment() {
  freeavail(curhead);
  const pointer p = alignptr;
  curtail = link(p + 4);
  curhead = info(p + 4);
  alignstate = intval(p + 3);
  curloop = intval(p + 2);
  curspan = link(p + 1);
  preamble() = info(p + 1);
  curalign = info(p);
  alignptr = link(p);
  freenode(p, align_stack_node_size);
}

void initalign() {
  const pointer savecs = curcs;
  pushalignment();
  alignstate = preamble_state;
  if (mode() == math_mode && (tail() != head() || pending_fraction() != null)) {
    printerr(s_al_improper_display);
    help(s_al_improper_display_help1, s_al_improper_display_help2,
         s_al_improper_display_help3);
    error();
    flushmath();
  }
  pushnest();
  if (mode() == math_mode) {
    mode() = -vertical_mode;
    prev_depth() = nest[nestptr - 2].aux.hh.rh;
  } else if (mode() > 0) {
    mode() = static_cast<int16_t>(-mode());
  }
  scanspec(align_group, false);
  warningindex = savecs;
  scanpreamble();
  newsavelevel(align_group);
  if (equiv(every_cr_loc) != null) begintokenlist(equiv(every_cr_loc), tl_every_cr);
  alignpeek();
}

void alignpeek() {
  for (;;) {
    alignstate = between_entries;
    skip_spaces_expanding();
    if (curcmd == cmd_no_align) {
      scanleftbrace();
      newsavelevel(no_align_group);
      if (mode() == -vertical_mode) normalparagraph();
    } else if (curcmd == cmd_right_brace) {
      finalign();
    } else if (curcmd == cmd_car_ret && curchr == cr_cr_code) {
      continue;  // a redundant row end
    } else {
      initrow();
      initcol();
    }
    return;
  }
}

void initrow() {
  pushnest();
  mode() = static_cast<int16_t>(-horizontal_mode - vertical_mode - mode());
  if (mode() == -horizontal_mode)
    space_factor() = 0;
  else
    prev_depth() = 0;
  tail_append(column_glue(glue_ptr(preamble())));
  curalign = link(preamble());
  curtail = curhead;
  initspan(curalign);
}

void initspan(pointer p) {
  pushnest();
  if (mode() == -horizontal_mode) {
    space_factor() = 1000;
  } else {
    prev_depth() = depth_ignored;
    normalparagraph();
  }
  curspan = p;
}

void initcol() {
  extra_info(curalign) = curcmd;
  if (curcmd == cmd_omit) {
    alignstate = 0;
  } else {
    backinput();
    begintokenlist(u_part(curalign), tl_u_template);
  }
}

bool fincol() {
  if (curalign == null) confusion(s_al_confusion_records);
  const pointer q = link(curalign);
  if (q == null) confusion(s_al_confusion_records);
  if (alignstate < 500000) fatalerror(s_al_interwoven);
  pointer p = link(q);
  if (p == null && extra_info(curalign) < cr_code) {
    if (curloop != null) {
      lengthen_preamble(q);
      p = link(q);
    } else {
      printerr(s_al_extra_tab);
      printesc(s_prim_rowend);
      help(s_al_extra_tab_help1, s_al_extra_tab_help2, s_al_extra_tab_help3);
      extra_info(curalign) = cr_code;
      error();
    }
  }
  if (extra_info(curalign) == span_code && columns_from_span(p) > max_span_count) {
    // One column more would pass what a span count holds: the span ends the entry.
    printerr(s_al_span_limit);
    help(s_al_span_limit_help1, s_al_span_limit_help2);
    error();
    extra_info(curalign) = '&';  // any character code: an ordinary tab
  }
  if (extra_info(curalign) != span_code) {
    unsave();
    newsavelevel(align_group);
    package_entry();
    if (extra_info(curalign) >= cr_code) return true;
    initspan(p);
  }
  alignstate = between_entries;
  skip_spaces_expanding();
  curalign = p;
  initcol();
  return false;
}

void finrow() {
  pointer p;
  if (mode() == -horizontal_mode) {
    p = hpack(link(head()), 0, additional);
    popnest();
    appendtovlist(p);
    if (curhead != curtail) {
      link(tail()) = link(curhead);
      tail() = curtail;
    }
  } else {
    p = vpack(link(head()), 0, additional);
    popnest();
    tail_append(p);
    space_factor() = 1000;
  }
  type(p) = unset_node;
  glue_stretch(p) = 0;
  if (equiv(every_cr_loc) != null) begintokenlist(equiv(every_cr_loc), tl_every_cr);
  alignpeek();
}

void finalign() {
  if (curgroup != align_group) confusion(s_al_confusion_group);
  unsave();
  if (curgroup != align_group) confusion(s_al_confusion_group);
  unsave();
  const bool in_display = nest[nestptr - 1].mode == math_mode;
  const scaled o = in_display ? dimen_par(display_line_indent) : 0;
  fix_column_widths();
  const pointer p = pack_preamble();
  set_rows(p, o, in_display);
  flushnodelist(p);
  popalignment();
  // Put the finished list into the enclosing one.
  const memory_word auxsave = aux();
  const pointer first = link(head());
  const pointer last = tail();
  popnest();
  if (mode() == math_mode) {
    check_display_end();
    flushnodelist(ext_aux());  // the display's prototype box
    ext_aux() = null;
    popnest();
    tail_append(newpenalty(int_par(before_display_penalty)));
    tail_append(newparamglue(above_display_glue));
    link(tail()) = first;
    if (first != null) tail() = last;
    tail_append(newpenalty(int_par(after_display_penalty)));
    tail_append(newparamglue(below_display_glue));
    prev_depth() = auxsave.hh.rh;
    resumeafterdisplay();
  } else {
    aux() = auxsave;
    link(tail()) = first;
    if (first != null) tail() = last;
    if (mode() == vertical_mode) buildpage();
  }
}

}  // namespace xryl
