// The stack of reading levels, the context display, runaway reports and pseudo files.
// Relies on the buffer and the configured sizes (frame/), mem, the printers and errors.
#include "input/inputstack.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "memory/savestack.h"
#include "input/conditional.h"
#include "input/scanning.h"
#include "files/transcript.h"
#include "input/tokenizer.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// The current level lives here and not in the array; inputstack[0 .. inputptr - 1] holds the
// suspended outer levels.
instaterecord curinput;
instaterecord* inputstack = nullptr;
int inputptr = 0;
int maxinstack = 0;
// Level that showcontext is displaying; printlevellabel tests it for 0 to tell the bottom terminal
// level from inserted text.
int baseptr = 0;

// Number of open text levels; it also indexes the five parallel arrays below, whose entry k
// belongs to text level k.
int inopen = 0;
int openparens = 0;
std::FILE** inputfile = nullptr;
int line = 0;
int* linestack = nullptr;
bool* eofseen = nullptr;
int* grpstack = nullptr;
pointer* ifstack = nullptr;
bool forceeof = false;

// Arguments of all active macro calls, one above another; the limit field of a macro level tells
// where its own arguments begin.
pointer* paramstack = nullptr;
int paramptr = 0;
int maxparamstack = 0;

int alignstate = 1000000;
int scannerstatus = ss_normal;
pointer warningindex = null;
pointer defref = null;
pointer pseudofiles = null;

namespace {

// Sizes the arrays were last allocated for, so that a repeated start-up keeps them.
int allocated_stack = -1, allocated_open = -1, allocated_params = -1;

template <class T>
void realloc_array(T*& a, int n) {
  // Old contents are lost, and the new elements start as zeros or null pointers.
  delete[] a;
  a = new T[n]();
}

constexpr int trick_unset = 1000000;  // trickcount before the split point is marked

}  // namespace

void initinputstack() {
  if (allocated_stack != stacksize) {
    // One element above stacksize - 1, because showcontext stores curinput at inputstack[inputptr]
    // and inputptr may have reached stacksize.
    realloc_array(inputstack, stacksize + 1);
    allocated_stack = stacksize;
  }
  if (allocated_open != maxinopen) {
    realloc_array(inputfile, maxinopen + 1);
    realloc_array(linestack, maxinopen + 1);
    realloc_array(eofseen, maxinopen + 1);
    realloc_array(grpstack, maxinopen + 1);
    realloc_array(ifstack, maxinopen + 1);
    allocated_open = maxinopen;
  }
  if (allocated_params != paramsize) {
    realloc_array(paramstack, paramsize + 1);
    allocated_params = paramsize;
  }
  inputptr = maxinstack = inopen = openparens = maxbufstack = 0;
  paramptr = maxparamstack = 0;
  if (buffer != nullptr)
    for (int k = 1; k <= bufsize; ++k) buffer[k] = 0;
  scannerstatus = ss_normal;
  warningindex = null;
  defref = null;
  pseudofiles = null;
  // Entry 0 serves filewarning when no text level is open: no group and no conditional is then
  // counted as older.
  grpstack[0] = 0;
  ifstack[0] = null;
  // With loc 1 beyond limit 0 the first line counts as used up, so nothing is taken from the
  // buffer before a line is read.
  first = 1;
  curinput.state = st_new_line;
  curinput.index = 0;
  curinput.start = 1;
  curinput.loc = 1;
  curinput.limit = 0;
  curinput.name = 0;
  line = 0;
  forceeof = false;
  alignstate = 1000000;
}

// Suspends the current level; the caller then fills curinput for the new one. The overflow test
// can sit inside the new-maximum branch because inputptr first reaches stacksize only by exceeding
// maxinstack.
void pushinput() {
  if (inputptr > maxinstack) {
    maxinstack = inputptr;
    if (inputptr == stacksize) overflow(s_overflow_input_stack, stacksize);
  }
  inputstack[inputptr++] = curinput;
}

