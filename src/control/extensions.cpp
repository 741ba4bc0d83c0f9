// The extension commands and their nodes' actions: write streams, specials, language
// changes and the shell-escape stream. Relies on the nest, the scanners, the token-list
// builders, file names, the host's file and command services, printing and the page writer.
#include "control/extensions.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "control/maincontrol.h"
#include "control/nest.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "input/toklists.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "output/dvi.h"
#include "output/pdf.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"

namespace xryl {

namespace {

constexpr halfword left_brace_tok = 256 + '{';   // a begin-group brace
constexpr halfword right_brace_tok = 512 + '}';  // an end-group brace
constexpr halfword end_write_tok = cs_token_flag + end_write_cs;

// The language node for language l, with the current hyphenation minima.
void appendlanguage(int l) {
  newwhatsit(language_node, write_node_size);
  what_lang(tail()) = l;
  what_lhm(tail()) = static_cast<quarterword>(normmin(int_par(min_left_hyphen_fragment)));
  what_rhm(tail()) = static_cast<quarterword>(normmin(int_par(min_right_hyphen_fragment)));
}

// The immediate prefix: an open, write or close that follows is performed and dropped at
// once; anything else is read again as if the prefix were not there.
void immediate() {
  getxtoken();
  if (curcmd == cmd_extension && curchr <= close_node_code) {
    const pointer p = tail();
    doextension();
    outwhat(tail());
    flushnodelist(tail());
    tail() = p;
    link(p) = null;
  } else {
    backinput();
  }
}

// Whether name is a file the run itself holds: its transcript, its page file, or a file
// being read (a level of the input stack or a read stream). Opening a stream over one of
// them would destroy it while it is in use.
bool runsownfile(const char* name) {
  if (samefile(name, logfile) || ispagefile(name)) return true;
  for (int k = 1; k <= inopen; ++k)
    if (samefile(name, inputfile[k])) return true;
  for (std::FILE* f : readfile)
    if (samefile(name, f)) return true;
  return false;
}

// Whether nameoffile, or the same name in the output folder where the current one takes
// no file, is one of the run's own files; if so, reports it (the stream stays closed).
bool refuseownfile() {
  bool own = runsownfile(nameoffile);
  const char* dir = outputdirectory();
  if (!own && dir && nameoffile[0] != '/')
    own = runsownfile((std::string(dir) + "/" + nameoffile).c_str());
  if (!own) return false;
  printerr(s_ext_own_file);
  for (int k = 0; k < namelength; ++k) print(xord[static_cast<unsigned char>(nameoffile[k])]);
  print(s_ext_own_file_why);
  help(s_ext_own_file_help1, s_ext_own_file_help2);
  error();
  return true;
}

// Opens stream j on the file named by open node p; a name the openness policy refuses, or
// a file that cannot be made, asks for another name (fatal where no one can answer). A
// file of the run's own is refused with an error, and the stream stays closed.
void openwritefile(pointer p, int j) {
  curname = open_name(p);
  curarea = open_area(p);
  curext = open_ext(p);
  if (curext == s_empty) curext = s_ext_source;
  packfilename(curname, curarea, curext);
  for (;;) {
    if (refuseownfile()) return;
    if (openoutnameok(nameoffile) && open_output(writefile[j], "w")) break;
    promptfilename(s_dvi_subject, s_ext_source);
  }
  if (!logopened) return;
  const int old = selector;
  selector = int_par(trace_to_terminal) > 0 ? sel_terminal_and_log : sel_log;
  printnl(s_ext_open_stream);
  printint(j);
  print(s_ext_open_name);
  // The name actually made, which the output folder may have changed.
  for (int k = 0; k < namelength; ++k) print(xord[static_cast<unsigned char>(nameoffile[k])]);
  print(s_ext_open_close);
  println();
  selector = old;
}

// Reports what became of the shell command collected in the pool (empty when the stream is
// off) and runs it when it may run; the string is discarded afterwards.
void runshellcommand() {
  const int old = selector;
  selector = int_par(trace_to_terminal) > 0 ? sel_terminal_and_log : sel_log;
  if (!logopened) selector = sel_terminal;  // no transcript yet: say it on the terminal
  printnl(s_ext_shell_open);
  for (pool_pointer k = strstart[strptr]; k < poolptr; ++k) print(strpool[k]);
  print(s_ext_shell_close);
  if (shellenabledp) {
    str_room(1);
    append_char(0);
    bool clobbered = false;
    for (pool_pointer k = strstart[strptr]; k < poolptr; ++k) {
      strpool[k] = xchr[strpool[k]];
      if (strpool[k] == 0 && k + 1 < poolptr) clobbered = true;
    }
    if (clobbered) {
      print(s_ext_shell_clobbered);
    } else {
      const shell_outcome r = runsystem(reinterpret_cast<const char*>(strpool + strstart[strptr]));
      if (!r.allowed) {
        print(s_ext_shell_refused);
      } else if (r.ran) {
        print(s_ext_shell_ran);
      } else {
        print(s_ext_shell_failed);
        printint(r.status);
        print(s_ext_shell_failed_end);
      }
    }
    poolptr = strstart[strptr];
  } else {
    print(s_ext_shell_disabled);
  }
  print(s_ext_shell_end);
  printnl(s_empty);
  println();
  selector = old;
}

}  // namespace

bool writeopen(int j) { return j >= 0 && j < 16 && writefile[j] != nullptr; }

void newwhatsit(int s, int w) {
  const pointer p = getnode(w);
  type(p) = whatsit_node;
  subtype(p) = static_cast<quarterword>(s);
  tail_append(p);
}

void newwritewhatsit(int w) {
  newwhatsit(curchr, w);
  if (w != write_node_size) {
    scanfourbitint();
  } else {
    scanint();
    if (curval < 0)
      curval = write_to_log;
    else if (curval > 15 && curval != write_to_shell)
      curval = write_to_terminal;
  }
  write_stream(tail()) = curval;
}

void doextension() {
  switch (curchr) {
    case open_node_code:
      newwritewhatsit(open_node_size);
      scanoptionalequals();
      scanfilename();
      open_name(tail()) = curname;
      open_area(tail()) = curarea;
      open_ext(tail()) = curext;
      break;
    case write_node_code: {
      // The scanner's messages name the write command, not whatever the number ended at.
      const pointer k = curcs;
      newwritewhatsit(write_node_size);
      curcs = k;
      scantoks(false, false);
      write_tokens(tail()) = defref;
      break;
    }
    case close_node_code:
      newwritewhatsit(write_node_size);
      write_tokens(tail()) = null;
      break;
    case special_node_code:
      newwhatsit(special_node, special_node_size);
      // A special has no stream: the field keeps the line it came from, and a field of
      // its own the file, for the PDF writer's messages about it.
      write_stream(tail()) = line;
      special_file(tail()) = innermosttextname();
      link(tail() + 2) = null;
      scantoks(false, true);
      write_tokens(tail()) = defref;
      break;
    case immediate_code:
      immediate();
      break;
    case set_language_code:
      if (std::abs(mode()) != horizontal_mode) {
        reportillegalcase();
        break;
      }
      scanint();
      par_language() = normlanguage(curval);
      appendlanguage(par_language());
      break;
    default:
      confusion(s_confusion_ext);
  }
}

void fixlanguage() {
  const int l = normlanguage(int_par(current_language));
  if (l == par_language()) return;
  appendlanguage(l);
  par_language() = l;
}

void outwhat(pointer p) {
  switch (subtype(p)) {
    case open_node:
    case write_node:
    case close_node: {
      if (doingleaders) break;  // a text inside leaders is not repeated
      const int j = write_stream(p);
      if (subtype(p) == write_node) {
        writeout(p);
        break;
      }
      if (writeopen(j)) aclose(writefile[j], "writefile");
      if (subtype(p) == open_node && j >= 0 && j < 16) openwritefile(p, j);
      break;
    }
    case special_node:
      specialout(p);
      break;
    case language_node:
      break;
    default:
      confusion(s_confusion_outwhat);
  }
}

void writeout(pointer p) {
  // The input reads "{", the text, "}" and the end-write marker, which must come next.
  pointer q = getavail();
  info(q) = right_brace_tok;
  const pointer r = getavail();
  link(q) = r;
  info(r) = end_write_tok;
  inslist(q);
  begintokenlist(write_tokens(p), tl_write);
  q = getavail();
  info(q) = left_brace_tok;
  inslist(q);
  // Expanded outside every list: quantities of the current list are not available.
  const int oldmode = mode();
  mode() = no_mode;
  curcs = writeloc;
  scantoks(false, true);
  gettoken();
  if (curtok != end_write_tok) {
    printerr(s_ext_unbalanced);
    help(s_ext_unbalanced_help1, s_ext_unbalanced_help2);
    error();
    do gettoken(); while (curtok != end_write_tok);
  }
  mode() = static_cast<int16_t>(oldmode);
  endtokenlist();

  const int old = selector;
  const int j = write_stream(p);
  if (j == write_to_shell && shellenabledp) {
    selector = sel_new_string;
  } else if (writeopen(j)) {
    selector = j;
  } else {
    if (j == write_to_log && selector == sel_terminal_and_log) selector = sel_log;
    printnl(s_empty);
  }
  tokenshow(defref);
  println();
  flushlist(defref);
  if (j == write_to_shell) runshellcommand();
  selector = old;
}

void specialout(pointer p) {
  synch_h();
  synch_v();
  const int old = selector;
  selector = sel_new_string;
  showtokenlist(link(write_tokens(p)), null, poolsize - poolptr);
  // A page file holds no boxes: a link special gets the box it sits in, from its own
  // point, so that a renderer can make the same link area as the PDF writer.
  if (outputformat == output_dvi && cur_length() > 5 &&
      std::memcmp(strpool + strstart[strptr], "link ", 5) == 0 && poolsize - poolptr > 64) {
    print(s_ext_link_box);
    const scaled box[5] = {scaled(shipbox.left - curh), scaled(shipbox.baseline - curv), shipbox.width,
                           shipbox.height, shipbox.depth};
    for (int k = 0; k < 5; ++k) {
      if (k > 0) printchar(',');
      printint(box[k]);
    }
  }
  selector = old;
  str_room(1);
  const int n = cur_length();
  if (outputformat == output_pdf) {
    // Copied out first: its errors may print, and the pool must be left as it was.
    const std::string text(reinterpret_cast<const char*>(strpool + strstart[strptr]), size_t(n));
    poolptr = strstart[strptr];
    pdfspecial(reinterpret_cast<const uint8_t*>(text.data()), n, special_file(p), write_stream(p), curh, curv);
    return;
  }
  if (n < 256) {
    dviout(239);
    dviout(n);
  } else {
    dviout(242);
    dvifour(n);
  }
  for (pool_pointer k = strstart[strptr]; k < poolptr; ++k) dviout(strpool[k]);
  poolptr = strstart[strptr];
}

}  // namespace xryl
