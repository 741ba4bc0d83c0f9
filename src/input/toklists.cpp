// Building token lists: definitions, balanced texts, read-stream lines and conversions.
// Relies on the scanners, the tokenizer and expansion, the input stack, line input, the
// printers (printing into a new string) and the error routines.
#include "input/toklists.h"
#include "output/pdf.h"
#include "frame/lineinput.h"
#include "frame/utf8input.h"
#include "frame/terminal.h"
#include "input/scanning.h"
#include "input/expand.h"  // the token constants and the expanding getters
#include "files/fonts.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/nodes.h"
#include "files/transcript.h"
#include "strings/display.h"
#include "typeset/pagebuilder.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// Gathers tokens into linked lists that grow at the tail, under one of two heads. Printed values
// and conversions are built under scratch_list_head, which the next such call reuses, so callers
// splice or insert the result at once. Definitions, balanced texts and read lines go under a fresh
// node kept in defref. Values become tokens by a detour: selector sends printing to the string
// pool, and strtoks turns the new bytes into tokens and takes them back. Scans set scannerstatus
// while they run and return it to ss_normal at the end.
std::FILE* readfile[16] = {};
// Spelled out because zero means read_normal, which would claim open streams whose files are null.
int readopen[17] = {read_closed, read_closed, read_closed, read_closed, read_closed,
                    read_closed, read_closed, read_closed, read_closed, read_closed,
                    read_closed, read_closed, read_closed, read_closed, read_closed,
                    read_closed, read_closed};

namespace {

constexpr halfword zero_token = other_token + '0';
constexpr halfword out_param_token = 5 * 256;
constexpr int align_neutral = 1000000;  // alignstate while a read is balanced

// Appends token t after p and returns the new last node.
inline pointer store_token(pointer p, halfword t) {
  // The new node's link is not set here, so the list's end relies on getavail returning a node
  // with a null link.
  const pointer q = getavail();
  link(p) = q;
  info(q) = t;
  return q;
}

// A fresh reference-count head in defref, with its count at one owner.
pointer new_defref() {
  defref = getavail();
  token_ref_count(defref) = null;
  return defref;
}

}  // namespace

void initreadstreams() {
  for (int k = 0; k <= 16; ++k) readopen[k] = read_closed;
}

// With no bytes after b the returned last node is scratch_list_head itself, so callers test its
// link to detect an empty result.
pointer strtoks(pool_pointer b) {
  str_room(1);
  pointer p = scratch_list_head();
  link(p) = null;
  for (pool_pointer k = b; k < poolptr; ++k) {
    const int c = strpool[k];
    p = store_token(p, c == ' ' ? space_token : other_token + c);
  }
  // The bytes were never made into a finished string, so moving poolptr back is all it takes to
  // drop them.
  poolptr = b;
  return p;
}

pointer thetoks() {
  if (curchr & 1) {
    // Kept because the scan below overwrites curchr.
    const int c = curchr;
    scangeneraltext();
    if (c == unexpanded_code) return curval;
    // Detokenized: the list's printed form, every character an other-character token.
    const int old = selector;
    selector = sel_new_string;
    const pool_pointer b = poolptr;
    // The list gets a head node of its own, so that flushlist can free head and tokens together
    // while scratch_list_head stays for strtoks to fill again.
    const pointer p = getavail();
    link(p) = link(scratch_list_head());
    tokenshow(p);
    flushlist(p);
    selector = old;
    return strtoks(b);
  }
  getxtoken();
  scansomethinginternal(lvl_tok, false);
  if (curvallevel >= lvl_ident) {
    pointer p = scratch_list_head();
    link(p) = null;
    if (curvallevel == lvl_ident) {
      p = store_token(p, cs_token_flag + curval);
    } else if (curval != null) {
      // Copies node by node, starting after the reference-count head, so that the inserted tokens
      // can be used up without touching the stored list.
      for (pointer r = link(curval); r != null; r = link(r)) p = store_token(p, info(r));
    }
    return p;
  }
  const int old = selector;
  selector = sel_new_string;
  const pool_pointer b = poolptr;
  switch (curvallevel) {
    case lvl_int: printint(curval); break;
    case lvl_dimen:
      printscaled(curval);
      print(s_kw_pt);
      break;
    case lvl_glue:
      printspec(curval, s_kw_pt);
      // The scanned glue specification is needed only for printing, so its reference is given up
      // here.
      deleteglueref(curval);
      break;
    default:
      printspec(curval, s_kw_mu);
      deleteglueref(curval);
      break;
  }
  selector = old;
  return strtoks(b);
}

void insthetoks() {
  thetoks();
  inslist(link(scratch_list_head()));
}

