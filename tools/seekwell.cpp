// seekwell: the command-line front end of the file-search library, showing where a
// file is found and why. Relies on search/seekwell.h only.
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <string>
#include <vector>
#include "search/seekwell.h"

using namespace xryl;

namespace {

const char* help_text =
    "Usage: seekwell [--progname NAME] [--debug N] COMMAND ARGS...\n"
    "Shows where Xryl finds its files and why.\n"
    "\n"
    "Commands:\n"
    "  find [--kind TYPE] [--all] [--must-exist] NAME...\n"
    "                   the first (with --all every) match of each NAME for the file\n"
    "                   kind TYPE (gly, ryl, fmt, rylpool, cnf, map, ls-R, ...; default\n"
    "                   ryl), one full name a line; exit status 1 if a name is missing.\n"
    "                   With --must-exist a missing file is generated when generation\n"
    "                   is on for its kind; before the names, --mkryl TYPE and\n"
    "                   --no-mkryl TYPE turn it on or off, and --batch generates\n"
    "                   quietly, as a batch-mode run does\n"
    "  map NAME         the names the font-name map gives for NAME, one a line\n"
    "  var NAME         the value of the variable NAME, expanded\n"
    "  expand TEXT      TEXT after variable and tilde expansion\n"
    "  braces PATH      PATH after variable, tilde and brace expansion\n"
    "  path TYPE        the final search path of the file kind TYPE\n"
    "  kinds            the file kinds: number, type name and suffixes\n"
    "\n"
    "Options before the command:\n"
    "  --progname NAME  the program name that qualifies variables (default xryl)\n"
    "  --debug N        add the debug bits N (1 directory tests, 2 hash tables,\n"
    "                   4 opens, 8 search paths, 16 subdirectories, 32 searches,\n"
    "                   64 variables); the lines go to standard error\n"
    "  --help           this text\n";

// Returns 2 so that a caller can leave with "return usage(...)". Status 1 is kept for a name or
// value that was not found, and scripts can tell the two apart.
int usage(const char* what) {
  std::fprintf(stderr, "seekwell: %s\nTry `seekwell --help' for more information.\n", what);
  return 2;
}

// The kind named by type (a type name, letter case ignored), or -1 after a message.
int kind_of(const char* type) {
  int k = skw_kind_by_type(type);
  if (k < 0) std::fprintf(stderr, "seekwell: unknown file kind `%s'\n", type);
  return k;
}

// Every match of name for the kind, in the order find would try the candidate names.
std::vector<std::string> find_all(const char* name, int kind) {
  // The kind is initialised before its entry is used, because k.path goes to the search below. k
  // is a reference, so it shows whatever the call changes in the table.
  skw_init_format(kind);
  const skw_kind_info& k = skw_kinds[kind];
  std::vector<std::string> names;
  bool suffixed = false;
  std::size_t len = std::strlen(name);
  for (const char* const* list : {k.suffix, k.alt_suffix})
    for (const char* const* s = list; *s; s++) {
      std::size_t n = std::strlen(*s);
      // One matching suffix from either list is enough, letter case ignored. The test len >= n
      // keeps the pointer from starting before the name when the suffix is longer.
      if (len >= n && strcasecmp(name + len - n, *s) == 0) suffixed = true;
    }
  // For a kind with suffixes .a and .b, the name x gives x.a, x.b and then plain x, unless the
  // kind searches with suffixes only. A name already ending in .A gives just itself.
  if (!suffixed)
    for (const char* const* s = k.suffix; *s; s++) names.push_back(std::string(name) + *s);
  if (suffixed || !k.suffix_search_only) names.push_back(name);
  std::vector<std::string> out;
  for (auto& n : names) {
    // The result is an array ended by a null pointer. Its strings are copied to out and freed one
    // by one, then the array itself. A file reached through two candidates is listed twice.
    char** found = skw_all_path_search(k.path, n.c_str());
    for (char** f = found; *f; f++) {
      out.push_back(*f);
      std::free(*f);
    }
    std::free(found);
  }
  return out;
}

int cmd_find(int argc, char** argv) {
  int kind = skw_ryl_format;
  bool all = false, must_exist = false;
  int i = 0;
  // Options end at the first argument that does not begin with '-'; an empty argument therefore
  // counts as a name. An option whose value is missing fails its i + 1 < argc test and ends up as
  // an unknown option.
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (std::strcmp(argv[i], "--must-exist") == 0) {
      must_exist = true;
    } else if (std::strcmp(argv[i], "--batch") == 0) {
      skw_make_ryl_discard_errors = true;
    } else if ((std::strcmp(argv[i], "--mkryl") == 0 || std::strcmp(argv[i], "--no-mkryl") == 0) &&
               i + 1 < argc) {
      // The third character is 'm' in --mkryl and 'n' in --no-mkryl. It has to be read before ++i
      // moves on to the type name.
      bool on = argv[i][2] == 'm';
      skw_makeryl_option(argv[++i], on);
    } else if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
      // kind_of has already printed its message, so only the status is returned.
      if ((kind = kind_of(argv[++i])) < 0) return 2;
    } else if (std::strncmp(argv[i], "--kind=", 7) == 0) {
      if ((kind = kind_of(argv[i] + 7)) < 0) return 2;
    } else {
      return usage("find: unknown option");
    }
  }
  if (i == argc) return usage("find: no file name given");
  int status = 0;
  // A missing name sets the status to 1 but does not end the loop: later names are still looked
  // up, and a later hit does not set the status back to 0.
  for (; i < argc; i++) {
    if (all) {
      auto found = find_all(argv[i], kind);
      for (auto& f : found) std::printf("%s\n", f.c_str());
      if (found.empty()) status = 1;
    } else if (char* f = skw_find_file(argv[i], kind, must_exist)) {
      std::printf("%s\n", f);
      std::free(f);
    } else {
      status = 1;
    }
  }
  return status;
}

