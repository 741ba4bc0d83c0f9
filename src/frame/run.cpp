// The run from start to end: the run settings, the start-up sequence as one recipe, and
// the final end with the exit status. Relies on frame/startup.cpp for the start-up
// pieces, frame/closing.cpp for the end, and frame/runsteps.h for the unlanded subsystems.
#include "frame/run.h"
#include "frame/utf8input.h"
#include "input/tokenizer.h"
#include "memory/sparse.h"
#include "memory/primitives.h"
#include "memory/hash.h"
#include <cstdio>
#include <cstdlib>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/runsteps.h"
#include "control/maincontrol.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/mathlayout.h"

namespace xryl {

int argc = 0;
char** argv = nullptr;
int firstnonoption = 1;
int interactionoption = 4;
int filelineoption = -1;
bool openatendiserror = false;
bool iniversion = false;
bool subrylp = false;
bool shellenabledp = false;
bool shellrestrictedp = false;
bool debugformatfile = false;
char* outputcomment = nullptr;
char* program_name_option = nullptr;
char* format_name_choice = nullptr;
bool dumpoption = false;
bool dumpline = false;
char* RYLformatdefault = nullptr;
int formatdefaultlength = 0;
int Xrylmode = 0;
int readyalready = 0;
str_number formatident = 0;

void resetrunsettings() {
  argc = 0;
  argv = nullptr;
  firstnonoption = 1;
  interactionoption = 4;
  filelineoption = -1;
  iniversion = subrylp = shellenabledp = shellrestrictedp = debugformatfile = false;
  for (char** s : {&outputcomment, &translate_filename, &default_translate_filename,
                   &program_name_option, &format_name_choice, &RYLformatdefault}) {
    std::free(*s);
    *s = nullptr;
  }
  dumpoption = dumpline = false;
  formatdefaultlength = 0;
  readyalready = 0;
}

// Defined in startup.cpp.
void allocatearrays();
void printbanner();
bool loadformat();

// The extended mode, chosen by a "*" at the start of the initialising variant's first line:
// its primitives are entered and the register limit raised. Never left again.
static void enterextendedmode() {
  nonewcontrolsequence = false;
  init_extended_primitives();
  nonewcontrolsequence = true;
  Xrylmode = 1;
  set_register_limit(true);
}

void mainbody() {
  installhostsignals();
  readsizes(iniversion);
  allocatearrays();
  history = run_fatal;  // every failure before the chief loop exits with status 1
  if (readyalready != ready_magic) {
    if (consistencycheck() != 0) {
      std::printf("%s%s%ld\n", "Ouch---my internal constants have been clobbered!", "---case ",
                  static_cast<long>(bad));
      finalend();
    }
    initialize();
    if (iniversion) {
      if (!getstringsstarted()) finalend();
      initprim();
      initstrptr = strptr;
      initpoolptr = poolptr;
      get_date_and_time(&int_par(time_of_day), &int_par(day_of_month), &int_par(month_of_year),
                        &int_par(calendar_year));
    }
    readyalready = ready_magic;
  }
  printbanner();

  resetinputmachinery();
  if (!initterminal()) finalend();
  curlimit() = last;
  first = last + 1;

  if (buffer[curloc()] == '*' && formatident == s_format_ident_ini) {
    enterextendedmode();
    ++curloc();
  } else if (formatident == 0 || buffer[curloc()] == '&' || dumpline) {
    if (!loadformat()) finalend();
    while (curloc() < curlimit() && buffer[curloc()] == ' ') ++curloc();
  }
  if (Xrylmode == 1) std::printf("entering extended mode\n");
  // The format may ask for UTF-8 input: the first line is read again as UTF-8 (it went
  // through xord already).
  if (unicodeinput > 0) {
    curlimit() = decodeutf8line(curloc(), curlimit(), false);
    // Marked characters of other layouts may make the line longer.
    if (first <= curlimit()) first = curlimit() + 1;
  }

  if (int_par(end_of_line_character) < 0 || int_par(end_of_line_character) > 255)
    --curlimit();
  else
    buffer[curlimit()] = static_cast<unsigned char>(int_par(end_of_line_character));
  if (subrylenabledp) std::printf("Subryl v2.2 enabled\n");
  get_date_and_time(&int_par(time_of_day), &int_par(day_of_month), &int_par(month_of_year),
                    &int_par(calendar_year));
  setupfontsandtrie();
  allocfontused();
  computemathspacing();
  selector = (interaction == batchmode) ? sel_none : sel_terminal;
  if (curloc() < curlimit() && cat_code(buffer[curloc()]) != 0) startinput();

  history = run_clean;
  if (linefaultcount > 0) reportlinefaults();  // of the main file's first line
  int c = maincontrol();
  finalcleanup(c);
  closefilesandterminate();
  finalend();
}

int exitstatus() { return (history == run_errors || history == run_fatal) ? 1 : 0; }

void finalend() {
  std::fflush(stdout);
  readyalready = 0;
  uexit(exitstatus());
}

}  // namespace xryl
