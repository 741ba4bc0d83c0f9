// Paragraphs, insertions, discretionaries, accents, removal, unboxing and the ends of
// groups. Relies on the box commands (control/boxcmds.h), the scanners, the save stack,
// packaging, fonts, the assignments (doassignments) and, through their headers, the nest, line breaker, page builder, math and alignment.
#include "control/paragraph.h"
#include "files/companions.h"
#include <cstdlib>
#include "control/boxcmds.h"
#include "control/mathcmds.h"
#include "control/prefixed.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "typeset/hyphenate.h"
#include "typeset/linebreak.h"
#include "typeset/pagebuilder.h"
#include "typeset/bidi.h"
#include "files/fonts.h"
#include "frame/run.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/mathlayout.h"
#include "typeset/align.h"
#include "typeset/hyphenate.h"
#include "typeset/pack.h"

namespace xryl {

namespace {

// Opens and finishes the groups whose contents become a node or a spliced list, and repairs the
// input when a group ends on the wrong token. An opener here leaves its data on the save stack,
// starts a save level and pushes a nest record. handlerightbrace later picks the finisher from
// curgroup, which undoes those steps and adds the result to the enclosing list. Finishers of
// vertical material call endgraf first, so that an open paragraph is broken into lines before its
// list is packed. Recovery pushes tokens back or inserts new ones, so the next read meets a mended
// input.
constexpr halfword left_brace_token = 256 * cmd_left_brace;
// A token is 256 times its command code plus the character, so a base becomes a full token by
// addition, as in right_brace_token + '}'.
constexpr halfword right_brace_token = 256 * cmd_right_brace;
constexpr halfword math_shift_token = 256 * cmd_math_shift;
constexpr halfword tab_token = 256 * cmd_tab_mark;

// An empty box as wide as the paragraph indentation.
pointer indentbox() {
  const pointer p = newnullbox();
  width(p) = dimen_par(paragraph_indent);
  return p;
}

// Opens the brace group of the next discretionary text and its restricted list.
void opendisctext() {
  newsavelevel(disc_group);
  scanleftbrace();
  pushnest();
  mode() = -horizontal_mode;
  space_factor() = 1000;
}

// The box made by vpack serves only for measuring: its list moves into the new node, and the box
// node alone is freed at the end.
void finishinsertion() {
  endgraf();
  const pointer q = glue_par(split_top_glue);  // the values inside the group
  // The reference is taken before unsave, which may restore the parameter and release this glue.
  // An insertion keeps the reference; an adjustment has no use for it and gives it back.
  add_glue_ref(q);
  const scaled d = dimen_par(split_box_max_depth);
  const int32_t f = int_par(split_insertion_penalty);
  unsave();
  // The opener stored the class in saved(0) and then raised saveptr, so lowering it makes saved(0)
  // the class again.
  --saveptr;
  const pointer p = vpack(link(head()), 0, additional);
  popnest();
  if (saved(0) < 255) {
    const pointer r = getnode(ins_node_size);
    type(r) = ins_node;
    subtype(r) = static_cast<quarterword>(saved(0));
    // The full extent goes into the height because the depth field holds the split limit instead:
    // a list 10pt high and 2pt deep gives 12pt.
    height(r) = height(p) + depth(p);
    ins_ptr(r) = list_ptr(p);
    split_top_ptr(r) = q;
    depth(r) = d;
    float_cost(r) = f;
    tail_append(r);
  } else {
    const pointer r = getnode(small_node_size);
    type(r) = adjust_node;
    subtype(r) = 0;
    adjust_ptr(r) = list_ptr(p);
    deleteglueref(q);
    tail_append(r);
  }
  freenode(p, box_node_size);
  if (nestptr == 0) buildpage();
}

void finishoutput() {
  // A balanced routine ends with its token list read to the end (loc null), in the output list
  // itself or in a backed-up token above it.
  if (curinput.state != st_token_list || curinput.loc != null ||
      (curinput.index != tl_output && curinput.index != tl_backed_up)) {
    printerr(s_bp_output_unbalanced);
    help(s_bp_output_unbalanced_help1, s_bp_output_unbalanced_help2);
    error();
    // Defensive: skip what is left of the list being read, never a file level.
    while (curinput.state == st_token_list && curinput.loc != null) gettoken();
  }
  if (curinput.state == st_token_list) endtokenlist();
  endgraf();
  unsave();
  outputactive = false;
  insertpenalties = 0;
  resumepagebuilder();
}

void finishvcenter() {
  endgraf();
  unsave();
  // The two words saved for the box specification come back within reach as saved(0) and saved(1).
  saveptr -= 2;
  const pointer p = vpack(link(head()), saved(1), saved(0));
  popnest();
  tail_append(newnoad());
  type(tail()) = vcenter_noad;
  math_type(nucleus(tail())) = field_box;
  info(nucleus(tail())) = p;
}

// saved(0) is the address of the math field that the braces fill. It first receives the whole
// list; a list of one noad may then be simplified.
void finishmathgroup() {
  unsave();
  --saveptr;
  const pointer s = saved(0);
  math_type(s) = field_list;
  const pointer p = finmlist(null);
  info(s) = p;
  if (p == null || link(p) != null) return;
  if (type(p) == ord_noad) {
    if (math_type(subscr(p)) == field_empty && math_type(supscr(p)) == field_empty) {
      // For {x} without scripts the nucleus is copied over the field, replacing field_list too, so
      // the braces leave no trace. With a script on x the sub-list stays.
      mem[s].hh = mem[nucleus(p)].hh;
      freenode(p, noad_size);
    }
  } else if (type(p) == accent_noad && s == nucleus(tail()) && type(tail()) == ord_noad) {
    // A lone accent in the nucleus of the ordinary noad at the tail takes that noad's place. Links
    // run forward only, so the predecessor is found by walking from the head.
    pointer q = head();
    while (link(q) != tail()) q = link(q);
    link(q) = p;
    freenode(tail(), noad_size);
    tail() = p;
  }
}

}  // namespace

void beginparagraphlist() {
  pushnest();
  mode() = horizontal_mode;
  space_factor() = 1000;
  curlang = normlanguage(int_par(current_language));
  par_language() = curlang;
  // The minima and language are packed into one number: with minima 2 and 3 and language 0, (2 *
  // 64 + 3) * 65536 = 8585216.
  prev_graf() = (normmin(int_par(min_left_hyphen_fragment)) * 64 +
                 normmin(int_par(min_right_hyphen_fragment))) * 65536 + curlang;
}

void newgraf(bool indented) {
  // This clears the line count of the enclosing vertical list, so it must come before the push,
  // after which prev_graf() means the new list's field.
  prev_graf() = 0;
  // An inner vertical list that is still empty gets no paragraph glue, so a box does not begin
  // with it.
  if (mode() == vertical_mode || head() != tail()) tail_append(newparamglue(paragraph_glue));
  beginparagraphlist();
  if (indented) tail_append(indentbox());
  if (equiv(every_par_loc) != null) begintokenlist(equiv(every_par_loc), tl_every_paragraph);
  // A nestptr of 1 means the paragraph stands directly on the main vertical list, whose new glue
  // can go to the page builder.
  if (nestptr == 1) buildpage();
}

void indentinhmode() {
  if (curchr <= 0) return;
  pointer p = indentbox();
  if (std::abs(mode()) == horizontal_mode) {
    space_factor() = 1000;
  } else {
    // A math list is made of noads, so the box goes in as the nucleus of one.
    const pointer q = newnoad();
    math_type(nucleus(q)) = field_box;
    info(nucleus(q)) = p;
    p = q;
  }
  tail_append(p);
}

void headforvmode() {
  if (mode() < 0) {
    if (curcmd != cmd_hrule) {
      offsave();
    } else {
      printerr(s_bp_hrule_here);
      help(s_bp_hrule_here_help1, s_bp_hrule_here_help2);
      error();
    }
    return;
  }
  // What is pushed back last is read first: the paragraph end comes ahead of the command that
  // caused it.
  backinput();
  curtok = partoken;
  backinput();
  curinput.index = tl_inserted;
}

void endgraf() {
  // Other modes return at once, so callers need not test whether a paragraph is open.
  if (mode() != horizontal_mode) return;
  if (head() == tail()) popnest();  // an empty paragraph leaves nothing
  else linebreak(false);
  // After the popnest above, ext_aux() already belongs to the enclosing list.
  if (ext_aux() != null) {
    flushlist(ext_aux());
    ext_aux() = null;
  }
  normalparagraph();
  errorcount = 0;
}

// A definition inside a group can cost a save stack entry, so values already normal are left
// alone. Note that the normal value of hanging_after_lines is 1, not 0.
void normalparagraph() {
  if (int_par(paragraph_looseness) != 0) eqworddefine(int_base + paragraph_looseness, 0);
  if (dimen_par(hanging_indentation) != 0) eqworddefine(dimen_base + hanging_indentation, 0);
  if (int_par(hanging_after_lines) != 1) eqworddefine(int_base + hanging_after_lines, 1);
  if (equiv(par_shape_loc) != null) eqdefine(par_shape_loc, cmd_shape_ref, null);
  if (Xrylmode == 1 && equiv(inter_line_penalties_loc) != null)
    eqdefine(inter_line_penalties_loc, cmd_shape_ref, null);
}

void begininsertoradjust() {
  if (curcmd == cmd_vadjust) {
    curval = 255;
  } else {
    scaneightbitint();
    // 255 is the mark by which finishinsertion knows a vertical adjustment, so an insertion asking
    // for it is given class 0.
    if (curval == 255) {
      printerr(s_bp_insert_class);
      printint(255);
      print(s_bp_insert_reserved);
      help(s_bp_insert_reserved_help);
      error();
      curval = 0;
    }
  }
  saved(0) = curval;
  ++saveptr;
  newsavelevel(insert_group);
  scanleftbrace();
  // Done after newsavelevel, so the resets are local and unsave brings back the outer paragraph's
  // values.
  normalparagraph();
  pushnest();
  mode() = -vertical_mode;
  prev_depth() = depth_ignored;
}

void appenddiscretionary() {
  tail_append(newdisc());
  if (curchr == 1) {
    const int c = hyphenchar[cur_font()];
    // With a hyphen character outside 0 to 255 the pre-break text stays empty, but the
    // discretionary is still appended.
    if (c >= 0 && c < 256) pre_break(tail()) = newcharacter(cur_font(), c);
    return;
  }
  ++saveptr;
  // saved(-1) tells which text is being read: 0 pre-break, 1 post-break, 2 replacement.
  // builddiscretionary raises it before opening the next one.
  saved(-1) = 0;
  opendisctext();
}

void builddiscretionary() {
  unsave();
  // Only characters, boxes, rules, kerns and ligatures may stand in a text.
  pointer q = head();
  // q trails p as the last accepted node and n counts the accepted ones; both are needed later for
  // the replacement text.
  pointer p = link(q);
  int n = 0;
  while (p != null) {
    // The test relies on the numbering of node types, with boxes and rules not above rule_node.
    // Character nodes are tested first because they have no type field.
    if (!is_char_node(p) && type(p) > rule_node && type(p) != kern_node &&
        type(p) != ligature_node) {
      printerr(s_bp_disc_improper);
      help(s_bp_disc_improper_help);
      error();
      begindiagnostic();
      printnl(s_bp_disc_removed);
      showbox(p);
      enddiagnostic(true);
      flushnodelist(p);
      // The first improper node and all after it are dropped; the nodes before it are kept.
      link(q) = null;
      break;
    }
    q = p;
    p = link(q);
    ++n;
  }
  p = link(head());
  popnest();
  switch (saved(-1)) {
    case 0: pre_break(tail()) = p; break;
    case 1: post_break(tail()) = p; break;
    default:
      if (n > 0 && std::abs(mode()) == math_mode) {
        printerr(s_bp_disc_math);
        help(s_bp_disc_math_help1, s_bp_disc_math_help2);
        flushnodelist(p);
        n = 0;
        error();
      } else {
        // The replacement text stays in the main list right after the discretionary, which records
        // only its length. Three letters give a count of 3 and the third becomes the tail; an
        // empty text leaves the discretionary as the tail.
        link(tail()) = p;
      }
      if (n <= 255) {
        replace_count(tail()) = static_cast<quarterword>(n);
      } else {
        printerr(s_bp_disc_long);
        help(s_bp_disc_long_help1, s_bp_disc_long_help2);
        error();
      }
      if (n > 0) tail() = q;
      --saveptr;
      return;
  }
  ++saved(-1);
  opendisctext();
}

void makeaccent() {
  scancharnum();
  int f = cur_font();
  pointer p = newcharacter(f, curval);
  if (p == null) return;
  const scaled x = font_param(f, x_height_code);
  const double s = font_param(f, slant_code) / 65536.0;
  const scaled a = charwidth(f, glyph_info(f, character(p)));
  // Assignments between accent and character may change the font, so the accent's measures are
  // taken before and the current font is read again after.
  doassignments();
  pointer q = null;
  f = cur_font();
  if (curcmd == cmd_letter || curcmd == cmd_other_char || curcmd == cmd_char_given) {
    q = newcharacter(f, curchr);
  } else if (curcmd == cmd_char_num && curchr != 0) {
    // A letter of another layout, in the face's companion; the accent stays in the face.
    const int l = curchr;
    const int c = scanlayoutchar();
    f = companionfont(f, l);
    if (f != null_font) q = newcharacter(f, c);
    else charwarning(null_font, c, l);
  } else if (curcmd == cmd_char_num) {
    scancharnum();
    q = newcharacter(f, curval);
  } else {
    // No character follows: the token goes back and the accent is appended alone.
    backinput();
  }
  if (q != null) {
    // The accent sits centred over the character, moved along the slant by the
    // difference of the two heights it was designed for and is placed at.
    const double t = font_param(f, slant_code) / 65536.0;
    const font_word i = glyph_info(f, character(q));
    const scaled w = charwidth(f, i);
    const scaled h = charheight(f, height_depth(i));
    if (h != x) {
      p = hpack(p, 0, additional);
      // The accent is designed for a character of height x. With x = 4pt and h = 7pt the shift is
      // -3pt, which raises it by 3pt.
      shift_amount(p) = x - h;
    }
    // With no slant, a 10pt character and a 6pt accent give delta = 2pt. The second kern is then
    // -6 - 2 = -8pt, which brings the position back to where the character must start.
    const scaled delta = zround((w - a) / 2.0 + h * t - x * s);
    const pointer r = newkern(delta);
    subtype(r) = acc_kern;
    link(tail()) = r;
    link(r) = p;
    tail() = newkern(-a - delta);
    subtype(tail()) = acc_kern;
    link(p) = tail();
    p = q;
  }
  link(tail()) = p;
  tail() = p;
  space_factor() = 1000;
}

void appenditaliccorrection() {
  if (tail() == head()) return;
  pointer p;
  if (is_char_node(tail())) p = tail();
  else if (type(tail()) == ligature_node) p = lig_char(tail());
  else return;
  const int f = font(p);
  tail_append(newkern(charitalic(f, glyph_info(f, character(p)))));
  subtype(tail()) = explicit_kern;
}

void deletelast() {
  // On the empty main vertical list the last item may already be on the page, out of reach.
  // Removing glue passes silently if lastglue is max_halfword, meaning that no glue came last.
  if (mode() == vertical_mode && tail() == head()) {
    if (curchr != glue_node || lastglue != max_halfword) {
      youcant();
      if (curchr == kern_node)
        help(s_bp_remove_kern_help1, s_bp_remove_kern_help2);
      else if (curchr == glue_node)
        help(s_bp_remove_glue_help1, s_bp_remove_glue_help2);
      else
        help(s_bp_remove_penalty_help1, s_bp_remove_penalty_help2);
      error();
    }
    return;
  }
  if (is_char_node(tail())) return;
  // An end_M node at the tail would hide the item to be removed, so it is taken off for the test
  // and put back at the end when LRtemp is set.
  if (type(tail()) == math_node && subtype(tail()) == end_M_code) removeendM();
  if (tail() != head() && !is_char_node(tail()) && type(tail()) == curchr) {
    const pointer q = lastitempredecessor();
    if (q != null) {
      flushnodelist(tail());
      link(q) = null;
      tail() = q;
    }
  }
  if (LRtemp != null) insertendM();
}

void unpackage() {
  const int c = curchr;
  if (c > copy_code) {
    link(tail()) = discptr[c];
    discptr[c] = null;
  } else {
    scanregisternum();
    const int32_t n = curval;
    const pointer p = fetchbox(n);
    if (p == null) return;
    const int m = std::abs(mode());
    // A vertical list takes only a vlist box, a horizontal list only an hlist box, and math
    // neither; on a mismatch the register keeps its box.
    if (m == math_mode || (m == vertical_mode && type(p) != vlist_node) ||
        (m == horizontal_mode && type(p) != hlist_node)) {
      printerr(s_bp_unpack_mismatch);
      help(s_bp_unpack_mismatch_help1, s_bp_unpack_mismatch_help2, s_bp_unpack_mismatch_help3);
      error();
      return;
    }
    if (c == copy_code) {
      link(tail()) = copynodelist(list_ptr(p));
    } else {
      // The list itself moves, so the register is emptied and only the box node is freed. The copy
      // form above leaves the register as it was.
      link(tail()) = list_ptr(p);
      emptybox(n);
      freenode(p, box_node_size);
    }
  }
  while (link(tail()) != null) tail() = link(tail());
}

void handlerightbrace() {
  switch (curgroup) {
    case simple_group: unsave(); break;
    case bottom_level:
      printerr(s_bp_too_many_braces);
      help(s_bp_too_many_braces_help1, s_bp_too_many_braces_help2);
      error();
      break;
    case semi_simple_group:
    case math_shift_group:
    case math_left_group: extrarightbrace(); break;
    case hbox_group: package(0); break;
    case adjusted_hbox_group:
      adjusttail = adjustment_head();
      package(0);
      break;
    case vbox_group:
      endgraf();
      package(0);
      break;
    case vtop_group:
      endgraf();
      package(vtop_code);
      break;
    case insert_group: finishinsertion(); break;
    case output_group: finishoutput(); break;
    case disc_group: builddiscretionary(); break;
    case align_group:
      // The brace is pushed back and a frozen row end is inserted ahead of it, so the row is
      // finished before the brace is read again.
      backinput();
      curtok = cs_token_flag + frozen_cr_cs;
      printerr(s_bp_missing);
      sprintcs(frozen_cr_cs);
      print(s_bp_inserted);
      help(s_bp_row_end_help);
      inserror();
      break;
    case no_align_group:
      endgraf();
      unsave();
      alignpeek();
      break;
    case vcenter_group: finishvcenter(); break;
    case math_choice_group: buildchoices(); break;
    case math_group: finishmathgroup(); break;
    default: confusion(s_bp_confusion_rbrace);
  }
}

void offsave() {
  if (curgroup == bottom_level) {
    printerr(s_bp_extra);
    printcmdchr(curcmd, curchr);
    help(s_bp_extra_help);
    error();
    return;
  }
  // The offending token goes back first, so the closing token inserted below is read before it,
  // and the token is then tried again outside the group.
  backinput();
  pointer p = getavail();
  const pointer first = p;
  switch (curgroup) {
    case semi_simple_group: info(p) = cs_token_flag + frozen_end_group_cs; break;
    case math_shift_group: info(p) = math_shift_token + '$'; break;
    case math_left_group:
      info(p) = cs_token_flag + frozen_right_cs;
      link(p) = getavail();
      p = link(p);
      // A right command needs a delimiter, so a period, the null delimiter, follows it.
      info(p) = other_token + '.';
      break;
    default: info(p) = right_brace_token + '}'; break;
  }
  printerr(s_bp_missing);
  showtokenlist(first, null, 100);
  print(s_bp_inserted);
  inslist(first);
  help(s_bp_offsave_help1, s_bp_offsave_help2, s_bp_offsave_help3, s_bp_offsave_help4,
       s_bp_offsave_help5);
  error();
}

void extrarightbrace() {
  printerr(s_bp_extra_brace);
  switch (curgroup) {
    case semi_simple_group: sprintcs(frozen_end_group_cs); break;
    case math_shift_group: printchar('$'); break;
    case math_left_group: sprintcs(frozen_right_cs); break;
    default: break;
  }
  help(s_bp_extra_brace_help1, s_bp_extra_brace_help2, s_bp_extra_brace_help3,
       s_bp_extra_brace_help4, s_bp_extra_brace_help5);
  error();
  // The dropped brace must not count in the brace balance, so its effect on alignstate is undone.
  ++alignstate;
}

void alignerror() {
  // Beyond 2 either way, one inserted brace is not likely to help, so the token is dropped.
  if (std::abs(alignstate) > 2) {
    printerr(s_bp_misplaced);
    printcmdchr(curcmd, curchr);
    if (curtok == tab_token + '&')
      help(s_bp_misplaced_tab_help1, s_bp_misplaced_tab_help2, s_bp_misplaced_tab_help3,
           s_bp_misplaced_tab_help4, s_bp_misplaced_tab_help5);
    else
      help(s_bp_misplaced_help1, s_bp_misplaced_help2, s_bp_misplaced_help3,
           s_bp_misplaced_help4, s_bp_misplaced_help5);
    error();
    return;
  }
  backinput();
  printerr(s_bp_missing);
  // The inserted brace moves the balance by one: from -1 a left brace brings it to 0, and from 1 a
  // right brace does.
  if (alignstate < 0) {
    printchar('{');
    ++alignstate;
    curtok = left_brace_token + '{';
  } else {
    printchar('}');
    --alignstate;
    curtok = right_brace_token + '}';
  }
  print(s_bp_inserted);
  help(s_bp_brace_help1, s_bp_brace_help2, s_bp_brace_help3);
  inserror();
}

void noalignerror() {
  printerr(s_bp_misplaced);
  printesc(s_prim_noalign);
  help(s_bp_noalign_help1, s_bp_noalign_help2);
  error();
}

void omiterror() {
  printerr(s_bp_misplaced);
  printesc(s_prim_omit);
  help(s_bp_omit_help1, s_bp_omit_help2);
  error();
}

void doendv() {
  if (curgroup == align_group) {
    endgraf();
    // The row is finished only when fincol reports true; otherwise the alignment goes on with the
    // next column.
    if (fincol()) finrow();
  } else {
    offsave();
  }
}

void cserror() {
  printerr(s_bp_extra);
  printcmdchr(curcmd, curchr);
  help(s_bp_endcsname_help);
  error();
}

}  // namespace xryl