// Kinds below tl_macro are plain lists read from p itself. The others start with a reference-count
// node, so reading begins at link(p), and the reference added here is given back by endtokenlist.
void begintokenlist(pointer p, int t) {
  pushinput();
  curinput.state = st_token_list;
  curinput.start = p;
  curinput.index = static_cast<quarterword>(t);
  if (t < tl_macro) {
    curinput.loc = p;
    return;
  }
  add_token_ref(p);
  if (t == tl_macro) {
    // Taken before macrocall stacks the arguments. With paramptr 4 and two arguments, limit is 4
    // and paramptr becomes 6, so endtokenlist later frees entries 5 and 4. The caller must set loc
    // itself, after the parameter text.
    curinput.limit = paramptr;
    return;
  }
  curinput.loc = link(p);
  if (int_par(trace_macro_expansion) > 1) {
    begindiagnostic();
    printnl(s_empty);
    // The kinds from tl_output on run in the same order as the token parameters from
    // output_routine_loc, so the offset alone selects the name to print.
    if (t == tl_mark)
      printcmdchr(cmd_mark, 0);
    else if (t == tl_write)
      printesc(s_prim_write);
    else
      printcmdchr(cmd_assign_toks, t - tl_output + output_routine_loc);
    print(s_trace_arrow);
    tokenshow(p);
    enddiagnostic(false);
  }
}

// Releases the list as its kind demands: backed-up and inserted tokens belong to the level and are
// freed, counted lists lose one reference, and parameters and templates stay with their owners.
void endtokenlist() {
  int t = curinput.index;
  if (t >= tl_backed_up) {
    if (t <= tl_inserted) {
      flushlist(curinput.start);
    } else {
      deletetokenref(curinput.start);
      if (t == tl_macro) {
        while (paramptr > curinput.limit) {
          --paramptr;
          flushlist(paramstack[paramptr]);
        }
      }
    }
  } else if (t == tl_u_template) {
    // The end of the first template part starts the entry proper, whose braces are counted from 0.
    // A value that is not large here means that alignments have become entangled.
    if (alignstate > 500000)
      alignstate = 0;
    else
      fatalerror(s_interleaved_templates);
  }
  popinput();
  // Polled only after the pop, when the stack is consistent again.
  if (interrupt != 0) pauseforinstructions();
}

void backinput() {
  while (curinput.state == st_token_list && curinput.loc == null) endtokenlist();
  // Finished lists were popped first, so repeated putting back does not deepen the stack. The
  // token gets a one-node list of its own, freed when that level ends.
  pointer p = getavail();
  info(p) = curtok;
  // A brace is counted again when it is reread.
  if (curtok < 3 * 256) {
    // A begin-group token is below 512 and an end-group token lies in 512 .. 767, so each undoes
    // its own earlier count.
    if (curtok < 2 * 256)
      --alignstate;
    else
      ++alignstate;
  }
  pushinput();
  curinput.state = st_token_list;
  curinput.start = p;
  curinput.index = tl_backed_up;
  curinput.loc = p;
}

void backerror() {
  // Held false while the token goes back, since backinput may pop levels and endtokenlist polls
  // for interrupts there.
  OKtointerrupt = false;
  backinput();
  OKtointerrupt = true;
  error();
}

void inserror() {
  OKtointerrupt = false;
  backinput();
  // Changes only how the level is labelled; endtokenlist frees both kinds alike.
  curinput.index = tl_inserted;
  OKtointerrupt = true;
  error();
}

int scanstartline = 0, scanstartfile = 0;

// Remembers where a scan began, for runaway to report. Nested scans overwrite it, which is why
// macrocall saves and restores both values.
void notescanstart() {
  if (!filelineerrors) return;
  scanstartline = line;
  scanstartfile = innermosttextname();
}

// Token-list levels are passed over because their name field is no text name: for a macro it holds
// the control sequence.
int innermosttextname() {
  if (curinput.state != st_token_list) return curinput.name;
  for (int p = inputptr - 1; p >= 0; --p)
    if (inputstack[p].state != st_token_list) return inputstack[p].name;
  return 0;
}

void beginfilereading() {
  if (inopen == maxinopen) overflow(s_overflow_text_levels, maxinopen);
  if (first == bufsize) overflow(s_overflow_buffer_size, bufsize);
  ++inopen;
  pushinput();
  curinput.index = static_cast<quarterword>(inopen);
  // Group and conditional at opening time are kept so that filewarning can tell which ones began
  // inside this text.
  eofseen[inopen] = false;
  grpstack[inopen] = curboundary;
  ifstack[inopen] = condptr;
  // Saves the line of the enclosing text, so the line number of level k is found in entry k + 1
  // once another level is open above it.
  linestack[inopen] = line;
  // The new text is placed above the line still being read outside; endfilereading sets first back
  // to this point and so releases the space.
  curinput.start = first;
  curinput.state = st_mid_line;
  curinput.name = 0;
}

void endfilereading() {
  first = curinput.start;
  line = linestack[curinput.index];
  if (curinput.name == name_pseudo || curinput.name == name_pseudo_traced)
    pseudoclose();
  else if (curinput.name > name_terminal_read)
    aclose(inputfile[curinput.index], "inputfile");
  popinput();
  --inopen;
}

