// The end of a run: the final clean-up after the chief loop, and the termination that
// closes every file and prints the summaries. Relies on the printer and on the owners
// of the state of the input stack, groups, conditionals, formats and the page file.
#include <cstdio>
#include "control/nest.h"
#include "control/showcmds.h"
#include "files/fonts.h"
#include "format/dump.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "memory/mem.h"
#include "memory/commands.h"
#include "memory/cmdchr.h"
#include "memory/savestack.h"
#include "input/conditional.h"
#include "input/inputstack.h"
#include "frame/runsteps.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "typeset/hyphenate.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// Ends what the stop left open: every input level, the parentheses of files still shown as
// open, the groups (with the open-groups display in extended mode) and the conditionals,
// each reported on a line of its own.
static void closeopenlevels() {
  while (inputptr > 0) {
    if (curinput.state == st_token_list)
      endtokenlist();
    else
      endfilereading();
  }
  while (openparens > 0) {
    print(s_close_paren);
    --openparens;
  }
  // An author who asked for it learns from the exit status that something was left open.
  if (openatendiserror && (curlevel > level_one || condptr != null) && history < run_errors)
    history = run_errors;
  if (curlevel > level_one) {
    printnl('(');
    printesc(s_end_occurred);
    print(s_inside_group);
    printint(curlevel - level_one);
    printchar(')');
    if (opengrouplines) listopengroups();
    else if (Xrylmode == 1) showsavegroups();
  }
  while (condptr != null) {
    printnl(s_empty);
    if (filelineerrors && ifline != 0) printfileline(iffile, ifline);
    printchar('(');
    printesc(s_end_occurred);
    print(s_when_cond);
    printcmdchr(cmd_if_test, curif);
    if (ifline != 0) {
      print(s_on_line);
      printint(ifline);
    }
    print(s_was_incomplete);
    const pointer p = condptr;
    ifline = if_line_field(p);
    iffile = if_file_field(p);
    curif = subtype(p);
    condptr = link(p);
    freenode(p, if_node_size);
  }
}

void finalcleanup(int c) {
  if (!jobnamefixed()) openlogfile();
  closeopenlevels();
  if (history != run_clean && (history == run_warned || interaction < errorstopmode) &&
      selector == sel_terminal_and_log) {
    selector = sel_terminal;
    printnl(s_see_transcript);
    selector = sel_terminal_and_log;
  }
  if (c == 1) {
    if (!iniversion) {
      printnl(s_dump_only_ini);
      return;
    }
    dumpformat();
  }
}

// The usage report of the transcript: each figure read from the subsystem that owns it.
void printstatistics() {
  std::FILE* f = logfile;
  std::fprintf(f, "%c\n", ' ');
  std::fprintf(f, "Here is how much of Ryl's memory%s\n", " you used:");
  int made = strptr - initstrptr;
  std::fprintf(f, " %d string%s out of %d\n", made, made == 1 ? "" : "s", maxstrings - initstrptr);
  std::fprintf(f, " %d string characters out of %d\n", poolptr - initpoolptr, poolsize - initpoolptr);
  std::fprintf(f, " %d words of memory out of %d\n", lomemmax - memmin + memend - himemmin + 2,
               memend + 1 - memmin);
  std::fprintf(f, " %d multiletter control sequences out of %d+%d\n", cscount, hash_size, hashextra);
  std::fprintf(f, " %d words of font info for %d font%s, out of %d for %d\n", fmemptr, fontptr,
               fontptr == 1 ? "" : "s", fontmemsize, fontmax);
  std::fprintf(f, " %d hyphenation exception%s out of %d\n", hyphcount, hyphcount == 1 ? "" : "s",
               hyphsize);
  std::fprintf(f, " %di,%dn,%dp,%db,%ds stack positions out of %di,%dn,%dp,%db,%ds\n", maxinstack,
               maxneststack, maxparamstack, maxbufstack + 1, maxsavestack + 6, stacksize,
               nestsize, paramsize, bufsize, savesize);
}

void closefilesandterminate() {
  for (auto& w : writefile) aclose(w, "writefile");
  if (logfile && eqtb && int_par(trace_statistics) > 0) printstatistics();
  if (missingcharcount > 0) {
    printnl(s_empty);
    printint(missingcharcount);
    print(missingcharcount == 1 ? s_missing_count_one : s_missing_count_many);
  }
  finishpagefile();
  if (logfile) {
    std::putc('\n', logfile);
    aclose(logfile, "logfile");
    selector -= 2;
    if (selector == sel_terminal) {
      printnl(s_transcript_written);
      print(logname());
      printchar('.');
    }
  }
  println();
  if (editnamestart != 0 && interaction > batchmode) calledit();
}

}  // namespace xryl