// Arguments are scanned in the first switch, before selector changes; otherwise messages from the
// scanning would land in the result string.
void convtoks() {
  const int c = curchr;
  switch (c) {
    case number_code:
    case roman_numeral_code: scanint(); break;
    case string_code:
    case meaning_code: {
      const int save = scannerstatus;
      // With a scan active, an outer control sequence would set off checkoutervalidity; here it is
      // only to be named or described, so the status is normal for this one token.
      scannerstatus = ss_normal;
      gettoken();
      scannerstatus = save;
      break;
    }
    case font_name_code: scanfontident(); break;
    case job_name_code:
      if (jobname == 0) openlogfile();
      break;
    case image_width_code:
    case image_height_code: {
      // An optional size of the other side ("height 2cm"), then the braced file name.
      scaled other = -1;
      if (scankeyword(c == image_width_code ? s_kw_height : s_kw_width)) {
        scannormaldimen();
        other = curval;
      }
      curval = measureimage(c == image_width_code, other);
      break;
    }
    default: break;  // the version text takes no argument
  }
  const int old = selector;
  selector = sel_new_string;
  const pool_pointer b = poolptr;
  switch (c) {
    case number_code: printint(curval); break;
    case roman_numeral_code: printromanint(curval); break;
    case string_code:
      if (curcs != 0)
        sprintcs(curcs);
      else
        printchar(curchr);
      break;
    case meaning_code: printmeaning(); break;
    case font_name_code:
      print(fontname[curval]);
      if (fontsize[curval] != fontdsize[curval]) {
        print(s_font_at);
        printscaled(fontsize[curval]);
        print(s_kw_pt);
      }
      break;
    case job_name_code: print(jobname); break;
    case input_file_name_code: printtextname(innermosttextname()); break;  // as FILE: shows it
    case image_width_code:
    case image_height_code:
      printscaled(curval);
      print(s_kw_pt);
      break;
    default: print(s_revision_text); break;
  }
  selector = old;
  strtoks(b);
  inslist(link(scratch_list_head()));
}

// The opening brace is already consumed when the body loop starts, hence unbalance begins at 1;
// the closing brace is not stored.
pointer scantoks(bool macrodef, bool xpand) {
  scannerstatus = macrodef ? ss_defining : ss_absorbing;
  warningindex = curcs;
  notescanstart();
  pointer p = new_defref();
  halfword hashbrace = 0;  // a brace that ends the parameter text and the expansion
  halfword t = zero_token; // the last parameter number so far, as a digit token
  if (macrodef) {
    for (;;) {
      gettoken();
      if (curtok < right_brace_limit) break;
      if (curcmd == cmd_mac_param) {
        const halfword s = match_token + curchr;
        gettoken();
        if (curcmd == cmd_left_brace) {
          // A parameter character right before the left brace makes that brace a delimiter: it is
          // stored in the parameter text here and again at the end of the body.
          hashbrace = curtok;
          p = store_token(p, curtok);
          p = store_token(p, end_match_token);
          goto body;
        }
        if (t == zero_token + 9) {
          printerr(s_too_many_params);
          help(s_too_many_params_help);
          error();
        } else {
          ++t;
          // Parameters must come as 1, 2, 3 and so on. For #1#3 the second one finds t at digit 2:
          // the error puts the 3 back, parameter 2 is stored, and the 3 is then read as delimiter
          // text.
          if (curtok != t) {
            printerr(s_params_consecutive);
            help(s_params_consecutive_help1, s_params_consecutive_help2);
            backerror();
          }
          curtok = s;
        }
      }
      p = store_token(p, curtok);
    }
    p = store_token(p, end_match_token);
    if (curcmd == cmd_right_brace) {
      printerr(s_def_missing_brace);
      help(s_def_missing_brace_help1, s_def_missing_brace_help2);
      // Makes up for the right brace just read, which has no left brace to match; the definition
      // ends with an empty body.
      ++alignstate;
      error();
      goto found;
    }
  } else {
    scanleftbrace();
  }
body: {
  int unbalance = 1;
  for (;;) {
    if (xpand) {
      // Expand until an unexpandable token; protected macros and the values of the
      // the-command are stored as they are.
      for (;;) {
        getnext();
        if (curcmd >= cmd_call && curcmd <= cmd_long_outer_call &&
            info(link(curchr)) == protected_token) {
          // The changed command lets the token leave the expansion loop; curcs still holds the
          // macro, so its own name is what gets stored.
          curcmd = cmd_relax;
          curchr = no_expand_flag;
        }
        if (curcmd <= max_command) break;
        if (curcmd != cmd_the) {
          expand();
        } else {
          const pointer q = thetoks();
          // Splices the whole value in behind p, so its tokens are neither expanded nor counted in
          // unbalance. If it is empty, q is scratch_list_head and p must not move there.
          if (link(scratch_list_head()) != null) {
            link(p) = link(scratch_list_head());
            p = q;
          }
        }
      }
      xtoken();
    } else {
      gettoken();
    }
    if (curtok < right_brace_limit) {
      if (curcmd < cmd_right_brace) {
        ++unbalance;
      } else if (--unbalance == 0) {
        break;
      }
    } else if (curcmd == cmd_mac_param && macrodef) {
      const halfword s = curtok;
      if (xpand)
        getxtoken();
      else
        gettoken();
      // A doubled parameter character falls through and is stored once. Otherwise a digit from 1
      // to t must follow.
      if (curcmd != cmd_mac_param) {
        if (curtok <= zero_token || curtok > t) {
          printerr(s_illegal_param);
          sprintcs(warningindex);
          help(s_illegal_param_help1, s_illegal_param_help2, s_illegal_param_help3);
          backerror();
          curtok = s;
        } else {
          // For #2 this gives 1280 - 48 + 50 = 1282, the parameter number added to
          // out_param_token.
          curtok = out_param_token - '0' + curchr;
        }
      }
    }
    p = store_token(p, curtok);
  }
}
found:
  scannerstatus = ss_normal;
  if (hashbrace != 0) p = store_token(p, hashbrace);
  return p;
}

