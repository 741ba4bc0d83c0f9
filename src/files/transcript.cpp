// The transcript and the input primitive: the job name, the transcript's header lines and
// the record of the first line, and opening a source file with its first line read.
// Relies on file names, printing, errors, the input levels and the host services.
#include "files/transcript.h"
#include "files/filenames.h"
#include "search/ryl-file.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "frame/run.h"
#include "memory/savestack.h"
#include "frame/charset.h"
#include "frame/lineinput.h"
#include "frame/utf8input.h"
#include "memory/eqtb.h"
#include "memory/primitives.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

bool logopened = false;
str_number rylzologname = 0;

// Three letters per month, from index 1.
static const char month_names[] = " JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Writes text to the transcript directly, leaving the column count as it is.
static void wlog(const char* text) { std::fputs(text, logfile); }

// The header line: program, version, build, format, then the date and time of the run.
static void printlogheader() {
  wlog("This is Xryl, Version ");
  wlog(XRYL_VERSION);
  wlog(build_ident);
  if (formatident != 0) print(formatident);
  print(s_log_date_separator);
  printint(int_par(day_of_month));
  printchar(' ');
  const int m = int_par(month_of_year);
  if (m >= 1 && m <= 12)  // a document may set any month before the transcript opens
    std::fwrite(month_names + 3 * m - 2, 1, 3, logfile);
  else
    wlog("???");
  printchar(' ');
  printint(int_par(calendar_year));
  printchar(' ');
  const int t = int_par(time_of_day);
  printtwo(t / 60);
  printchar(':');
  printtwo(t % 60);
}

void openlogfile() {
  const int oldsel = selector;
  if (jobname == 0) jobname = s_default_job_name;
  packjobname(s_ext_log);
  while (!open_output(logfile, "w")) {
    selector = sel_terminal;
    promptfilename(s_subject_transcript, s_ext_log);
  }
  rylzologname = amakenamestring();
  selector = sel_log;
  logopened = true;
  printlogheader();
  if (Xrylmode == 1) wlog("\nentering extended mode");
  if (translate_filename != nullptr) {
    wlog("\n(");
    wlog(translate_filename);
    wlog(")");
  }
  if (subrylenabledp) wlog("\nSubryl v2.2 enabled");
  // The first line of input, as the bottom level holds it.
  // (When no level was ever pushed, curinput is that bottom level itself.)
  if (inputstack != nullptr) inputstack[inputptr] = curinput;
  printnl(s_first_line_marker);
  int l = inputptr == 0 || inputstack == nullptr ? curinput.limit : inputstack[0].limit;
  if (l >= 1 && buffer[l] == int_par(end_of_line_character)) --l;
  for (int k = 1; k <= l; ++k) print(buffer[k]);
  println();
  selector = oldsel + 2;
}

void startinput() {
  scanfilename();
  packfilename(curname, curarea, curext);
  for (;;) {
    beginfilereading();
    rylinputtype = 1;
    if (openinnameok(nameoffile) &&
        open_input(inputfile[curinput.index], skw_ryl_format, "rb"))
      break;
    endfilereading();
    if (!promptfilename(s_subject_input, s_empty)) return;  // given up: nothing is read
  }
  // The search may have found the file under a longer name: split that one.
  nameinprogress = true;
  beginname();
  stopatspace = false;
  for (unsigned char c : nameoffilecodes()) morename(c);
  stopatspace = true;
  endname();
  nameinprogress = false;
  curinput.name = amakenamestring();
  if (curinput.name == strptr - 1) {
    const str_number t = searchstring(curinput.name);
    if (t > 0) {
      curinput.name = t;
      flush_string();
    }
  }
  if (jobname == 0) {
    if (iniversion && dumpoption) {
      const int n = formatdefaultlength - 5;
      str_room(n);
      for (int k = 1; k <= n; ++k) append_char(xord[static_cast<unsigned char>(RYLformatdefault[k])]);
      jobname = makestring();
    } else {
      jobname = curname;
    }
    openlogfile();
  }
  if (termoffset + length(curinput.name) > maxprintline - 2)
    println();
  else if (termoffset > 0 || fileoffset > 0)
    printchar(' ');
  printchar('(');
  ++openparens;
  print(curinput.name);
  std::fflush(termout);
  curinput.state = st_new_line;
  line = 1;
  input_line(inputfile[curinput.index]);
  firmuptheline();
  const int eol = int_par(end_of_line_character);
  if (eol >= 0 && eol <= 255)
    buffer[curinput.limit] = static_cast<unsigned char>(eol);
  else
    --curinput.limit;
  first = curinput.limit + 1;
  curinput.loc = curinput.start;
  // The main file's first line is read before the run's outcome counts; the run reports
  // its faults as the chief loop begins.
  if (linefaultcount > 0 && history != run_fatal) reportlinefaults();
}

}  // namespace xryl
