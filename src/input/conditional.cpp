// Conditionals: the condition stack, the evaluation of every kind, skipping and the
// terminators. Relies on the tokenizer (skipping reads without expansion), expansion
// (conditions read with it), the scanners, and the input stack's per-file records.
#include "input/conditional.h"
#include <cstdlib>
#include "control/showcmds.h"
#include "input/expand.h"
#include "files/fonts.h"
#include "control/nest.h"
#include "strings/display.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/sparse.h"
#include "input/scanning.h"
#include "input/toklists.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// Keeps a stack of open conditionals and decides which of their branches is read. The innermost
// conditional's state lives in iflimit, curif, ifline and iffile, while the node at condptr holds
// the values of the one around it. conditional pushes a node, evaluates the test, and either
// returns to let the branch be read or skips to a terminator. fiorelse handles the terminators met
// afterwards, and popcondition restores the outer state.
pointer condptr = null;
int iflimit = if_limit_normal;
int curif = 0;
int ifline = 0;
int iffile = 0;
int skipline = 0;

void initconditional() {
  condptr = null;
  iflimit = if_limit_normal;
  curif = 0;
  ifline = 0;
  iffile = 0;
  skipline = 0;
}

// Stops at the first terminator on the starting level and leaves it in curcmd and curchr. Inner
// conditionals are only counted, never pushed: after an inner test level is 1, so its else is
// passed over, its fi brings level back to 0, and the next terminator ends the skip.
void passtext() {
  const int savescannerstatus = scannerstatus;
  scannerstatus = ss_skipping;
  int level = 0;
  skipline = line;
  for (;;) {
    getnext();
    if (curcmd == cmd_fi_or_else) {
      if (level == 0) break;
      if (curchr == fi_code) --level;
    } else if (curcmd == cmd_if_test) {
      ++level;
    }
  }
  scannerstatus = savescannerstatus;
  if (int_par(trace_conditionals) > 0) showcurcmdchr();
}

// Sets the limit of conditional p, which need not be the innermost: expanding the condition may
// have opened others that are still on the stack. The limit of a buried conditional was saved in
// the node pushed just above it, so the loop looks for the node whose link is p.
void changeiflimit(int l, pointer p) {
  if (p == condptr) {
    iflimit = l;
    return;
  }
  for (pointer q = condptr; q != null; q = link(q)) {
    if (link(q) == p) {
      type(q) = static_cast<quarterword>(l);
      return;
    }
  }
  confusion(s_prim_ifchar);  // defensive: p is not on the condition stack
}

// Runs while the ending conditional is still at condptr, because it compares the per-file records
// with that node and reports curif and ifline.
void ifwarning() {
  baseptr = inputptr;
  inputstack[baseptr] = curinput;
  int i = inopen;
  bool w = false;
  while (i > 0 && ifstack[i] == condptr) {
    if (int_par(trace_nesting_problems) > 0) {
      while (baseptr > 0 && (inputstack[baseptr].state == st_token_list ||
                             inputstack[baseptr].index > i))
        --baseptr;
      if (inputstack[baseptr].name > 17) w = true;
    }
    // The node is about to be freed, so each file record that names it moves to the enclosing
    // conditional, whether or not tracing is on.
    ifstack[i] = link(condptr);
    --i;
  }
  if (w) {
    printnl(s_if_warning_open);
    printcmdchr(cmd_if_test, curif);
    if (ifline != 0) {
      print(s_if_on_line);
      printint(ifline);
    }
    print(s_if_warning_close);
    println();
    if (int_par(trace_nesting_problems) > 1) showcontext();
    if (history == run_clean) history = run_warned;
  }
}

// Restores the enclosing conditional's state. All fields must be read before the node is freed.
void popcondition() {
  if (ifstack[inopen] == condptr) ifwarning();
  const pointer p = condptr;
  ifline = if_line_field(p);
  iffile = if_file_field(p);
  curif = subtype(p);
  iflimit = type(p);
  condptr = link(p);
  freenode(p, if_node_size);
}

