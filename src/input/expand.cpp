// Expansion: expand, the expanding getters, macro calls and the name-building command.
// Relies on the tokenizer and input stack for reading and putting back, the conditionals,
// the scanners (which save nothing themselves) and the hash for built names.
#include "input/expand.h"
#include "control/showcmds.h"
#include "frame/lineinput.h"
#include "input/conditional.h"
#include "strings/display.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "input/scanning.h"
#include "input/toklists.h"
#include "files/transcript.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

pointer curmark[5] = {null, null, null, null, null};
int longstate = 0;
pointer pstack[9];
int expanddepth = expand_depth_default;
int expandlevel = 0;

void initexpand() {
  for (pointer& m : curmark) m = null;
  expandlevel = 0;
  longstate = 0;
}

void getxtoken() {
  for (;;) {
    getnext();
    if (curcmd <= max_command) break;
    if (curcmd >= cmd_call) {
      if (curcmd < cmd_end_template) {
        macrocall();
      } else {
        curcs = frozen_endv_cs;
        curcmd = cmd_endv;
        break;
      }
    } else {
      expand();
    }
  }
  packcurtok();
}

void xtoken() {
  while (curcmd > max_command) {
    expand();
    getnext();
  }
  packcurtok();
}

void getxorprotected() {
  for (;;) {
    gettoken();
    if (curcmd <= max_command) return;
    if (curcmd >= cmd_call && curcmd < cmd_end_template &&
        info(link(curchr)) == protected_token)
      return;
    expand();
  }
}

void insertrelax() {
  curtok = cs_token_flag + curcs;
  backinput();
  curtok = cs_token_flag + frozen_relax_cs;
  backinput();
  curinput.index = tl_inserted;
}

int scancsname(bool enter) {
  const pointer r = getavail();
  pointer p = r;
  for (;;) {
    getxtoken();
    // A marked letter of another layout (its marker is an active character meaning the
    // layout's character command) is part of the name too, marker and all.
    const bool marker = curcs > active_base && curcs <= active_base + 255 &&
                        curcmd == cmd_char_num && curchr == curcs - active_base;
    if (curcs != 0 && !marker) break;
    const pointer q = getavail();
    link(p) = q;
    info(q) = marker ? other_token + curchr : curtok;
    p = q;
  }
  if (curcmd != cmd_end_cs_name) {
    printerr(s_missing_cs_end_open);
    printesc(s_prim_endmakecs);
    print(s_missing_cs_end_close);
    help(s_missing_cs_end_help1, s_missing_cs_end_help2);
    backerror();
  }
  // The name goes into the buffer above first, where nothing is kept between lines.
  int j = first;
  for (p = link(r); p != null; p = link(p)) {
    if (j >= maxbufstack) {
      maxbufstack = j + 1;
      if (maxbufstack == bufsize) overflow(s_overflow_buffer_size, bufsize);
    }
    buffer[j] = static_cast<unsigned char>(info(p) % 256);
    ++j;
  }
  int cs;
  if (j > first + 1) {
    if (enter) nonewcontrolsequence = false;
    cs = idlookup(first, j - first);
    nonewcontrolsequence = true;
  } else if (j == first) {
    cs = null_cs;
  } else {
    cs = single_base + buffer[first];
  }
  flushlist(r);
  return cs;
}

// The unless prefix: negates the conditional that follows; anything else is an error.
// Returns true when curcmd/curchr now hold the negated conditional to expand.
static bool prefixunless() {
  gettoken();
  if (curcmd == cmd_if_test && curchr != if_case_code) {
    curchr += negated_if_offset;
    return true;
  }
  printerr(s_cannot_use);
  printcmdchr(cmd_expand_after, 1);
  print(s_cannot_use_before);
  printcmdchr(curcmd, curchr);
  printchar('\'');
  help(s_cannot_use_help1, s_cannot_use_help2);
  backerror();
  return false;
}

// Pushes the mark of kind t (0 .. 4) of class 0, or of a register-numbered class.
static void expandmark() {
  const int t = curchr % marks_code;
  if (curchr >= marks_code)
    scanregisternum();
  else
    curval = 0;
  pointer m = null;
  if (curval == 0) {
    m = curmark[t];
  } else {
    findsaelement(kind_mark_class, curval, false);
    if (curptr != null) m = sa_mark(curptr, t);
  }
  if (m != null) begintokenlist(m, tl_mark);
}

