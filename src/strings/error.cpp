// Errors and interaction: the error routine with its dialogue, the fatal stops, the end of
// the run, interrupts and the diagnostic brackets. Relies on the printer, the terminal, the
// input stack (context display, insertion, deletion) and the run's closing sequence.
#include "strings/error.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/terminal.h"
#include "memory/eqtb.h"
#include "files/transcript.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "frame/run.h"
#include "strings/display.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

int interaction = errorstopmode;
int history = run_fatal;
int errorcount = 0;
str_number helpline[6];
int helpptr = 0;
bool useerrhelp = false;
bool deletionsallowed = true;
bool OKtointerrupt = true;
volatile int interrupt = 0;
int editnamestart = 0, editnamelength = 0, editline = 0;
int oldsetting = 0;
bool filelineerrors = false;

void printtextname(int name) {
  if (name > name_pseudo_traced) {
    print(name);
  } else if (name >= name_pseudo) {
    print(s_loc_pseudo);
  } else if (name == 0 || name == name_terminal_read) {
    print(s_loc_terminal);
  } else {
    print(s_loc_read);
    printint(name - 1);
    printchar('>');
  }
}

void printfileline(int name, int l) {
  printtextname(name);
  if (name != 0 && name != name_terminal_read) {
    printchar(':');
    printint(l);
  }
  print(s_loc_sep);
}

void printerr(str_number s) { printerrat(filelineerrors ? innermosttextname() : 0, line, s); }

void printerrat(int name, int l, str_number s) {
  if (filelineerrors) {
    printnl(s_empty);
    printfileline(name, l);
  } else {
    printnl(s_error_prefix);
  }
  print(s);
}

// Prints the help lines, first to last, each followed by a line end; leaves helpptr 0.
static void printhelplines() {
  while (helpptr > 0) {
    --helpptr;
    print(helpline[helpptr]);
    println();
  }
}

// The menu of responses; the optional pieces offer exactly what the dialogue accepts now.
static void printmenu() {
  print(s_menu_first);
  printnl(s_menu_second);
  printnl(s_menu_third);
  if (baseptr > 0) print(s_menu_edit);
  if (deletionsallowed) printnl(s_menu_delete);
  printnl(s_menu_last);
}

// Deletes n tokens of the input without expansion, leaving the current token as it was.
static void deletetokens(int n) {
  halfword t = curtok;
  int cmd = curcmd, chr = curchr, align = alignstate;
  alignstate = 1000000;
  OKtointerrupt = false;
  for (; n > 0; --n) gettoken();
  curtok = t;
  curcmd = cmd;
  curchr = chr;
  alignstate = align;
  OKtointerrupt = true;
}

// Inserts the rest of the response line, or a line asked for, as a terminal level read next.
static void insertresponse() {
  beginfilereading();
  if (last > first + 1) {
    curinput.loc = first + 1;
    buffer[first] = ' ';
  } else {
    print(s_insert_prompt);
    terminput();
    curinput.loc = first;
  }
  first = last;
  curinput.limit = last - 1;
}

// Switches to a mode that does not stop (c is 'Q', 'R' or 'S') and confirms it; after Q the
// rest of the confirmation, and all later output, goes to the transcript only.
static void changemode(int c) {
  static constexpr str_number names[] = {s_prim_batchmode, s_prim_nonstopmode, s_prim_scrollmode};
  errorcount = 0;
  interaction = batchmode + (c - 'Q');
  print(s_mode_confirm_open);
  printesc(names[interaction]);
  if (c == 'Q') --selector;
  print(s_mode_confirm_close);
  println();
  std::fflush(termout);
}