// The next token with expansion, a suppressed active character (or control sequence)
// standing for its code, and anything that is not a character as (0, 256).
static void getcomparabletoken(int& cmd, int& chr) {
  getxtoken();
  // For an active character the subtraction gives its code, 0 to 255. A result above 255 falls
  // into the non-character case below, where two such tokens compare equal in both code and
  // category.
  if (curcmd == cmd_relax && curchr == no_expand_flag) {
    curcmd = cmd_active_char;
    curchr = curtok - cs_token_flag - active_base;
  }
  if (curcmd > cmd_active_char || curchr > 255) {
    cmd = cmd_relax;
    chr = 256;
  } else {
    cmd = curcmd;
    chr = curchr;
  }
}

// Kinds 2 and 3: two values with a relation between them.
static bool comparevalues(int thisif) {
  if (thisif == if_int_code)
    scanint();
  else
    scandimen(false, false, false);
  // The second scan overwrites curval, so the left value is kept here.
  const int n = curval;
  do getxtoken();
  while (curcmd == cmd_spacer);
  int rel;
  // The codes of <, = and > are consecutive, so one range test accepts exactly these three.
  if (curtok >= other_token + '<' && curtok <= other_token + '>') {
    rel = curtok - other_token;
  } else {
    printerr(s_missing_relation);
    printcmdchr(cmd_if_test, thisif);
    help(s_missing_relation_help);
    backerror();
    rel = '=';
  }
  if (thisif == if_int_code)
    scanint();
  else
    scandimen(false, false, false);
  switch (rel) {
    case '<': return n < curval;
    case '=': return n == curval;
    default: return n > curval;
  }
}

// Kinds 9 to 11: the box register's contents.
static bool testbox(int thisif) {
  scanregisternum();
  pointer p;
  if (curval < 256) {
    p = equiv(box_base + curval);
  } else {
    // Registers from 256 up are looked up outside eqtb; a null curptr counts as a void box.
    findsaelement(kind_box, curval, false);
    p = curptr == null ? null : link(curptr + 1);
  }
  if (thisif == if_void_code) return p == null;
  if (p == null) return false;
  return type(p) == (thisif == if_hbox_code ? 0 : 1);
}

// Kind 12: same meaning; macros compare their whole lists after the reference counts.
static bool samemeaning() {
  const int savescannerstatus = scannerstatus;
  scannerstatus = ss_normal;
  getnext();
  const int cmd = curcmd;
  const halfword chr = curchr;
  getnext();
  scannerstatus = savescannerstatus;
  if (curcmd != cmd) return false;
  // Below cmd_call the command and its chr settle the meaning; from there on chr points to a
  // macro's token list.
  if (curcmd < cmd_call) return curchr == chr;
  pointer p = link(curchr), q = link(chr);
  if (p == q) return true;
  while (p != null && q != null) {
    if (info(p) != info(q)) return false;
    p = link(p);
    q = link(q);
  }
  // One list may be a prefix of the other, so both must have run out.
  return p == null && q == null;
}

// Skips the untaken branch of the conditional s up to its else or fi, passing over the
// terminators of conditionals opened (and still open) since; an or there is extra.
// Leaves the terminator in curchr.
static void skiptoterminator(pointer s) {
  for (;;) {
    passtext();
    if (condptr == s) {
      if (curchr != or_code) return;
      printerr(s_extra_terminator);
      printcmdchr(cmd_fi_or_else, or_code);
      help(s_extra_terminator_help);
      error();
    } else if (curchr == fi_code) {
      popcondition();
    }
  }
}

