// Box commands and the simple list items. Relies on the scanners (input/scanning.h), the
// token-list builder, packaging (typeset/pack.h), the save stack and the sparse box
// registers, the page writer for shipping out, and the nest and page builder through
// their headers.
#include "control/boxcmds.h"
#include <cstdlib>
#include "control/paragraph.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "typeset/hyphenate.h"
#include "typeset/linebreak.h"
#include "typeset/pagebuilder.h"
#include "typeset/bidi.h"
#include "frame/run.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "input/toklists.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "typeset/mathlayout.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "output/dvi.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "typeset/pack.h"

namespace xryl {

pointer curbox = null;

// Appends glue modifier curchr: the four fixed specifications, or a scanned one whose
// scanning reference the new node takes over.
void appendglue() {
  const int s = curchr;
  switch (s) {
    case fil_code: curval = fil_glue_spec; break;
    case fill_code: curval = fill_glue_spec; break;
    case ss_code: curval = stretch_shrink_glue_spec; break;
    case fil_neg_code: curval = negative_fil_glue_spec; break;
    case skip_code: scanglue(lvl_glue); break;
    case mskip_code: scanglue(lvl_mu); break;
    default: break;
  }
  tail_append(newglue(curval));
  if (s >= skip_code) {
    --glue_ref_count(curval);
    if (s > skip_code) subtype(tail()) = mu_glue;
  }
}

// Appends a kern of subtype curchr (explicit, or math for 99).
void appendkern() {
  const quarterword s = static_cast<quarterword>(curchr);
  scandimen(s == mu_glue, false, false);
  tail_append(newkern(curval));
  subtype(tail()) = s;
}

// Appends the penalty scanned next.
void appendpenalty() {
  scanint();
  tail_append(newpenalty(curval));
  if (mode() == vertical_mode) buildpage();
}

// Appends a two-word mark node with its class and expanded token list.
void makemark() {
  halfword c = 0;
  if (curchr != 0) {
    scanregisternum();
    c = curval;
  }
  scantoks(false, true);
  const pointer q = getnode(small_node_size);
  mark_class(q) = c;
  type(q) = mark_node;
  subtype(q) = 0;
  mark_ptr(q) = defref;
  tail_append(q);
}

// Appends the rule scanned next; a rule ends the interline spacing above it in a
// vertical list and resets the space factor in a horizontal one.
void appendrule() {
  tail_append(scanrulespec());
  if (std::abs(mode()) == vertical_mode) prev_depth() = depth_ignored;
  else if (std::abs(mode()) == horizontal_mode) space_factor() = 1000;
}

pointer lastitempredecessor() {
  const pointer t = tail();
  pointer q = head();
  pointer p;
  do {
    p = q;
    if (!is_char_node(q) && type(q) == disc_node) {
      for (int m = 1; m <= replace_count(q); ++m) p = link(p);
      if (p == t) return null;
    }
    q = link(p);
  } while (q != t);
  return p;
}

pointer fetchbox(int32_t n) {
  if (n < 256) return equiv(box_base + n);
  findsaelement(kind_box, n, false);
  return curptr == null ? null : value_ptr(curptr);
}

void emptybox(int32_t n) {
  if (n < 256) {
    equiv(box_base + n) = null;
    return;
  }
  findsaelement(kind_box, n, false);
  if (curptr != null) {
    value_ptr(curptr) = null;
    add_sa_ref(curptr);
    deletesaref(curptr);  // the element goes when nothing else refers to it
  }
}

namespace {

// Assigns curbox to register n, locally or globally.
void setboxregister(int32_t n, bool global) {
  if (n < 256) {
    if (global) geqdefine(box_base + n, cmd_box_ref, curbox);
    else eqdefine(box_base + n, cmd_box_ref, curbox);
    return;
  }
  findsaelement(kind_box, n, true);
  if (global) gsadef(curptr, curbox);
  else sadef(curptr, curbox);
}

// Leaders: the glue that must follow the box, in the direction of the current list.
void makeleaders(int32_t code) {
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if ((curcmd == cmd_hskip && std::abs(mode()) != vertical_mode) ||
      (curcmd == cmd_vskip && std::abs(mode()) == vertical_mode) ||
      (curcmd == cmd_mskip && std::abs(mode()) == math_mode)) {
    appendglue();
    subtype(tail()) = static_cast<quarterword>(code - (leader_flag - a_leaders));
    leader_ptr(tail()) = curbox;
    return;
  }
  printerr(s_bp_leaders_glue);
  help(s_bp_leaders_glue_help1, s_bp_leaders_glue_help2, s_bp_leaders_glue_help3);
  backerror();
  flushnodelist(curbox);
}

// Appends the box shifted by `shift` to the current list.
void appendshifted(int32_t shift) {
  shift_amount(curbox) = shift;
  const int m = std::abs(mode());
  if (m == vertical_mode) {
    appendtovlist(curbox);
    if (adjusttail != null) {
      if (adjustment_head() != adjusttail) {
        link(tail()) = link(adjustment_head());
        tail() = adjusttail;
      }
      adjusttail = null;
    }
    if (mode() > 0) buildpage();
  } else if (m == horizontal_mode) {
    tail_append(curbox);
    space_factor() = 1000;
  } else {
    const pointer p = newnoad();
    math_type(nucleus(p)) = field_box;
    info(nucleus(p)) = curbox;
    tail_append(p);
  }
}

// The box at the end of the current list for the last-box command, or null. A box that
// belongs to a discretionary's replacement text is left where it is.
pointer takelastbox() {
  if (std::abs(mode()) == math_mode) {
    youcant();
    help(s_bp_lastbox_math_help);
    error();
    return null;
  }
  if (mode() == vertical_mode && head() == tail()) {
    youcant();
    help(s_bp_lastbox_page_help1, s_bp_lastbox_page_help2);
    error();
    return null;
  }
  pointer b = null;
  if (is_char_node(tail())) return null;
  if (type(tail()) == math_node && subtype(tail()) == end_M_code) removeendM();
  if (type(tail()) == hlist_node || type(tail()) == vlist_node) {
    const pointer q = lastitempredecessor();
    if (q != null) {
      b = tail();
      shift_amount(b) = 0;
      tail() = q;
      link(q) = null;
    }
  }
  if (LRtemp != null) insertendM();
  return b;
}

}  // namespace

void boxend(int32_t code) {
  if (code < box_flag) {
    if (curbox != null) appendshifted(code);
  } else if (code < ship_out_flag) {
    if (code < global_box_flag) setboxregister(code - box_flag, false);
    else setboxregister(code - global_box_flag, true);
  } else if (code == ship_out_flag) {
    if (curbox != null) shipout(curbox);
  } else if (curbox != null) {
    makeleaders(code);
  }
}

void beginbox(int32_t code) {
  switch (curchr) {
    case box_code:
      scanregisternum();
      curbox = fetchbox(curval);
      emptybox(curval);
      break;
    case copy_code:
      scanregisternum();
      curbox = copynodelist(fetchbox(curval));
      break;
    case last_box_code:
      curbox = takelastbox();
      break;
    case vsplit_code: {
      scanregisternum();
      const int32_t n = curval;
      if (!scankeyword(s_kw_to)) {
        printerr(s_bp_split_keyword);
        help(s_bp_split_keyword_help1, s_bp_split_keyword_help2);
        error();
      }
      scannormaldimen();
      curbox = vsplit(n, curval);
      break;
    }
    default: {
      // A new box: the group and its list; package finishes it.
      int k = curchr - vtop_code;
      saved(0) = code;
      if (k == horizontal_mode) {
        if (code < box_flag && std::abs(mode()) == vertical_mode)
          scanspec(adjusted_hbox_group, true);
        else
          scanspec(hbox_group, true);
      } else {
        if (k == vertical_mode) {
          scanspec(vbox_group, true);
        } else {
          scanspec(vtop_group, true);
          k = vertical_mode;
        }
        normalparagraph();
      }
      pushnest();
      mode() = -k;
      if (k == vertical_mode) {
        prev_depth() = depth_ignored;
        if (equiv(every_vbox_loc) != null) begintokenlist(equiv(every_vbox_loc), tl_every_vbox);
      } else {
        space_factor() = 1000;
        if (equiv(every_hbox_loc) != null) begintokenlist(equiv(every_hbox_loc), tl_every_hbox);
      }
      return;
    }
  }
  boxend(code);
}

void scanbox(int32_t code) {
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if (curcmd == cmd_make_box) {
    beginbox(code);
  } else if (code >= leader_flag && (curcmd == cmd_hrule || curcmd == cmd_vrule)) {
    curbox = scanrulespec();
    boxend(code);
  } else {
    printerr(s_bp_box_expected);
    help(s_bp_box_expected_help1, s_bp_box_expected_help2, s_bp_box_expected_help3);
    backerror();
  }
}

void package(int c) {
  const scaled d = dimen_par(vbox_max_depth);  // the value inside the group
  unsave();
  saveptr -= 3;
  if (mode() == -horizontal_mode) {
    curbox = hpack(link(head()), saved(2), saved(1));
  } else {
    curbox = vpackage(link(head()), saved(2), saved(1), d);
    if (c == vtop_code) {
      scaled h = 0;
      const pointer p = list_ptr(curbox);
      if (p != null && !is_char_node(p) && type(p) <= rule_node) h = height(p);
      depth(curbox) = depth(curbox) - h + height(curbox);
      height(curbox) = h;
    }
  }
  popnest();
  boxend(saved(0));
}

}  // namespace xryl
