// TEMPORARY stubs for the pieces declared in frame/seams.h: each does the least that lets
// a run start and end. Remove a stub when the subsystem that owns it lands.
#include <cstdlib>
#include <cstring>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/seams.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"

namespace xryl {

// Seam: memory (initial memory of the initialising variant).
void init_memory_ini() {}

// Seam: equivalents. Only the parameters the frame and the printer read at once.
void init_eqtb_ini() {
  int_par(magnification) = 1000;
  int_par(escape_character) = '\\';
  int_par(end_of_line_character) = '\r';
}

// Seam: primitives.
void initprim() {}
void init_extended_primitives() {}

// Seam: starting values of the nest, page builder, marks, read streams, conditionals,
// page file, packaging, math, alignment, hyphenation, bidirectional state, pseudo files
// and sparse arrays.
void init_other_runtime_values() {}

// Seam: nest, save stack, input stack, input files, parameter stack, page buffer,
// hyphenation exceptions and (initialising variant) font information.
void allocate_other_arrays(bool) {}

// Seam: the character tables; identity, printable ASCII.
void setupcharset() {
  for (int i = 0; i < 256; ++i) {
    xord[i] = static_cast<unsigned char>(i);
    xchr[i] = static_cast<unsigned char>(i);
    isprintable[i] = i >= 32 && i <= 126;
  }
}

// Seam: the search library.
int seekwell_debug = 0;
void search_set_program_name(const char*, const char*) {}
void search_set_generation(const char*, bool) {}

namespace {

char* readable(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return nullptr;
  std::fclose(f);
  return strdup(name.c_str());
}

}  // namespace

// Seam: a document input file is the name with ".ryl" added, else the name itself.
char* findinputfile(const char* name) {
  size_t n = std::strlen(name);
  if (n < 4 || std::strcmp(name + n - 4, ".ryl") != 0)
    if (char* p = readable(std::string(name) + ".ryl")) return p;
  return readable(name);
}

// Seam: a format file is looked for in the current directory only.
char* findformatfile(const char* name) { return readable(name); }

// Seam: the input stack, one level.
namespace {
int seamloc = 0, seamlimit = 0;
}
int& curloc() { return seamloc; }
int& curlimit() { return seamlimit; }
void resetinputmachinery() {
  for (int k = bufsize; k > 0; --k) buffer[k] = 0;
  first = 1;
  seamloc = seamlimit = 0;
}

// Seam: the first line from the command-line words, or typed after "**".
bool initterminal() {
  if (argc > firstnonoption) {
    long total = 0;
    for (int k = firstnonoption; k < argc; ++k) total += static_cast<long>(std::strlen(argv[k])) + 1;
    if (first + total > bufsize) {  // buffer has bufsize + 1 entries
      std::fprintf(stderr, "! Unable to read an entire line---bufsize=%u.\n", static_cast<unsigned>(bufsize));
      std::fprintf(stderr, "Please increase buf_size in rylzo.cnf.\n");
      uexit(1);
    }
    int k = first;
    for (int a = firstnonoption; a < argc; ++a) {
      for (const char* p = argv[a]; *p; ++p) buffer[k++] = static_cast<unsigned char>(*p);
      buffer[k++] = ' ';
    }
    buffer[k] = 0;
    argc = 0;
    last = k;
    while (last > first && (buffer[last - 1] == ' ' || buffer[last - 1] == '\t')) --last;
    for (k = first; k < last; ++k) buffer[k] = xord[buffer[k]];
    seamloc = first;
    while (seamloc < last && buffer[seamloc] == ' ') ++seamloc;
    if (seamloc < last) return true;
  }
  for (;;) {
    std::fputs("**", stdout);
    std::fflush(stdout);
    last = first;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n' && last < bufsize)
      buffer[last++] = static_cast<unsigned char>(c);
    if (c == EOF && last == first) {
      std::fputs("\n! End of file on the terminal... why?\n", stdout);
      return false;
    }
    while (last > first && (buffer[last - 1] == ' ' || buffer[last - 1] == '\t')) --last;
    for (int k = first; k < last; ++k) buffer[k] = xord[buffer[k]];
    seamloc = first;
    while (seamloc < last && buffer[seamloc] == ' ') ++seamloc;
    if (seamloc < last) return true;
    std::fputs("Please type the name of your input file.\n", stdout);
  }
}

// Seam: the mode of operation.
namespace {
bool seamextended = false;
}
void enterextendedmode() {
  init_extended_primitives();
  seamextended = true;
}
bool inextendedmode() { return seamextended; }

// Seam: fonts, trie, page file, math.
void setupfontsandtrie() {}
void allocfontused() {}
void computemathspacing() {}

// Seam: format loading (no format can be read yet).
bool loadfmtfile() { return false; }

// Seam: files and the chief loop.
void startinput() {}
int maincontrol() { return 0; }
bool jobnamefixed() { return true; }
void openlogfile() {}
str_number logname() { return s_empty; }
void closeopenlevels() {}
void dumpformat() {}
void finishpagefile() {}
void calledit() { uexit(1); }

run_counters collectcounters() { return run_counters{}; }

}  // namespace xryl
