// The read streams, messages, case changes and the show commands. Relies on the scanners,
// the token-list builders, file names, the host's file opening and the displays.
#include "control/showcmds.h"
#include <cstdio>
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
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "search/ryl-file.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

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
  for (pointer p = link(defref); p != null; p = link(p)) {
    const halfword t = info(p);
    if (t < cs_token_flag + single_base) {  // a character, or an active character's name
      const int c = t % 256;
      // A zero table entry leaves the token alone. Otherwise only the code changes: 11 * 256 + 97
      // with entry 65 becomes 11 * 256 + 65, keeping the command part.
      if (equiv(b + c) != 0) info(p) = t - c + equiv(b + c);
    }
  }
  backlist(link(defref));
  // Only the head is freed, as the tokens behind it now belong to the input.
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

}  // namespace xryl