// Removes finished levels of text the user typed in, so the prompt reads a fresh line.
void clearforerrorprompt() {
  while (curinput.state != st_token_list && curinput.name == 0 && inputptr > 0 &&
         curinput.loc > curinput.limit)
    endfilereading();
  println();
}

// Marks the split between read and unread text and sets how many characters to keep. With
// errorline 79 and halferrorline 50, a split at 100 gives 130, which is 30 characters beyond it; a
// split at 10 gives 40, raised to 79.
void settrickcount() {
  firstcount = tally;
  trickcount = tally + 1 + errorline - halferrorline;
  if (trickcount < errorline) trickcount = errorline;
}

namespace {

// The label of the current level at the start of a fresh line.
void printlevellabel() {
  if (curinput.state != st_token_list) {
    int n = curinput.name;
    if (n == 0) {
      printnl(baseptr == 0 ? s_label_terminal : s_label_insert);
    } else if (n <= name_terminal_read) {
      printnl(s_label_read);
      if (n == name_terminal_read)
        printchar('*');
      else
        printint(n - 1);
      printchar('>');
    } else {
      printnl(s_label_line);
      // The newest text level uses the running line counter; an outer one finds its number where
      // the next level saved it.
      printint(curinput.index == inopen ? line : linestack[curinput.index + 1]);
    }
    printchar(' ');
    return;
  }
  // Indexed by token-list kind, so the order must match the tl_ constants. The empty entry is the
  // macro slot, which is handled before the table is used.
  static constexpr int labels[] = {
      s_label_parameter,   s_label_template,     s_label_template,       s_label_reread,
      s_label_inserted,    s_empty,              s_label_output,         s_label_every_paragraph,
      s_label_every_math,  s_label_every_display, s_label_every_hbox,    s_label_every_vbox,
      s_label_every_job,   s_label_every_cr,     s_label_every_eof,      s_label_mark,
      s_label_write};
  int t = curinput.index;
  if (t == tl_macro) {
    println();
    printcs(curinput.name);
  } else if (t == tl_backed_up && curinput.loc != null) {
    printnl(s_label_to_read);
  } else if (t <= tl_write) {
    printnl(labels[t]);
  } else {
    printnl(s_label_unknown);  // defensive: no other kinds exist
  }
}

// Pseudo-prints what the current level holds, marking the reading position.
void printlevelcontent() {
  if (curinput.state != st_token_list) {
    // An end-of-line character at the limit was added to the line and is left out of the display.
    int j = (buffer[curinput.limit] == int_par(end_of_line_character)) ? curinput.limit
                                                                        : curinput.limit + 1;
    for (int i = curinput.start; i < j; ++i) {
      if (i == curinput.loc) settrickcount();
      print(buffer[i]);
    }
  } else if (curinput.index < tl_macro) {
    showtokenlist(curinput.start, curinput.loc, 100000);
  } else {
    showtokenlist(link(curinput.start), curinput.loc, 100000);
  }
}

// Displays the current level as two lines: what was read, and below its end what is next.
void showlevel() {
  // tally first measures the label and then, restarted, the content, whose characters go to the
  // ring trickbuf instead of being printed.
  tally = 0;
  int saved = selector;
  printlevellabel();
  int l = tally;
  tally = 0;
  selector = sel_pseudo;
  trickcount = trick_unset;
  printlevelcontent();
  selector = saved;
  // No split was marked, so everything has been read and the split belongs at the end.
  if (trickcount == trick_unset) settrickcount();
  int m = (tally < trickcount ? tally : trickcount) - firstcount;
  int p, n;
  // With halferrorline 50 and a label of 5, a split at 30 fits and n is 35. A split at 100 gives p
  // = 58: label 5, ellipsis 3 and characters 58 .. 99 fill exactly 50 columns.
  if (l + firstcount <= halferrorline) {
    p = 0;
    n = l + firstcount;
  } else {
    print(s_context_ellipsis);
    p = l + firstcount - halferrorline + 3;
    n = halferrorline;
  }
  for (int q = p; q < firstcount; ++q) printchar(trickbuf[q % errorline]);
  println();
  for (int q = 0; q < n; ++q) printchar(' ');
  // The second line is indented by n. With errorline 79, n 50 and m 30 it would need 80 columns,
  // so 26 characters and the ellipsis are shown.
  int end = (m + n <= errorline) ? firstcount + m : firstcount + errorline - n - 3;
  for (int q = firstcount; q < end; ++q) printchar(trickbuf[q % errorline]);
  if (m + n > errorline) print(s_context_ellipsis);
}

}  // namespace