void conditional() {
  if (int_par(trace_conditionals) > 0 && int_par(trace_command_execution) <= 1)
    showcurcmdchr();
  {
    const pointer p = getnode(if_node_size);
    link(p) = condptr;
    type(p) = static_cast<quarterword>(iflimit);
    subtype(p) = static_cast<quarterword>(curif);
    if_line_field(p) = ifline;
    if_file_field(p) = iffile;
    condptr = p;
  }
  curif = curchr;
  // While the condition is being scanned, this limit makes fiorelse answer a terminator with
  // insertrelax instead of treating it as the end of a branch.
  iflimit = if_code;
  ifline = line;
  if (filelineerrors) iffile = innermosttextname();
  // Scanning the condition may push further nodes, so condptr cannot be relied on later to name
  // this conditional.
  const pointer s = condptr;
  const bool isunless = curchr >= negated_if_offset;
  const int thisif = curchr % negated_if_offset;
  bool b = false;
  switch (thisif) {
    case if_char_code:
    case if_cat_code: {
      int m, n;
      getcomparabletoken(m, n);
      int m2, n2;
      getcomparabletoken(m2, n2);
      b = thisif == if_char_code ? n == n2 : m == m2;
      break;
    }
    case if_int_code:
    case if_dim_code:
      b = comparevalues(thisif);
      break;
    case if_odd_code:
      scanint();
      // Comparing with 0 rather than 1 also covers negative numbers, since -3 % 2 is -1.
      b = curval % 2 != 0;
      break;
    case if_vmode_code: b = std::abs(mode()) == 1; break;
    case if_hmode_code: b = std::abs(mode()) == 102; break;
    case if_mmode_code: b = std::abs(mode()) == 203; break;
    case if_inner_code: b = mode() < 0; break;
    case if_void_code:
    case if_hbox_code:
    case if_vbox_code:
      b = testbox(thisif);
      break;
    case ifx_code:
      b = samemeaning();
      break;
    case if_eof_code:
      scanfourbitint();
      b = readopen[curval] == 2;
      break;
    case if_true_code: b = true; break;
    case if_false_code: b = false; break;
    case if_def_code: {
      const int savescannerstatus = scannerstatus;
      scannerstatus = ss_normal;
      getnext();
      scannerstatus = savescannerstatus;
      b = curcmd != cmd_undefined_cs;
      break;
    }
    case if_cs_code:
      b = eq_type(scancsname(false)) != cmd_undefined_cs;
      break;
    case if_font_char_code: {
      scanfontident();
      const int f = curval;
      scancharnum();
      // The range tests come first so that glyph_info is asked only about codes between the font's
      // bounds.
      b = curval >= fontbc[f] && curval <= fontec[f] && char_exists(glyph_info(f, curval));
      break;
    }
    case if_case_code: {
      scanint();
      int n = curval;
      if (int_par(trace_command_execution) > 1) {
        begindiagnostic();
        print(s_trace_case);
        printint(n);
        printchar('}');
        enddiagnostic(false);
      }
      // Each or on the level of s uses up one count: for n = 2 the second or ends the loop and the
      // text after it is read. A negative n moves away from 0, so the skip runs on to the else or
      // fi.
      while (n != 0) {
        passtext();
        if (condptr == s) {
          if (curchr != or_code) goto common_ending;
          --n;
        } else if (curchr == fi_code) {
          popcondition();
        }
      }
      changeiflimit(or_code, s);
      return;
    }
    default:
      break;
  }
  if (isunless) b = !b;
  if (int_par(trace_command_execution) > 1) {
    begindiagnostic();
    print(b ? s_trace_true : s_trace_false);
    enddiagnostic(false);
  }
  if (b) {
    changeiflimit(else_code, s);
    return;
  }
  skiptoterminator(s);
common_ending:
  // Both ways here have condptr equal to s, so iflimit can be set directly. After an else, only fi
  // may still follow.
  if (curchr == fi_code)
    popcondition();
  else
    iflimit = fi_code;
}

// A permitted terminator met here closes the branch that was being read, so the remaining branches
// are skipped up to the matching fi. If curchr is already fi, nothing is skipped.
void fiorelse() {
  if (int_par(trace_conditionals) > 0 && int_par(trace_command_execution) <= 1)
    showcurcmdchr();
  // Terminator codes are ordered so that a larger one than iflimit is out of place: with the limit
  // at else_code, an or is extra while else and fi are accepted.
  if (curchr > iflimit) {
    if (iflimit == if_code) {
      insertrelax();  // the condition is being scanned: end the scan first
    } else {
      printerr(s_extra_terminator);
      printcmdchr(cmd_fi_or_else, curchr);
      help(s_extra_terminator_help);
      error();
    }
    return;
  }
  while (curchr != fi_code) passtext();
  popcondition();
}

}  // namespace xryl
