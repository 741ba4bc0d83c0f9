// Start-up pieces of the run: allocating the arrays from the configured sizes, the
// starting values set by initialize, the banner, and opening the format file.
// Relies on the sizes (frame/sizes.h) and on the run steps for other subsystems' state.
#include <cstdio>
#include <cstring>
#include <string>
#include "frame/utf8input.h"
#include "files/fonts.h"
#include "format/dump.h"
#include "format/fmtio.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/searchglue.h"
#include "frame/runsteps.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

std::FILE* fmtfile = nullptr;

// Allocates every array of the run once (never freed): those of every variant, then in
// the initialising variant mem, eqtb, hash and the string pool. Zeroed, so a table that is
// read before it is filled reads zeros; pages a run never touches cost nothing.
void allocatearrays() {
  buffer = zeroedarray<unsigned char>(bufsize + 1);
  allocate_other_arrays(iniversion);
  if (!iniversion) return;
  mem = zeroedarray<memory_word>(memtop + 1);
  eqtbtop = eqtb_fixed_top + hashextra;
  eqtb = zeroedarray<memory_word>(eqtbtop + 1);
  hashtop = hashextra == 0 ? undefined_control_sequence : eqtbtop;
  // Indexed by location: entries below hash_base are never used (a few kilobytes).
  hash = zeroedarray<two_halves>(hashtop + 2);
  int_region_levels = zeroedarray<unsigned char>(eqtb_fixed_top + 1);  // indexed by location
  strstart = zeroedarray<pool_pointer>(maxstrings + 1);
  strpool = zeroedarray<unsigned char>(poolsize + 1);
}

void initialize() {
  setupcharset();
  interaction = (interactionoption == 4) ? errorstopmode : interactionoption;
  deletionsallowed = true;
  errorcount = 0;
  helpptr = 0;
  useerrhelp = false;
  interrupt = 0;
  OKtointerrupt = true;
  formatident = 0;
  for (auto& w : writefile) w = nullptr;
  editnamestart = editnamelength = editline = 0;
  subrylenabledp = false;
  unicodeinput = 0;
  reportmissingchars = 0;
  resetmissingchars();
  init_other_runtime_values();
  if (iniversion) {
    init_memory_ini();
    init_eqtb_ini();
    formatident = s_format_ident_ini;
    subrylenabledp = subrylp;
  }
}

void printbanner() {
  selector = sel_terminal;
  tally = 0;
  termoffset = 0;
  fileoffset = 0;
  std::fprintf(termout, "This is Xryl, Version %s%s", XRYL_VERSION, build_ident);
  if (formatident != 0) {
    print(formatident);
    println();
  } else {
    std::fputc('\n', termout);
  }
  if (translate_filename) std::fprintf(termout, "(%s)\n", translate_filename);
  std::fflush(termout);
}

bool openfmtfile() {
  int loc = curloc();
  if (buffer[loc] == '&') {
    ++loc;
    int j = loc;
    buffer[last] = ' ';
    while (buffer[j] != ' ') ++j;
    std::string name(reinterpret_cast<const char*>(buffer + loc), static_cast<size_t>(j - loc));
    name += ".xfmt";
    if (char* path = findformatfile(name.c_str())) {
      fmtfile = std::fopen(path, "rb");
      std::free(path);
    }
    if (fmtfile) {
      curloc() = j;
      return true;
    }
    std::printf("Sorry, I can't find the format `%s'; will try `%s'.\n", name.c_str(),
                RYLformatdefault + 1);
    std::fflush(stdout);
    curloc() = j;  // the bad word stays skipped
  }
  if (char* path = findformatfile(RYLformatdefault + 1)) {
    fmtfile = std::fopen(path, "rb");
    std::free(path);
  }
  if (fmtfile) return true;
  std::printf("I can't find the format file `%s'!\n", RYLformatdefault + 1);
  return false;
}

// Opens and reads the format; the file is closed whatever happened.
bool loadformat() {
  if (formatident != 0) initialize();
  if (!openfmtfile()) return false;
  bool ok = loadfmtfile();
  aclose(fmtfile, "fmtfile");
  return ok;
}

}  // namespace xryl