void showcontext() {
  if (inputstack == nullptr) return;  // a fatal end during start-up: no input to show yet
  baseptr = inputptr;
  // Storing the current level too lets the loop treat all levels alike; curinput is overwritten on
  // the way down and restored from here at the end.
  inputstack[baseptr] = curinput;
  // Starts at -1 so that the innermost level is not counted against the limit.
  int nn = -1;
  bool bottomline = false;
  for (;;) {
    curinput = inputstack[baseptr];
    if (curinput.state != st_token_list && (curinput.name > name_pseudo_traced || baseptr == 0))
      bottomline = true;
    if (baseptr == inputptr || bottomline || nn < int_par(error_context_line_count)) {
      // A backed-up token already reread is noise, unless it is where the error is.
      if (baseptr == inputptr || curinput.state != st_token_list ||
          curinput.index != tl_backed_up || curinput.loc != null) {
        showlevel();
        ++nn;
      }
    } else if (nn == int_par(error_context_line_count)) {
      // Reached once, because nn then exceeds the limit; later levels are passed silently until
      // the bottom line, which is shown in any case.
      printnl(s_context_ellipsis);
      ++nn;
    }
    if (bottomline) break;
    --baseptr;
  }
  curinput = inputstack[inputptr];
}

void runaway() {
  if (scannerstatus <= ss_skipping) return;
  printnl(s_empty);
  if (filelineerrors && scanstartline != 0) printfileline(scanstartfile, scanstartline);
  pointer p = null;
  switch (scannerstatus) {
    case ss_defining:
      print(s_runaway_defining);
      p = defref;
      break;
    case ss_matching:
      print(s_runaway_matching);
      p = scratch_list_head();
      break;
    case ss_aligning:
      print(s_runaway_aligning);
      p = hold_list_head();
      break;
    default:
      print(s_runaway_absorbing);
      p = defref;
      break;
  }
  printchar('?');
  println();
  // The list head holds no token, so display starts after it, cut short to stay near one line.
  if (p != null) showtokenlist(link(p), null, errorline - 10);
}

// A pseudo-file line node: info of the first word is its size s, link the next line; the
// s - 1 words after it hold the characters, four a word in the order b0, b1, b2, b3.
namespace {

void putlinechars(pointer q, int sz, pool_pointer from, pool_pointer to) {
  for (int w = 1; w < sz; ++w) {
    unsigned char c[4];
    // Positions past the end are filled with spaces, which pseudoinput strips again along with the
    // line's own trailing ones.
    for (int j = 0; j < 4; ++j, ++from) c[j] = from < to ? strpool[from] : ' ';
    memory_word& word = mem[q + w];
    word.qqqq.b0 = c[0];
    word.qqqq.b1 = c[1];
    word.qqqq.b2 = c[2];
    word.qqqq.b3 = c[3];
  }
}

}  // namespace

void pseudostart() {
  scangeneraltext();
  int saved = selector;
  selector = sel_new_string;
  tokenshow(scratch_list_head());
  selector = saved;
  flushlist(link(scratch_list_head()));
  link(scratch_list_head()) = null;
  // One free place is needed for the space stored at the end of the text.
  if (poolptr + 1 > poolsize) overflow(s_overflow_pool_size, poolsize - initpoolptr);
  // The text lies in the pool as the string under construction; it is cut into lines and
  // then dropped again, so the pool ends where it began.
  pool_pointer b = strstart[strptr];
  pool_pointer e = poolptr;
  strpool[e] = ' ';
  int nl = int_par(newline_character);
  pointer head = null, tail = null;
  pool_pointer k = b;
  while (k < e) {
    pool_pointer m = k;
    while (k < e && strpool[k] != nl) ++k;
    int len = k - m;
    // One word for the header plus the characters rounded up to whole words: length 5 gives 3
    // words with three spaces of padding, length 4 gives 2. Length 0 gives 1 and is raised to 2,
    // so an empty line still has a character word.
    int sz = (len + 7) / 4;
    if (sz < 2) sz = 2;
    pointer q = getnode(sz);
    info(q) = sz;
    link(q) = null;
    putlinechars(q, sz, m, k);
    if (head == null)
      head = q;
    else
      link(tail) = q;
    tail = q;
    if (k < e) ++k;  // the separator itself is dropped
  }
  // Open pseudo files form a stack of head nodes: info is the next unread line, link the enclosing
  // pseudo file. Text without characters leaves info null, so the first read reports the end.
  pointer h = getavail();
  info(h) = head;
  link(h) = pseudofiles;
  pseudofiles = h;
  poolptr = b;
  beginfilereading();
  // Must follow beginfilereading, which has just saved the outer line number.
  line = 0;
  curinput.limit = curinput.start;
  // Being past the limit marks the line as finished, so the first line is fetched before anything
  // is read.
  curinput.loc = curinput.limit + 1;
  if (int_par(trace_pseudo_files) > 0) {
    if (termoffset > maxprintline - 3)
      println();
    else if (termoffset > 0 || fileoffset > 0)
      printchar(' ');
    curinput.name = name_pseudo_traced;
    print(s_pseudo_open);
    ++openparens;
    std::fflush(termout);
  } else {
    curinput.name = name_pseudo;
  }
}