int run(int argc, char** argv) {
  const char* progname = "xryl";
  int i = 1;
  unsigned debug = 0;
  // Global options stop at the command word; what follows it belongs to the command. --help
  // returns from inside the loop, before any call into the library.
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(help_text, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--progname") == 0 && i + 1 < argc) {
      progname = argv[++i];
    } else if (std::strcmp(argv[i], "--debug") == 0 && i + 1 < argc) {
      // Repeated options add up: --debug 1 --debug 32 gives 33. Text that does not start with a
      // number adds 0.
      debug |= unsigned(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return usage("unknown option");
    }
  }
  // This comes before any command runs, since the program name qualifies the variables the
  // commands look up. The debug bits are or-ed in, so bits that are already set stay set.
  skw_set_program_name(argv[0], progname);
  skw_debug |= debug;
  if (i == argc) return usage("no command given");
  std::string cmd = argv[i++];
  int rest = argc - i;
  char** args = argv + i;
  if (cmd == "find") return cmd_find(rest, args);
  if (cmd == "kinds") {
    for (int k = 0; k < skw_kind_count; k++) {
      std::printf("%2d  %s", k, skw_kinds[k].type);
      for (const char* const* s = skw_kinds[k].suffix; *s; s++) std::printf(" %s", *s);
      std::printf("\n");
    }
    return 0;
  }
  // find and kinds return above because they do not follow this rule; the commands below can read
  // args[0] without a test of their own.
  if (rest != 1) return usage((cmd + ": needs exactly one argument").c_str());
  if (cmd == "var") {
    // A null result becomes exit status 1 with nothing printed here; otherwise the string is ours
    // to free.
    char* v = skw_var_value(args[0]);
    if (!v) return 1;
    std::printf("%s\n", v);
    std::free(v);
    return 0;
  }
  if (cmd == "expand" || cmd == "braces") {
    char* v = cmd == "expand" ? skw_expand(args[0]) : skw_brace_expand(args[0]);
    std::printf("%s\n", v);
    std::free(v);
    return 0;
  }
  if (cmd == "map") {
    char** list = skw_fontmap_lookup(args[0]);
    if (!list) return 1;
    for (char** p = list; *p; p++) {
      std::printf("%s\n", *p);
      std::free(*p);
    }
    std::free(list);
    return 0;
  }
  if (cmd == "path") {
    int k = kind_of(args[0]);
    if (k < 0) return 2;
    std::printf("%s\n", skw_init_format(k));
    return 0;
  }
  return usage(("unknown command `" + cmd + "'").c_str());
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