// Each pass opens an input level for one line, turns it into tokens and closes the level;
// alignstate, set to align_neutral first, tells whether braces are still open and another line is
// needed. The list starts with end_match_token, so it serves as a macro without parameters.
void readtoks(int32_t n, pointer r, int j) {
  scannerstatus = ss_defining;
  warningindex = r;
  pointer p = new_defref();
  p = store_token(p, end_match_token);
  // Numbers outside 0 to 15 go to entry 16, which is always closed and so leads to the terminal.
  const int m = (n < 0 || n > 15) ? 16 : n;
  const int s = alignstate;
  alignstate = align_neutral;
  do {
    beginfilereading();
    curinput.name = m + 1;
    if (readopen[m] == read_closed) {
      if (interaction > nonstopmode) {
        if (n < 0) {
          print(s_empty);
          terminput();
        } else {
          println();
          sprintcs(r);
          print('=');
          terminput();
          // The prompt with the macro's name appears only once; further lines are asked for
          // without it. The stream index m is unaffected.
          n = -1;
        }
      } else {
        fatalerror(s_cannot_read_terminal);
      }
    } else if (readopen[m] == read_just_open) {
      if (input_line(readfile[m])) {
        readopen[m] = read_normal;
      } else {
        // The file had no first line. No brace can be open yet, so unlike the end of file below
        // this needs no error.
        std::fclose(readfile[m]);
        readfile[m] = nullptr;
        readopen[m] = read_closed;
      }
    } else if (!input_line(readfile[m])) {
      std::fclose(readfile[m]);
      readfile[m] = nullptr;
      readopen[m] = read_closed;
      if (alignstate != align_neutral) {
        runaway();
        printerr(s_file_ended_within);
        printesc(s_prim_read);
        help(s_file_ended_within_help);
        // Also ends the outer loop; otherwise the next pass would go on to the terminal for the
        // missing braces.
        alignstate = align_neutral;
        error();
      }
    }
    curinput.limit = last;
    // An end-of-line code from 0 to 255 takes the place after the text; any other value shortens
    // limit instead. For three characters at start, limit is start + 3 or start + 2.
    if (int_par(end_of_line_character) < 0 || int_par(end_of_line_character) > 255)
      --curinput.limit;
    else
      buffer[curinput.limit] = static_cast<unsigned char>(int_par(end_of_line_character));
    first = curinput.limit + 1;
    curinput.loc = curinput.start;
    curinput.state = st_new_line;
    if (linefaultcount > 0) reportlinefaults();
    // This branch leaves alignstate alone, so exactly one line is read whatever braces it holds.
    if (j == 1) {
      // Every character as it stands: no categories, spaces as space tokens.
      while (curinput.loc <= curinput.limit) {
        const int c = buffer[curinput.loc++];
        p = store_token(p, c == ' ' ? space_token : other_token + c);
      }
    } else {
      for (;;) {
        gettoken();
        if (curtok == 0) break;  // the end of the line
        if (alignstate < align_neutral) {
          // An unmatched end-group character: the rest of the line is dropped.
          do gettoken();
          while (curtok != 0);
          alignstate = align_neutral;
          break;
        }
        p = store_token(p, curtok);
      }
    }
    endfilereading();
  } while (alignstate != align_neutral);
  curval = defref;
  scannerstatus = ss_normal;
  // Gives back the caller's brace count, which an enclosing alignment may depend on.
  alignstate = s;
}

}  // namespace xryl
