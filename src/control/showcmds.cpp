// The read streams, messages, case changes and the show commands, with the displays of the
// semantic nest, the page and the open groups. Relies on the scanners, the token-list
// builders, file names, the host's file opening, the displays, the nest and the page builder.
#include "control/showcmds.h"
#include "mkrylgly/layouts.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "control/nest.h"
#include "input/scanning.h"
#include "files/transcript.h"
#include "input/toklists.h"
#include "frame/host.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/arith.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "search/ryl-file.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/pagebuilder.h"

namespace xryl {

// Runs the commands that act at once instead of storing a value, choosing the variant of each from
// curchr. Texts are scanned into a token list that hangs from defref, then either printed into a
// pool string or pushed back into the input. The show commands print between begindiagnostic and
// enddiagnostic or directly, and all end in error(), so a show stops like an error.
bool longhelpseen = false;

void openorclosein() {
  const int c = curchr;
  scanfourbitint();
  const int n = curval;
  // Closing comes first even for an open request, so both early returns below leave stream n
  // closed.
  if (readopen[n] != read_closed) {
    aclose(readfile[n]);
    readopen[n] = read_closed;
  }
  if (c == 0) return;
  scanoptionalequals();
  scanfilename();
  packfilename(curname, curarea, curext);
  rylinputtype = 0;  // a read stream, not a document input
  if (!openinnameok(nameoffile) || !open_input(readfile[n], skw_ryl_format, "rb")) return;
  // Take the name that was actually opened as the current one.
  beginname();
  // The opened name may contain spaces, which must not end it here; the flag is set back before
  // endname so that later scans stop at a space again.
  stopatspace = false;
  nameinprogress = true;
  for (int k = 0; k < namelength && morename(static_cast<unsigned char>(nameoffile[k])); ++k) {
  }
  stopatspace = true;
  nameinprogress = false;
  endname();
  readopen[n] = read_just_open;
}

void issuemessage() {
  const int c = curchr;
  link(scratch_node()) = scantoks(false, true);
  const int old = selector;
  // The tokens are printed into the pool to become a string; the old selector must be back before
  // anything is shown.
  selector = sel_new_string;
  tokenshow(defref);
  selector = old;
  flushlist(defref);
  str_room(1);
  const str_number s = makestring();
  if (c == 0) {
    // With a maxprintline of 79, a message of 8 characters at column 70 gives 78 > 77 and starts a
    // new line.
    if (termoffset + length(s) > maxprintline - 2) println();
    else if (termoffset > 0 || fileoffset > 0) printchar(' ');
    print(s);
    std::fflush(termout);
  } else {
    printerr(s_empty);
    print(s);
    if (equiv(err_help_loc) != null) {
      useerrhelp = true;
    } else if (longhelpseen) {
      help(s_as_msg_again_help);
    } else {
      // In errorstopmode the flag stays unset, so the long help is offered again each time.
      if (interaction < errorstopmode) longhelpseen = true;
      help(s_as_msg_help1, s_as_msg_help2, s_as_msg_help3, s_as_msg_help4);
    }
    error();
    useerrhelp = false;
  }
  flush_string();
}

void shiftcase() {
  const int b = curchr;
  scantoks(false, false);
  int layout = 0;  // the layout a layout's character command puts the next character in
  for (pointer p = link(defref); p != null; p = link(p)) {
    const halfword t = info(p);
    const int was = layout;
    layout = 0;
    if (t < cs_token_flag + single_base) {  // a character, or an active character's name
      const int c = t % 256;
      if (was != 0 && t < cs_token_flag && c >= 128) {
        // That layout's letters have case pairs of their own.
        const int d = b == uc_code_base ? mkrylgly::upper_in(was, c) : mkrylgly::lower_in(was, c);
        if (d != 0) info(p) = t - c + d;
      } else if (equiv(b + c) != 0) {
        info(p) = t - c + equiv(b + c);
      }
    }
    if (t >= cs_token_flag && eq_type(t - cs_token_flag) == cmd_char_num) {
      const int l = equiv(t - cs_token_flag);
      if (l >= 1 && l < mkrylgly::layout_count) layout = l;
    }
  }
  backlist(link(defref));
  freeavail(defref);
}

namespace {

// The open conditionals, innermost first, numbered from the outermost.
void showifs() {
  printnl(s_empty);
  println();
  if (condptr == null) {
    printnl(s_as_ifs_marker);
    print(s_as_ifs_none);
    return;
  }
  int n = 0;
  for (pointer p = condptr; p != null; p = link(p)) ++n;
  pointer p = condptr;
  // The globals describe the innermost conditional, while each node holds the saved state of the
  // one around it. So every round prints first and then loads from p; with three open, the levels
  // come out as 3, 2, 1.
  int t = curif, l = ifline, m = iflimit;
  do {
    printnl(s_as_ifs_level);
    printint(n);
    print(s_as_ifs_colon);
    printcmdchr(cmd_if_test, t);
    if (m == fi_code) printesc(s_prim_else);
    if (l != 0) {
      print(s_if_on_line);
      printint(l);
    }
    --n;
    t = subtype(p);
    l = if_line_field(p);
    m = type(p);
    p = link(p);
  } while (p != null);
}

}  // namespace

void showwhatever() {
  bool diagnostic = true;
  switch (curchr) {
    case show_lists_code:
      begindiagnostic();
      showactivities();
      break;
    case show_box_code: {
      scanregisternum();
      pointer p = null;
      if (curval < 256) {
        p = equiv(box_base + curval);
      } else {
        // A null curptr means the sparse array has no such register, which is shown as void.
        findsaelement(kind_box, curval, false);
        p = curptr == null ? null : value_ptr(curptr);
      }
      begindiagnostic();
      printnl(s_as_show_prefix);
      printesc(s_prim_box);
      printint(curval);
      printchar('=');
      if (p == null) print(s_as_show_void);
      else showbox(p);
      break;
    }
    case show_code:
      gettoken();
      printnl(s_as_show_prefix);
      if (curcs != 0) {
        sprintcs(curcs);
        printchar('=');
      }
      printmeaning();
      diagnostic = false;
      break;
    case show_groups_code:
      begindiagnostic();
      showsavegroups();
      break;
    case show_ifs_code:
      begindiagnostic();
      showifs();
      break;
    default: {
      thetoks();
      printnl(s_as_show_prefix);
      tokenshow(scratch_list_head());
      flushlist(link(scratch_list_head()));
      diagnostic = false;
      break;
    }
  }
  if (diagnostic) {
    enddiagnostic(true);
    printerr(s_as_show_ok);
    // The note goes to the terminal alone, since the log already holds the display.
    if (selector == sel_terminal_and_log && int_par(trace_to_terminal) <= 0) {
      selector = sel_terminal;
      print(s_as_show_see_log);
      selector = sel_terminal_and_log;
    }
  }
  if (interaction < errorstopmode) {
    help();
    // Taken off beforehand to offset the one that error() adds.
    --errorcount;
  } else if (int_par(trace_to_terminal) > 0) {
    help(s_as_show_help1, s_as_show_help2, s_as_show_help3);
  } else {
    help(s_as_show_help1, s_as_show_help2, s_as_show_help3, s_as_show_help4, s_as_show_help5);
  }
  error();
}

// ---- the displays of the nest, the page and the open groups ----

void showcurcmdchr() {
  begindiagnostic();
  printnl('{');
  if (curlist.mode != shownmode) {
    printmode(curlist.mode);
    print(s_disp_mode_sep);
    shownmode = curlist.mode;
  }
  printcmdchr(curcmd, curchr);
  if (int_par(trace_conditionals) > 0 && (curcmd == cmd_if_test || curcmd == cmd_fi_or_else)) {
    print(s_disp_mode_sep);
    int n, l;
    if (curcmd == cmd_fi_or_else) {
      printcmdchr(cmd_if_test, curif);
      printchar(' ');
      n = 0;
      l = ifline;
    } else {
      n = 1;
      l = line;
    }
    for (pointer p = condptr; p != null; p = link(p)) ++n;
    print(s_disp_if_level);
    printint(n);
    printchar(')');
    if (l != 0) {
      print(s_disp_if_line);
      printint(l);
    }
  }
  printchar('}');
  enddiagnostic(false);
}

namespace {

// The page status shown below the outermost level: the current page with its totals and
// insertion classes, and whether contributions wait.
void show_page_status() {
  if (page_list_head() != pagetail) {
    printnl(s_disp_current_page);
    if (outputactive) print(s_disp_held_over);
    showbox(link(page_list_head()));
    if (pagecontents > page_empty) {
      printnl(s_disp_total_height);
      printtotals();
      printnl(s_disp_goal_height);
      printscaled(pagesofar[0]);
      for (pointer r = link(page_insert_head()); r != page_insert_head(); r = link(r)) {
        println();
        printesc(s_prim_insert);
        const int t = subtype(r);
        printint(t);
        print(s_disp_adds);
        // In 64 bits and saturated, like the page builder's own scaling: a huge count
        // must not wrap.
        int64_t adds = static_cast<int64_t>(xovern(height(r), 1000)) * count(t);
        if (adds > max_integer) adds = max_integer;
        if (adds < -max_integer) adds = -max_integer;
        printscaled(static_cast<scaled>(adds));
        if (type(r) == ins_split) {
          // Count this class's insertions up to the split one; a record whose split node
          // is not on the page stops at the page's end.
          int k = 0;
          pointer q = page_list_head();
          do {
            q = link(q);
            if (q == null) break;
            if (!is_char_node(q) && type(q) == ins_node && subtype(q) == subtype(r)) ++k;
          } while (q != broken_insertion(r));
          print(s_disp_split_count);
          printint(k);
          print(s_disp_might_split);
        }
      }
    }
  }
  if (link(contribution_head()) != null) printnl(s_disp_recent);
}

}  // namespace

void showactivities() {
  nest[nestptr] = curlist;
  printnl(s_empty);
  println();
  for (int p = nestptr; p >= 0; --p) {
    const int m = nest[p].mode;
    const memory_word a = nest[p].aux;
    printnl(s_disp_level_prefix);
    printmode(m);
    print(s_disp_entered_at);
    printint(std::abs(nest[p].mode_line));
    if (m == horizontal_mode && nest[p].prev_graf != 0x830000) {
      print(s_disp_language);
      printint(nest[p].prev_graf % 65536);
      print(s_disp_hyphenmin_colon);
      printint(nest[p].prev_graf / 4194304);
      printchar(',');
      printint(nest[p].prev_graf / 65536 % 64);
      printchar(')');
    }
    if (nest[p].mode_line < 0) print(s_disp_output_level);
    if (p == 0) show_page_status();
    showbox(link(nest[p].head));
    switch (std::abs(m) / (max_command + 1)) {
      case 0:
        printnl(s_disp_prev_depth);
        if (a.hh.rh <= depth_ignored)
          print(s_disp_ignored);
        else
          printscaled(a.hh.rh);
        if (nest[p].prev_graf != 0) {
          print(s_disp_prev_lines);
          printint(nest[p].prev_graf);
          print(nest[p].prev_graf != 1 ? s_disp_lines : s_disp_line);
        }
        break;
      case 1:
        printnl(s_disp_space_factor);
        printint(a.hh.lh);
        if (m > 0 && a.hh.rh > 0) {
          print(s_disp_current_language);
          printint(a.hh.rh);
        }
        break;
      case 2:
        if (a.hh.rh != null) {
          print(s_disp_denominator_of);
          showbox(a.hh.rh);
        }
        break;
    }
  }
}

namespace {

// The mode of the list at nest level p.
int nestmode(int p) { return nest[p].mode; }

// The shift or box-register context a box group's opener left in saved(-4).
void printboxcontext(int i, int p) {
  constexpr int box_flag = 010000000000;    // 2^30: a box register assignment
  constexpr int global_box_flag = box_flag + 32768;
  constexpr int ship_out_flag = box_flag + 65536;
  if (i == 0) return;
  if (i < box_flag && i > -box_flag) {
    const int m = nestmode(p);
    const int cmd = (m == vertical_mode || m == -vertical_mode) ? cmd_hmove : cmd_vmove;
    printcmdchr(cmd, i > 0 ? 0 : 1);
    printscaled(i > 0 ? i : -i);
    print(s_grp_unit_pt);
  } else if (i >= box_flag && i < ship_out_flag) {
    if (i >= global_box_flag) {
      printcmdchr(cmd_prefix, 4);
      i -= 32768;
    }
    printcmdchr(cmd_set_box, 0);
    printint(i - box_flag);
    printchar('=');
  } else {
    printcmdchr(cmd_leader_ship, i - (ship_out_flag + 1) + 100);
  }
}

// The "to" or "spread" size a box or alignment opener left in saved(-3), saved(-2).
void printsizespec() {
  if (saved(-2) != 0) {
    printchar(' ');
    print(saved(-3) == 0 ? s_grp_size_to : s_grp_size_spread);
    printscaled(saved(-2));
    print(s_grp_unit_pt);
  }
}

}  // namespace

// Lists every open group, innermost first, with the command that opened it as the author
// would have written it. Leaves the stack, level and group as it found them.
void showsavegroups() {
  nest[nestptr] = curlist;
  const int v = saveptr;
  const int l = curlevel;
  const int c = curgroup;
  saveptr = curboundary;
  --curlevel;
  int a = 1;  // alignment state: 1 outside, 0 after an entry, -1 after a noalign
  int p = nestptr;
  int m = 0;
  printnl(s_empty);
  println();
  for (;;) {
    printnl(s_grp_show_prefix);
    printgroup(true);
    if (curgroup == bottom_level) break;
    do {
      m = nestmode(p);
      if (p > 0) --p; else m = vertical_mode;
    } while (m == horizontal_mode);
    print(s_grp_show_open);
    bool boxed = false;  // print the box kind with its context and size
    int kind = 0;        // the box kind's modifier of cmd_make_box
    switch (curgroup) {
      case simple_group:
        ++p;
        printchar('{');
        break;
      case hbox_group:
      case adjusted_hbox_group:
        boxed = true;
        kind = 106;
        break;
      case vbox_group:
        boxed = true;
        kind = 5;
        break;
      case vtop_group:
        boxed = true;
        kind = 4;
        break;
      case vcenter_group:
        printcmdchr(cmd_vcenter, 0);
        printsizespec();
        printchar('{');
        break;
      case align_group:
        if (a == 0) {
          printcmdchr(m == -vertical_mode ? cmd_halign : cmd_valign, 0);
          a = 1;
          printsizespec();
          printchar('{');
        } else {
          if (a == 1) print(s_grp_align_entry);
          else printcmdchr(cmd_car_ret, 257);
          if (p >= a) p -= a;
          a = 0;
        }
        break;
      case no_align_group:
        ++p;
        a = -1;
        printcmdchr(cmd_no_align, 0);
        printchar('{');
        break;
      case output_group:
        printcmdchr(cmd_assign_toks, output_routine_loc);
        break;
      case math_group:
        printchar('{');
        break;
      case disc_group:
      case math_choice_group:
        printcmdchr(curgroup == disc_group ? cmd_discretionary : cmd_math_choice, 0);
        for (int i = 1; i <= 3; ++i)
          if (i <= saved(-2)) print(s_grp_empty_braces);
        printchar('{');
        break;
      case insert_group:
        if (saved(-2) == 255) {
          printcmdchr(cmd_vadjust, 0);
        } else {
          printcmdchr(cmd_insert, 0);
          printint(saved(-2));
        }
        printchar('{');
        break;
      case semi_simple_group:
        ++p;
        printcmdchr(cmd_begin_group, 0);
        break;
      case math_shift_group:
        if (m == math_mode) {
          printchar('$');
          printchar('$');
        } else if (nestmode(p) == math_mode || nestmode(p) == -math_mode) {
          printcmdchr(cmd_eq_no, saved(-2));
        } else {
          printchar('$');
        }
        break;
      case math_left_group: {
        const pointer d = nest[p + 1].ext_aux;
        printcmdchr(cmd_left_right, (d != null && type(d) == left_noad) ? left_noad : 1);
        break;
      }
      default:
        break;
    }
    if (boxed) {
      printboxcontext(saved(-4), p);
      printcmdchr(cmd_make_box, kind);
      printsizespec();
      printchar('{');
    }
    printchar(')');
    stepoutward();
  }
  saveptr = v;
  curlevel = l;
  curgroup = c;
}

}  // namespace xryl
