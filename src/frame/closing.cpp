// The end of a run: the final clean-up after the chief loop, and the termination that
// closes every file and prints the summaries. Relies on the printer and on the seams
// for the state of the input stack, groups, conditionals, formats and the page file.
#include <cstdio>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/seams.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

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

void printstatistics() {
  run_counters n = collectcounters();
  std::FILE* f = logfile;
  std::fprintf(f, "%c\n", ' ');
  std::fprintf(f, "Here is how much of Ryl's memory%s\n", " you used:");
  int made = strptr - initstrptr;
  std::fprintf(f, " %d string%s out of %d\n", made, made == 1 ? "" : "s", maxstrings - initstrptr);
  std::fprintf(f, " %d string characters out of %d\n", poolptr - initpoolptr, poolsize - initpoolptr);
  std::fprintf(f, " %d words of memory out of %d\n", n.lomemmax - memmin + n.memend - n.himemmin + 2,
               n.memend + 1 - memmin);
  std::fprintf(f, " %d multiletter control sequences out of %d+%d\n", n.cscount, hash_size, hashextra);
  std::fprintf(f, " %d words of font info for %d font%s, out of %d for %d\n", n.fmemptr, n.fontptr,
               n.fontptr == 1 ? "" : "s", fontmemsize, fontmax);
  std::fprintf(f, " %d hyphenation exception%s out of %d\n", n.hyphcount, n.hyphcount == 1 ? "" : "s",
               hyphsize);
  std::fprintf(f, " %di,%dn,%dp,%db,%ds stack positions out of %di,%dn,%dp,%db,%ds\n", n.maxinstack,
               n.maxneststack, n.maxparamstack, maxbufstack + 1, n.maxsavestack + 6, stacksize,
               nestsize, paramsize, bufsize, savesize);
}

void closefilesandterminate() {
  for (auto& w : writefile) aclose(w, "writefile");
  if (logfile && eqtb && int_par(trace_statistics) > 0) printstatistics();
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