// Moves the next line into the buffer from first up to last and frees its node; false means that
// no line is left.
bool pseudoinput() {
  last = first;
  pointer p = info(pseudofiles);
  if (p == null) return false;
  // The line is unlinked before its node is freed, so the head never points to released memory.
  info(pseudofiles) = link(p);
  int sz = info(p);
  // A node of size 3 brings 8 characters, and the test asks for more than 9 places from last on.
  // The level is made an empty line first, so the error context shows no stale text.
  if (4 * sz - 3 >= bufsize - last) {
    curinput.loc = first;
    curinput.limit = first - 1;
    overflow(s_overflow_buffer_size, bufsize);
  }
  for (pointer r = p + 1; r < p + sz; ++r) {
    const memory_word& w = mem[r];
    buffer[last] = w.qqqq.b0;
    buffer[last + 1] = w.qqqq.b1;
    buffer[last + 2] = w.qqqq.b2;
    buffer[last + 3] = w.qqqq.b3;
    last += 4;
  }
  if (last >= maxbufstack) maxbufstack = last + 1;
  while (last > first && buffer[last - 1] == ' ') --last;
  freenode(p, sz);
  return true;
}

void pseudoclose() {
  pointer h = pseudofiles;
  pointer q = info(h);
  pseudofiles = link(h);
  // Without this cut flushlist would follow the link and free the heads of the enclosing pseudo
  // files too.
  link(h) = null;
  flushlist(h);
  while (q != null) {
    // Lines are still here when the file is closed early; the link is read before the node is
    // freed.
    pointer r = q;
    q = link(r);
    freenode(r, info(r));
  }
}

// Warns of each group and conditional opened in the current text level and still open at its end.
// Both stacks are only walked, with the globals changed for the printing routines and then
// restored; nothing is popped.
void filewarning() {
  int savedptr = saveptr, savedlevel = curlevel, savedgroup = curgroup;
  saveptr = curboundary;
  while (grpstack[inopen] != saveptr) {
    --curlevel;
    printnl(s_file_warning_open);
    printgroup(true);
    print(s_file_warning_close);
    // Both values belong to the boundary just reported, so saveptr has to move last.
    curgroup = save_level(saveptr);
    saveptr = save_index(saveptr);
  }
  saveptr = savedptr;
  curlevel = savedlevel;
  curgroup = savedgroup;

  pointer savedcond = condptr;
  int savedlimit = iflimit, savedif = curif, savedline = ifline;
  while (ifstack[inopen] != condptr) {
    printnl(s_file_warning_open);
    printcmdchr(cmd_if_test, curif);
    // With only fi acceptable, the else part had already begun, and the warning says so.
    if (iflimit == fi_code) printcmdchr(cmd_fi_or_else, else_code);
    if (ifline != 0) {
      print(s_file_warning_line);
      printint(ifline);
    }
    print(s_file_warning_close);
    // The record holds the values of the next outer conditional; condptr moves on only after they
    // are read.
    ifline = if_line_field(condptr);
    curif = subtype(condptr);
    iflimit = type(condptr);
    condptr = link(condptr);
  }
  condptr = savedcond;
  iflimit = savedlimit;
  curif = savedif;
  ifline = savedline;

  println();
  if (int_par(trace_nesting_problems) > 1) showcontext();
  // Raised only from a clean run, so a more serious result is kept.
  if (history == run_clean) history = run_warned;
}

}  // namespace xryl

namespace xryl {

// Closes every open input file (levels 1 .. inopen), as before the editor is run.
void closeinputfiles() {
  // The input stack is left as it was, so these levels cannot be read any further.
  for (int k = 1; k <= inopen; ++k) aclose(inputfile[k], "inputfile");
}

}  // namespace xryl