// The dialogue of error-stop mode: returns when processing is to go on.
static void errordialogue() {
  for (;;) {
    clearforerrorprompt();
    print(s_prompt);
    terminput();
    if (last == first) return;
    int c = buffer[first];
    if (c > 96) c -= 32;
    switch (c) {
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (!deletionsallowed) break;
        {
          int n = c - '0';
          if (last > first + 1 && buffer[first + 1] >= '0' && buffer[first + 1] <= '9')
            n = n * 10 + buffer[first + 1] - '0';
          deletetokens(n);
          help(s_after_deletion_help1, s_after_deletion_help2);
          showcontext();
          continue;
        }
      case 'E':
        if (baseptr <= 0) break;
        {
          str_number name = static_cast<str_number>(inputstack[baseptr].name);
          editnamestart = strstart[name];
          editnamelength = length(name);
          editline = line;
          jumpout();
        }
      case 'H':
        if (useerrhelp) {
          giveerrhelp();
          useerrhelp = false;
        } else {
          if (helpptr == 0) help(s_no_help1, s_no_help2);
          printhelplines();
        }
        help(s_already_helped1, s_already_helped2, s_already_helped3, s_already_helped4);
        continue;
      case 'I':
        insertresponse();
        return;
      case 'Q': case 'R': case 'S':
        changemode(c);
        return;
      case 'X':
        interaction = scrollmode;
        jumpout();
      default:
        break;
    }
    printmenu();
  }
}

void error() {
  if (history < run_errors) history = run_errors;
  printchar('.');
  showcontext();
  if (interaction == errorstopmode) {
    errordialogue();
    return;
  }
  if (++errorcount == 100) {
    printnl(s_too_many_errors);
    history = run_fatal;
    jumpout();
  }
  // The help goes to the transcript alone; the terminal gets the end of the context.
  if (interaction > batchmode) --selector;
  if (useerrhelp) {
    println();
    giveerrhelp();
  } else {
    while (helpptr > 0) {
      --helpptr;
      printnl(helpline[helpptr]);
    }
  }
  println();
  if (interaction > batchmode) ++selector;
  println();
}

void interror(int n) {
  print(s_interror_open);
  printint(n);
  printchar(')');
  error();
}

// The common end of the fatal routines, after the message and its help: no dialogue, the
// context and help once more when there is a transcript to hold them, then the end.
[[noreturn]] static void succumb() {
  if (interaction == errorstopmode) interaction = scrollmode;
  if (logopened) error();
  history = run_fatal;
  jumpout();
}

void fatalerror(str_number s) {
  normalizeselector();
  printerr(s_emergency_stop);
  help(s);
  succumb();
}

void overflow(str_number s, int n) {
  normalizeselector();
  printerr(s_capacity_exceeded);
  print(s);
  printchar('=');
  printint(n);
  printchar(']');
  help(s_capacity_help1, s_capacity_help2);
  succumb();
}

void confusion(str_number s) {
  normalizeselector();
  if (history < run_errors) {
    printerr(s_internal_failure);
    print(s);
    printchar(')');
    help(s_internal_failure_help);
  } else {
    printerr(s_internal_failure_later);
    help(s_internal_failure_later_help1, s_internal_failure_later_help2);
  }
  succumb();
}

void normalizeselector() {
  selector = logopened ? sel_terminal_and_log : sel_terminal;
  if (jobname == 0) openlogfile();
  if (interaction == batchmode) --selector;
}

void pauseforinstructions() {
  if (!OKtointerrupt) return;
  interaction = errorstopmode;
  if (selector == sel_log || selector == sel_none) ++selector;
  printerr(s_interrupted);
  help(s_interrupted_help1, s_interrupted_help2, s_interrupted_help3);
  deletionsallowed = false;
  error();
  deletionsallowed = true;
  interrupt = 0;
}

void jumpout() {
  closefilesandterminate();
  std::fflush(termout);
  readyalready = 0;
  uexit(history == run_errors || history == run_fatal ? 1 : 0);
}

void giveerrhelp() { tokenshow(equiv(err_help_loc)); }

void begindiagnostic() {
  oldsetting = selector;
  if (int_par(trace_to_terminal) <= 0 && selector == sel_terminal_and_log) {
    --selector;
    if (history == run_clean) history = run_warned;
  }
}

void enddiagnostic(bool blankline) {
  printnl(s_empty);
  if (blankline) println();
  selector = oldsetting;
}


}  // namespace xryl
