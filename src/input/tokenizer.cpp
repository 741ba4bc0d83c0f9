// The tokenizer: category codes applied to the buffer line, control-sequence names, the
// two-caret notation, next lines from files, pseudo files and the terminal, and the outer
// guard. Relies on the input stack, the equivalents table and the hash.
#include "input/tokenizer.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "frame/utf8input.h"
#include "input/inputstack.h"
#include "frame/terminal.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "files/transcript.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/align.h"

namespace xryl {

int curcmd = 0;
halfword curchr = 0;
pointer curcs = 0;
halfword curtok = 0;
bool stopatendofinput = false;

namespace {

constexpr int right_brace_token = 512;  // 256 * cmd_right_brace

// The dispatch cases: a reading state plus a category code.
constexpr int mid(int cat) { return st_mid_line + cat; }
constexpr int skip(int cat) { return st_skip_blanks + cat; }
constexpr int newl(int cat) { return st_new_line + cat; }

inline bool is_hex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
inline int hex_value(int c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

inline bool end_line_char_inactive() {
  int c = int_par(end_of_line_character);
  return c < 0 || c > 255;
}

// Ends the line in the buffer: appends the end-of-line character (or drops the last
// position when there is none) and positions the level at its start.
inline void completeline() {
  if (end_line_char_inactive())
    --curinput.limit;
  else
    buffer[curinput.limit] = static_cast<unsigned char>(int_par(end_of_line_character));
  first = curinput.limit + 1;
  curinput.loc = curinput.start;
}

// Inside a control-sequence name, replaces the two-caret form that starts at buffer[k - 1]
// (curchr, of category cat) by the character it stands for, shifting the rest of the line
// left. Returns false when there is no such form at k.
bool reducecaret(int k, int cat) {
  if (cat != cmd_sup_mark || k >= curinput.limit || buffer[k] != curchr) return false;
  int c = buffer[k + 1];
  if (c >= 128) return false;
  int d = 2;
  if (is_hex(c) && k + 2 <= curinput.limit && is_hex(buffer[k + 2])) d = 3;
  if (d == 3)
    buffer[k - 1] = static_cast<unsigned char>(16 * hex_value(c) + hex_value(buffer[k + 2]));
  else
    buffer[k - 1] = static_cast<unsigned char>(c < 64 ? c + 64 : c - 64);
  curinput.limit -= d;
  first -= d;
  for (int j = k; j <= curinput.limit; ++j) buffer[j] = buffer[j + d];
  return true;
}

// Reads a control-sequence name at loc (the escape character was just taken) and sets
// curcs and the state.
void scancontrolsequence() {
  if (curinput.loc > curinput.limit) {
    curcs = null_cs;  // the escape character ended the line
    return;
  }
  for (;;) {
    int k = curinput.loc;
    curchr = buffer[k];
    int cat = cat_code(curchr);
    ++k;
    curinput.state = (cat == cmd_letter || cat == cmd_spacer) ? st_skip_blanks : st_mid_line;
    if (cat == cmd_letter && k <= curinput.limit) {
      do {
        curchr = buffer[k];
        cat = cat_code(curchr);
        ++k;
      } while (cat == cmd_letter && k <= curinput.limit);
      if (reducecaret(k, cat)) continue;
      if (cat != cmd_letter) --k;  // k is at the first non-letter
      if (k > curinput.loc + 1) {
        curcs = idlookup(curinput.loc, k - curinput.loc);
        curinput.loc = k;
        return;
      }
    } else if (reducecaret(k, cat)) {
      continue;
    }
    curcs = single_base + buffer[curinput.loc];
    ++curinput.loc;
    return;
  }
}

// Reports a character of the invalid category; it is dropped.
void invalidcharacter() {
  printerr(s_invalid_char);
  help(s_invalid_char_help1, s_invalid_char_help2);
  deletionsallowed = false;
  error();
  deletionsallowed = true;
}

// Prints n as hexadecimal digits, upper case, at least width of them.
void printhexdigits(uint32_t n, int width) {
  char d[8];
  int k = 0;
  do {
    d[k++] = "0123456789ABCDEF"[n % 16];
    n /= 16;
  } while (n > 0 || k < width);
  while (k > 0) printchar(d[--k]);
}

void printcodepoint(uint32_t u) {
  print(s_utf8_u_plus);
  printhexdigits(u, 4);
}

// The bytes of a fault, each as 0xHH, separated by spaces.
void printfaultbytes(const utf8_fault& f) {
  for (int i = 0; i < f.nbytes; ++i) {
    if (i > 0) printchar(' ');
    print(s_utf8_hex_prefix);
    printhexdigits(f.bytes[i], 2);
  }
}

void reportfault(const utf8_fault& f) {
  if (f.kind == utf8_outside) {
    printerr(s_utf8_outside_intro);
    printcodepoint(f.value);
    print(s_utf8_outside);
    help(s_utf8_outside_help1, s_utf8_outside_help2);
    return;
  }
  printerr(s_utf8_invalid);
  print(f.nbytes == 1 ? s_utf8_byte : s_utf8_bytes);
  printfaultbytes(f);
  switch (f.kind) {
    case utf8_stray:
      print(s_utf8_stray);
      help(s_utf8_stray_help1, s_utf8_stray_help2);
      break;
    case utf8_cut:
      print(f.nbytes == 1 ? s_utf8_cut_one : s_utf8_cut);
      help(s_utf8_cut_help1, s_utf8_cut_help2);
      break;
    case utf8_overlong:
      print(s_utf8_overlong);
      printcodepoint(f.value);
      help(s_utf8_overlong_help1, s_utf8_overlong_help2);
      break;
    case utf8_surrogate:
      print(s_utf8_surrogate);
      printcodepoint(f.value);
      help(s_utf8_surrogate_help1, s_utf8_surrogate_help2);
      break;
    default:
      print(s_utf8_beyond);
      help(s_utf8_beyond_help1, s_utf8_beyond_help2);
  }
}

}  // namespace

void reportlinefaults() {
  // The error dialogue may read terminal lines, which record faults of their own.
  const int n = linefaultcount;
  utf8_fault faults[max_line_faults];
  for (int k = 0; k < n && k < max_line_faults; ++k) faults[k] = linefaults[k];
  linefaultcount = 0;
  const int at = curinput.loc;
  deletionsallowed = false;
  for (int k = 0; k < n && k < max_line_faults; ++k) {
    // The context shows the line split where the dropped character stood.
    curinput.loc = faults[k].at;
    reportfault(faults[k]);
    error();
  }
  if (n > max_line_faults) {
    printerr(s_utf8_more);
    printint(n - max_line_faults);
    help(s_utf8_more_help);
    error();
  }
  curinput.loc = at;
  deletionsallowed = true;
}

namespace {

// The current text level has run out of characters: fetches its next line. Returns false
// when the level was closed or covered by another (the caller restarts), true when the
// buffer holds a fresh line; for a finished read line it sets curcmd = curchr = 0 and
// returns false with done set.
// The location of the stop primitive while its name still has that meaning, else 0.
int stopprimitive() {
  const int l = length(s_prim_stop);
  if (first + l > bufsize) return 0;
  for (int k = 0; k < l; ++k) buffer[first + k] = strpool[strstart[s_prim_stop] + k];
  const bool save = nonewcontrolsequence;
  nonewcontrolsequence = true;
  const int p = idlookup(first, l);
  nonewcontrolsequence = save;
  return eq_type(p) == cmd_stop ? p : 0;
}

// The input has ended with no stop command and no one can be asked for more: the first
// time it is an error, and every time the stop command is what is read, so the pages
// waiting are finished and written. False when the stop command has another meaning now.
bool endwithstop() {
  static bool reported = false;
  const int p = stopprimitive();
  if (p == 0) return false;
  if (!reported) {
    reported = true;
    printerr(s_input_ended_no_stop);
    help(s_input_ended_no_stop_help1, s_input_ended_no_stop_help2);
    error();
  }
  curcs = p;
  curcmd = eq_type(p);
  curchr = equiv(p);
  return true;
}

// The file whose end is being handled, and its last line (0 at other times).
static int endedfile = 0, endedfileline = 0;


bool nextline(bool& done) {
  curinput.state = st_new_line;
  if (curinput.name > name_terminal_read) {
    ++line;
    first = curinput.start;
    if (!forceeof) {
      bool got = curinput.name <= name_pseudo_traced ? pseudoinput()
                                                     : input_line(inputfile[curinput.index]);
      if (got) {
        firmuptheline();
      } else if (equiv(every_eof_loc) != null && !eofseen[curinput.index]) {
        curinput.limit = first - 1;
        eofseen[curinput.index] = true;
        begintokenlist(equiv(every_eof_loc), tl_every_eof);
        return false;
      } else {
        forceeof = true;
      }
    }
    if (forceeof) {
      if (int_par(trace_nesting_problems) > 0 &&
          (grpstack[inopen] != curboundary || ifstack[inopen] != condptr))
        filewarning();
      if (curinput.name >= name_pseudo_traced) {
        printchar(')');
        --openparens;
        std::fflush(termout);
      }
      forceeof = false;
      // A scan the end cut short is reported at the last line of the file that ended,
      // not at the place reading goes back to.
      endedfile = curinput.name;
      endedfileline = line - 1;  // the line counter has already moved past the end
      endfilereading();
      checkoutervalidity();
      endedfile = 0;
      return false;
    }
    completeline();
    if (linefaultcount > 0) reportlinefaults();
  } else if (curinput.name != 0) {
    curcmd = 0;  // a line of the read command has ended
    curchr = 0;
    done = true;
    return false;
  } else if (inputptr > 0) {
    endfilereading();  // text the user inserted has ended
    return false;
  } else {
    if (selector == sel_none || selector == sel_terminal) openlogfile();
    if (interaction <= nonstopmode && stopatendofinput && endwithstop()) {
      done = true;
      return false;
    }
    if (interaction <= nonstopmode) fatalerror(s_no_legal_end);
    if (end_line_char_inactive()) ++curinput.limit;
    if (curinput.limit == curinput.start) printnl(s_terminal_hint);
    println();
    first = curinput.start;
    print('*');
    terminput();
    curinput.limit = last;
    completeline();
    if (linefaultcount > 0) reportlinefaults();
  }
  if (interrupt != 0) pauseforinstructions();
  return true;
}

}  // namespace

void getnext() {
restart:
  curcs = 0;
  if (curinput.state != st_token_list) {
  next_char:
    if (curinput.loc > curinput.limit) {
      bool done = false;
      if (nextline(done)) goto next_char;
      if (done) return;
      goto restart;
    }
    curchr = buffer[curinput.loc++];
  reswitch:
    curcmd = cat_code(curchr);
    // One dispatch on state + category per character; blanks, ignored characters and
    // comments loop back here without returning.
    switch (curinput.state + curcmd) {
      case mid(cmd_ignore): case skip(cmd_ignore): case newl(cmd_ignore):
      case skip(cmd_spacer): case newl(cmd_spacer):
        goto next_char;
      case mid(cmd_relax): case skip(cmd_relax): case newl(cmd_relax):
        scancontrolsequence();
        curcmd = eq_type(curcs);
        curchr = equiv(curcs);
        if (curcmd >= cmd_outer_call) checkoutervalidity();
        break;
      case mid(cmd_active_char): case skip(cmd_active_char): case newl(cmd_active_char):
        curcs = curchr + active_base;
        curcmd = eq_type(curcs);
        curchr = equiv(curcs);
        curinput.state = st_mid_line;
        if (curcmd >= cmd_outer_call) checkoutervalidity();
        break;
      case mid(cmd_sup_mark): case skip(cmd_sup_mark): case newl(cmd_sup_mark):
        if (curinput.loc < curinput.limit && buffer[curinput.loc] == curchr) {
          int c = buffer[curinput.loc + 1];
          if (c < 128) {
            curinput.loc += 2;
            if (is_hex(c) && curinput.loc <= curinput.limit) {
              int cc = buffer[curinput.loc];
              if (is_hex(cc)) {
                ++curinput.loc;
                curchr = 16 * hex_value(c) + hex_value(cc);
                goto reswitch;
              }
            }
            curchr = c < 64 ? c + 64 : c - 64;
            goto reswitch;
          }
        }
        curinput.state = st_mid_line;
        break;
      case mid(cmd_invalid_char): case skip(cmd_invalid_char): case newl(cmd_invalid_char):
        invalidcharacter();
        goto restart;
      case mid(cmd_spacer):
        curinput.state = st_skip_blanks;
        curchr = ' ';
        break;
      case mid(cmd_car_ret):
        curinput.loc = curinput.limit + 1;
        curcmd = cmd_spacer;
        curchr = ' ';
        break;
      case skip(cmd_car_ret):
      case mid(cmd_comment): case skip(cmd_comment): case newl(cmd_comment):
        curinput.loc = curinput.limit + 1;
        goto next_char;
      case newl(cmd_car_ret):
        curinput.loc = curinput.limit + 1;
        curcs = parloc;
        curcmd = eq_type(curcs);
        curchr = equiv(curcs);
        if (curcmd >= cmd_outer_call) checkoutervalidity();
        break;
      case mid(cmd_left_brace):
        ++alignstate;
        break;
      case skip(cmd_left_brace): case newl(cmd_left_brace):
        curinput.state = st_mid_line;
        ++alignstate;
        break;
      case mid(cmd_right_brace):
        --alignstate;
        break;
      case skip(cmd_right_brace): case newl(cmd_right_brace):
        curinput.state = st_mid_line;
        --alignstate;
        break;
      case skip(cmd_math_shift): case skip(cmd_tab_mark): case skip(cmd_mac_param):
      case skip(cmd_sub_mark): case skip(cmd_letter): case skip(cmd_other_char):
      case newl(cmd_math_shift): case newl(cmd_tab_mark): case newl(cmd_mac_param):
      case newl(cmd_sub_mark): case newl(cmd_letter): case newl(cmd_other_char):
        curinput.state = st_mid_line;
        break;
      default:  // mid line: math shift, tab, parameter, subscript, letter, other
        break;
    }
  } else {
    if (curinput.loc == null) {
      endtokenlist();
      goto restart;
    }
    halfword t = info(curinput.loc);
    curinput.loc = link(curinput.loc);
    if (t >= cs_token_flag) {
      curcs = t - cs_token_flag;
      curcmd = eq_type(curcs);
      curchr = equiv(curcs);
      if (curcmd >= cmd_outer_call) {
        if (curcmd == cmd_dont_expand) {
          // The marker is always followed by the control sequence it protects.
          if (curinput.loc == null) confusion(s_confusion_dont_expand);  // defensive
          curcs = info(curinput.loc) - cs_token_flag;
          curinput.loc = null;
          curcmd = eq_type(curcs);
          curchr = equiv(curcs);
          if (curcmd > max_command) {
            curcmd = cmd_relax;
            curchr = no_expand_flag;
          }
        } else {
          checkoutervalidity();
        }
      }
    } else {
      curcmd = t / 256;
      curchr = t % 256;
      if (curcmd == cmd_left_brace) {
        ++alignstate;
      } else if (curcmd == cmd_right_brace) {
        --alignstate;
      } else if (curcmd == cmd_car_ret) {  // a macro parameter reference
        begintokenlist(paramstack[curinput.limit + curchr - 1], tl_parameter);
        goto restart;
      }
    }
  }
  // A tab or row end at brace level zero of an entry ends it: the template's second part
  // is read next. Without an active alignment this is the same fault as interleaved
  // templates (a lone tab after enough right braces in skipped text can reach it).
  if (curcmd <= cmd_car_ret && curcmd >= cmd_tab_mark && alignstate == 0) {
    if (scannerstatus == ss_aligning || curalign == null) fatalerror(s_interleaved_templates);
    curcmd = extra_info(curalign);
    extra_info(curalign) = curchr;
    if (curcmd == cmd_omit)
      begintokenlist(omit_template_list(), tl_v_template);
    else
      begintokenlist(v_part(curalign), tl_v_template);
    alignstate = 1000000;
    goto restart;
  }
}

void gettoken() {
  nonewcontrolsequence = false;
  getnext();
  nonewcontrolsequence = true;
  curtok = curcs == 0 ? curcmd * 256 + curchr : cs_token_flag + curcs;
}

void firmuptheline() {
  curinput.limit = last;
  if (int_par(pause_each_line) > 0 && interaction > nonstopmode) {
    println();
    for (int k = curinput.start; k < curinput.limit; ++k) print(buffer[k]);
    first = curinput.limit;
    print(s_pause_prompt);
    terminput();
    if (last > first) {
      for (int k = first; k < last; ++k) buffer[k + curinput.start - first] = buffer[k];
      curinput.limit = curinput.start + last - first;
    }
  }
}

void checkoutervalidity() {
  if (scannerstatus == ss_normal) return;
  deletionsallowed = false;
  if (curcs != 0) {
    // Reread the control sequence after the recovery, except from a line of the read
    // command, which is discarded anyway.
    if (curinput.state == st_token_list || curinput.name < 1 ||
        curinput.name > name_terminal_read) {
      pointer p = getavail();
      info(p) = cs_token_flag + curcs;
      backlist(p);
    }
    curcmd = cmd_spacer;
    curchr = ' ';
  }
  if (scannerstatus > ss_skipping) {
    runaway();
    if (curcs == 0) {
      if (filelineerrors && endedfile > name_terminal_read)
        printerrat(endedfile, endedfileline, s_outer_file_ended);
      else
        printerr(s_outer_file_ended);
    } else {
      curcs = 0;
      printerr(s_outer_forbidden);
    }
    print(s_outer_while);
    pointer p = getavail();
    switch (scannerstatus) {
      case ss_defining:
        print(s_outer_word_defining);
        info(p) = right_brace_token + '}';
        break;
      case ss_matching:
        print(s_outer_word_matching);
        info(p) = partoken;
        longstate = cmd_outer_call;
        break;
      case ss_aligning: {
        print(s_outer_word_aligning);
        info(p) = right_brace_token + '}';
        pointer q = p;
        p = getavail();
        link(p) = q;
        info(p) = cs_token_flag + frozen_cr_cs;
        alignstate = -1000000;
        break;
      }
      default:
        print(s_outer_word_absorbing);
        info(p) = right_brace_token + '}';
        break;
    }
    inslist(p);
    print(s_outer_of);
    sprintcs(warningindex);
    help(s_outer_help1, s_outer_help2, s_outer_help3, s_outer_help4);
    error();
  } else {
    printerr(s_skipped_incomplete);
    printcmdchr(cmd_if_test, curif);
    print(s_skipped_since);
    printint(skipline);
    if (curcs != 0) {
      help(s_skipped_help_forbidden, s_skipped_help2, s_skipped_help3);
      curcs = 0;
    } else {
      help(s_skipped_help_file_ended, s_skipped_help2, s_skipped_help3);
    }
    curtok = cs_token_flag + frozen_fi_cs;
    inserror();
  }
  deletionsallowed = true;
}

}  // namespace xryl