// The no-expand command: the next token is put back, and a control sequence gets the
// marker in front of it, which makes the tokenizer deliver it unexpanded.
static void expandnoexpand() {
  const int savescannerstatus = scannerstatus;
  scannerstatus = ss_normal;
  gettoken();
  scannerstatus = savescannerstatus;
  const halfword t = curtok;
  backinput();
  if (t >= cs_token_flag) {
    const pointer p = getavail();
    info(p) = cs_token_flag + frozen_dont_expand_cs;
    link(p) = curinput.loc;
    curinput.start = p;
    curinput.loc = p;
  }
}

void expand() {
  // Each nested expansion holds a machine-stack frame until its work is done; a bound
  // turns an endless chain (expand-after, conditions, conversions) into an overflow.
  if (expandlevel >= expanddepth) overflow(s_overflow_expand_depth, expanddepth);
  ++expandlevel;
  const int cv = curval, cvl = curvallevel, rdx = radix, co = curorder;
  const pointer backup = link(backup_list_head());
reswitch:
  if (curcmd < cmd_call) {
    if (int_par(trace_command_execution) > 1) showcurcmdchr();
    switch (curcmd) {
      case cmd_top_bot_mark:
        expandmark();
        break;
      case cmd_expand_after:
        if (curchr == 0) {
          gettoken();
          const halfword t = curtok;
          gettoken();
          if (curcmd > max_command)
            expand();
          else
            backinput();
          curtok = t;
          backinput();
        } else if (prefixunless()) {
          goto reswitch;
        }
        break;
      case cmd_no_expand:
        expandnoexpand();
        break;
      case cmd_cs_name:
        curcs = scancsname(true);
        // An undefined built name becomes a relax that shows under its own name.
        if (eq_type(curcs) == cmd_undefined_cs) eqdefine(curcs, cmd_relax, relax_code);
        curtok = cs_token_flag + curcs;
        backinput();
        break;
      case cmd_convert:
        convtoks();
        break;
      case cmd_the:
        insthetoks();
        break;
      case cmd_if_test:
        conditional();
        break;
      case cmd_fi_or_else:
        fiorelse();
        break;
      case cmd_input:
        if (curchr == end_input_code)
          forceeof = true;
        else if (curchr == pseudo_input_code)
          pseudostart();
        else if (nameinprogress)
          insertrelax();
        else
          startinput();
        break;
      default:  // cmd_undefined_cs
        printerr(s_undefined_cs);
        help(s_undefined_cs_help1, s_undefined_cs_help2, s_undefined_cs_help3,
             s_undefined_cs_help4, s_undefined_cs_help5);
        error();
        break;
    }
  } else if (curcmd < cmd_end_template) {
    macrocall();
  } else {
    curtok = cs_token_flag + frozen_endv_cs;
    backinput();
  }
  curval = cv;
  curvallevel = cvl;
  radix = rdx;
  curorder = co;
  link(backup_list_head()) = backup;
  --expandlevel;
}

// ---- macro calls ----

static inline bool ismatchorend(halfword t) { return t >= match_token && t <= end_match_token; }

// Appends token t after p and returns the new tail (one-word nodes only).
static inline pointer storetoken(pointer p, halfword t) {
  const pointer q = getavail();
  link(p) = q;
  info(q) = t;
  return q;
}

// The runaway of a paragraph end inside an argument: reported unless the tokenizer has
// reported it already; the arguments gathered so far are freed.
static void abandonarguments(int n, int unbalance) {
  if (longstate == cmd_call) {
    runaway();
    printerr(s_par_ended);
    sprintcs(warningindex);
    print(s_was_complete);
    help(s_par_ended_help1, s_par_ended_help2, s_par_ended_help3);
    backerror();
  }
  pstack[n] = link(scratch_list_head());
  alignstate -= unbalance;
  for (int m = 0; m <= n; ++m) flushlist(pstack[m]);
}

// Reads the arguments of the call (command code cmd) whose parameter text starts at r;
// returns the end-match node and the argument count in n, or null when the call was
// abandoned.
static pointer scanarguments(int cmd, pointer r, int& n) {
  const pointer head = scratch_list_head();
  scannerstatus = ss_matching;
  notescanstart();
  int unbalance = 0;
  longstate = cmd >= cmd_outer_call ? cmd - 2 : cmd;
  pointer s = null;      // start of the current parameter's delimiter, null before the first
  pointer p = head;      // tail of the argument being gathered
  pointer rbraceptr = null;  // the argument's node before its last closing brace
  int m = 0;             // items in the argument: tokens, or groups counted once
  int matchchr = 0;
  do {
    link(head) = null;
    if (info(r) < match_token || info(r) > match_token + 255) {  // fixed tokens first
      s = null;
    } else {
      matchchr = info(r) - match_token;
      s = link(r);
      r = s;
      p = head;
      m = 0;
    }
  next_token:
    gettoken();
    if (curtok == info(r)) {
      r = link(r);
      if (ismatchorend(info(r))) {
        if (curtok < left_brace_limit) --alignstate;
        goto found;
      }
      goto next_token;
    }
    if (s != r) {
      if (s == null) {
        printerr(s_use_of);
        sprintcs(warningindex);
        print(s_does_not_match);
        help(s_no_match_help1, s_no_match_help2, s_no_match_help3, s_no_match_help4);
        error();
        return null;
      }
      // Keep the longest matched suffix that curtok extends into a delimiter prefix; the
      // tokens before it belong to the argument.
      pointer t = s;
      do {
        p = storetoken(p, info(t));
        ++m;
        pointer u = link(t), v = s;
        for (;;) {
          if (u == r) {
            if (curtok != info(v)) break;
            r = link(v);
            goto next_token;
          }
          if (info(u) != info(v)) break;
          u = link(u);
          v = link(v);
        }
        t = link(t);
      } while (t != r);
      r = s;
    }
    if (curtok == partoken && longstate != cmd_long_call) {
      abandonarguments(n, unbalance);
      return null;
    }
    if (curtok < right_brace_limit) {
      if (curtok < left_brace_limit) {
        unbalance = 1;
        for (;;) {
          p = storetoken(p, curtok);
          gettoken();
          if (curtok == partoken && longstate != cmd_long_call) {
            abandonarguments(n, unbalance);
            return null;
          }
          if (curtok < right_brace_limit) {
            if (curtok < left_brace_limit) {
              ++unbalance;
            } else if (--unbalance == 0) {
              break;
            }
          }
        }
        rbraceptr = p;
        p = storetoken(p, curtok);
      } else {
        // An extra closing brace: a paragraph end goes in front of it. An undelimited
        // parameter thereby ends empty; a delimited one runs into the paragraph end.
        backinput();
        printerr(s_argument_of);
        sprintcs(warningindex);
        print(s_has_extra_brace);
        help(s_extra_brace_help1, s_extra_brace_help2, s_extra_brace_help3,
             s_extra_brace_help4, s_extra_brace_help5, s_extra_brace_help6);
        ++alignstate;
        longstate = cmd_call;
        curtok = partoken;
        inserror();
      }
    } else {
      if (curtok == space_token && ismatchorend(info(r))) goto next_token;
      p = storetoken(p, curtok);
    }
    ++m;
    if (!ismatchorend(info(r))) goto next_token;
  found:
    if (s != null) {
      // One group and nothing else loses its outer braces.
      if (m == 1 && info(p) < right_brace_limit && p != head) {
        link(rbraceptr) = null;
        freeavail(p);
        p = link(head);
        pstack[n] = link(p);
        freeavail(p);
      } else {
        pstack[n] = link(head);
      }
      ++n;
      if (int_par(trace_macro_expansion) > 0) {
        begindiagnostic();
        printnl(matchchr);
        printint(n);
        print(s_argument_arrow);
        showtokenlist(pstack[n - 1], null, 1000);
        enddiagnostic(false);
      }
    }
  } while (info(r) != end_match_token);
  return r;
}

void macrocall() {
  const int savescannerstatus = scannerstatus;
  const pointer savewarningindex = warningindex;
  const int savestartline = scanstartline, savestartfile = scanstartfile;
  warningindex = curcs;
  const int cmd = curcmd;
  const pointer ref = curchr;
  pointer r = link(ref);
  int n = 0;
  if (int_par(trace_macro_expansion) > 0) {
    begindiagnostic();
    println();
    printcs(warningindex);
    tokenshow(ref);
    enddiagnostic(false);
  }
  if (info(r) == protected_token) r = link(r);
  if (info(r) != end_match_token) r = scanarguments(cmd, r, n);
  if (r != null) {
    // Finished token lists below are popped first, so that tail calls do not pile up.
    while (curinput.state == st_token_list && curinput.loc == null) endtokenlist();
    begintokenlist(ref, tl_macro);
    curinput.name = warningindex;
    curinput.loc = link(r);
    if (n > 0) {
      if (paramptr + n > maxparamstack) {
        maxparamstack = paramptr + n;
        if (maxparamstack > paramsize) overflow(s_overflow_parameter_stack, paramsize);
      }
      for (int m = 0; m < n; ++m) paramstack[paramptr + m] = pstack[m];
      paramptr += n;
    }
  }
  scannerstatus = savescannerstatus;
  warningindex = savewarningindex;
  scanstartline = savestartline;
  scanstartfile = savestartfile;
}

}  // namespace xryl
