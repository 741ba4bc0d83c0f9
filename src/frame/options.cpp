// The command line: the option parser, the usage and version texts, the choice of program
// name, variant and format name, and the look at a "%&" first line of the main input file.
// Relies on the host's configuration values (frame/host.h) and the search library's glue (frame/searchglue.h).
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "frame/host.h"
#include "memory/savestack.h"
#include "files/filenames.h"
#include "strings/error.h"
#include "input/tokenizer.h"
#include "frame/run.h"
#include "frame/searchglue.h"
#include "frame/runsteps.h"
#include "output/pdf.h"

namespace xryl {

const char* const usage_text =
    "Usage: xryl [OPTION]... [RYLNAME[.ryl]] [COMMANDS]\n"
    "   or: xryl [OPTION]... \\FIRST-LINE\n"
    "   or: xryl [OPTION]... &FMT ARGS\n"
    "  Run Xryl on RYLNAME, usually creating RYLNAME.dvi.\n"
    "  Any remaining COMMANDS are processed as Xryl input, after RYLNAME is read.\n"
    "  If the first line of RYLNAME is %&FMT, and FMT is an existing .xfmt file,\n"
    "  use it.  Else use `NAME.xfmt', where NAME is the program invocation name,\n"
    "  most commonly `xryl'.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a backslash,\n"
    "  interpret all non-option arguments as a line of Xryl input.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a &, the\n"
    "  next word is taken as the FMT to read, overriding all else.  Any\n"
    "  remaining arguments are processed as above.\n"
    "\n"
    "  If no arguments or options are specified, prompt for input.\n"
    "\n"
    "-xfmt=FMTNAME            use FMTNAME instead of program name or a %& line\n"
    "-ini                     be xiniryl, for dumping formats; this is implicitly\n"
    "                          true if the program name is `xiniryl'\n"
    "-interaction=STRING      set interaction mode (STRING=batchmode/nonstopmode/\n"
    "                          scrollmode/errorstopmode)\n"
    "-seekwell-debug=NUMBER   set path searching debugging flags according to\n"
    "                          the bits of NUMBER\n"
    "[-no]-mkryl=FMT          disable/enable mkrylFMT generation (FMT=ryl/gly)\n"
    "-subryl                  enable Subryl extensions such as \\charsubdef\n"
    "-output-comment=STRING   use STRING for DVI file comment instead of date\n"
    "-output-format=FORMAT    write the pages as FORMAT (dvi or pdf)\n"
    "-progname=STRING         set program (and fmt) name to STRING\n"
    "-shell-escape            enable \\write18{SHELL COMMAND}\n"
    "-translate-file=XLTNAME  use the XLT file XLTNAME\n"
    "-[no-]file-line-error    begin (or not) each error with FILE:LINE: of its input\n"
    "-help                    display this help and exit\n"
    "-version                 output version information and exit";

// Starts with a space because the version text prints it directly after "Xryl".
const char* const build_ident = " (standard build)";

namespace {

// The options in their stored order; prefixes are matched against this list.
enum option_id {
  opt_xfmt, opt_help, opt_ini, opt_interaction, opt_seekwell_debug, opt_progname,
  opt_version, opt_subryl, opt_output_comment, opt_shell_escape, opt_debug_format,
  opt_translate_file, opt_default_translate_file, opt_mkryl, opt_no_mkryl,
  opt_file_line_error, opt_no_file_line_error, opt_output_format
};
struct option_spec {
  const char* name;
  bool needs_value;
};
constexpr option_spec options[] = {
    {"xfmt", true},           {"help", false},          {"ini", false},
    {"interaction", true},    {"seekwell-debug", true}, {"progname", true},
    {"version", false},       {"subryl", false},        {"output-comment", true},
    {"shell-escape", false},  {"debug-format", false},  {"translate-file", true},
    {"default-translate-file", true}, {"mkryl", true},  {"no-mkryl", true},
    {"file-line-error", false}, {"no-file-line-error", false}, {"output-format", true},
};
constexpr int option_count = sizeof options / sizeof options[0];

// Keeps the name as typed, path included, for messages. It stays "xryl" when argv[0] is missing or
// empty.
const char* invocationname = "xryl";
// hostprogramname points into this string's buffer, so it must be set again after each assignment
// here.
std::string searchprogname = "xryl";  // the name configuration variables are qualified by

// Finds the option named by the len bytes at name: an exact name, else the one name it
// is a prefix of. Returns -1 when none matches and -2 when several do.
int findoption(const char* name, size_t len) {
  // A second prefix match turns found into -2, and it stays -2 for further ones. The loop still
  // goes on, since an exact name may follow: "in" fits ini and interaction and gives -2, while
  // "ini" returns at once. An empty name, as in "-=x", is a prefix of the whole table and so
  // ambiguous.
  int found = -1;
  for (int i = 0; i < option_count; ++i) {
    if (std::strncmp(options[i].name, name, len) != 0) continue;
    if (std::strlen(options[i].name) == len) return i;
    found = (found == -1) ? i : -2;
  }
  return found;
}

// Keeps at most 255 bytes of a page-file comment, warning once when it was longer.
char* cutcomment(const char* value) {
  size_t n = std::strlen(value);
  if (n > max_output_comment) {
    std::fprintf(stderr, "warning: Comment truncated to 255 characters from %d. (%s)\n",
                 static_cast<int>(n), value);
    std::fflush(stderr);
    n = max_output_comment;
  }
  // The result is a malloc'd copy, so outputcomment can be freed when a repeated option replaces
  // it.
  return strndup(value, n);
}

bool formatgiven = false;  // the option chose the output format

// "dvi" or "pdf" from the option or the configuration value output_format; anything
// else, or PDF in a build without it, is a warning and leaves the choice as it was.
void chooseformat(const char* value, const char* from) {
  if (std::strcmp(value, "dvi") == 0) {
    outputformat = output_dvi;
  } else if (std::strcmp(value, "pdf") != 0) {
    std::fprintf(stderr, "warning: Ignoring unknown output format `%s' from %s (dvi or pdf)\n", value, from);
  } else if (!pdfsupported()) {
    std::fprintf(stderr, "warning: this build of Xryl cannot write PDF; the pages go to a DVI file\n");
  } else {
    outputformat = output_pdf;
  }
  std::fflush(stderr);
}

// Replaces a run setting's text; the old one is freed so nothing is lost track of.
void setstring(char*& setting, const char* value) {
  // The setting must be null or malloc'd, and value must not point into the old text, which is
  // gone before the copy is made.
  std::free(setting);
  setting = strdup(value);
}

void setoption(int id, const char* value) {
  switch (id) {
    case opt_xfmt:
      setstring(format_name_choice, value);
      if (!program_name_option) program_name_option = strdup(value);
      dumpoption = true;
      break;
    case opt_help:
      usage(0, usage_text);
    case opt_ini:
      iniversion = true;
      break;
    case opt_interaction: {
      static const char* const modes[] = {"batchmode", "nonstopmode", "scrollmode", "errorstopmode"};
      for (int m = 0; m < 4; ++m)
        if (std::strcmp(value, modes[m]) == 0) {
          interactionoption = m;
          return;
        }
      std::fprintf(stderr, "warning: Ignoring unknown argument `%s' to --interaction\n", value);
      std::fflush(stderr);
      break;
    }
    case opt_seekwell_debug:
      seekwell_debug |= std::atoi(value);
      break;
    case opt_progname:
      setstring(program_name_option, value);
      break;
    case opt_version:
      printversionandexit();
    case opt_subryl:
      subrylp = true;
      break;
    case opt_output_comment:
      std::free(outputcomment);
      outputcomment = cutcomment(value);
      break;
    case opt_shell_escape:
      shellenabledp = true;
      break;
    case opt_debug_format:
      debugformatfile = true;
      break;
    case opt_translate_file:
      setstring(translate_filename, value);
      break;
    case opt_default_translate_file:
      setstring(default_translate_filename, value);
      break;
    case opt_mkryl:
      search_set_generation(value, true);
      break;
    case opt_no_mkryl:
      search_set_generation(value, false);
      break;
    case opt_output_format:
      chooseformat(value, "--output-format");
      formatgiven = true;
      break;
    case opt_file_line_error:
    case opt_no_file_line_error:
      filelineoption = id == opt_file_line_error ? 1 : 0;
      break;
  }
}

// Looks at the first character only and is case-sensitive: "true" and "yes" count, "True" does
// not. Null counts as no.
bool yesvalue(const char* v) { return v && (*v == 't' || *v == 'y' || *v == '1'); }

}  // namespace

// The meaning of text depends on status: with 0 it is the full help for standard output, otherwise
// the program name to put into the hint on standard error.
void usage(int status, const char* text) {
  if (status == 0) {
    std::printf("%s\n", text);
    std::printf("Report problems with Xryl to its maintainers' issue tracker.\n");
    uexit(0);
  }
  std::fprintf(stderr, "Try `%s --help' for more information.\n", text);
  uexit(status);
}

void printversionandexit() {
  std::printf("Xryl%s %s\n", build_ident, XRYL_VERSION);
  std::printf("Seekwell %s\n", XRYL_VERSION);
  std::printf("Xryl is free to use, copy and change under the terms of its licence.\n");
  std::printf("There is no warranty, to the extent the law allows.\n");
  uexit(0);
}

void scan_command_options(int ac, char** av) {
  int i = 1;
  for (; i < ac; ++i) {
    const char* a = av[i];
    // A lone "-" is an ordinary argument and stays for the engine, whereas "--" below is skipped.
    if (a[0] != '-' || a[1] == 0) break;  // the first non-option ends the options
    if (std::strcmp(a, "--") == 0) {
      ++i;
      break;
    }
    const char* name = a + (a[1] == '-' ? 2 : 1);
    const char* eq = std::strchr(name, '=');
    size_t len = eq ? static_cast<size_t>(eq - name) : std::strlen(name);
    int id = findoption(name, len);
    if (id < 0) {
      std::fprintf(stderr, id == -2 ? "%s: option `%s' is ambiguous\n" : "%s: unrecognized option `%s'\n",
                   invocationname, a);
      usage(1, invocationname);
    }
    const char* value = nullptr;
    if (options[id].needs_value) {
      if (eq) {
        value = eq + 1;
      } else if (i + 1 < ac) {
        // The next argument is taken as the value even if it begins with "-".
        value = av[++i];
      } else {
        std::fprintf(stderr, "%s: option `%s' requires an argument\n", invocationname, a);
        usage(1, invocationname);
      }
    } else if (eq) {
      std::fprintf(stderr, "%s: option `--%s' doesn't allow an argument\n", invocationname,
                   options[id].name);
      usage(1, invocationname);
    }
    setoption(id, value);
  }
  // For "xryl -ini -xfmt plain doc" this is 4, the index of doc. With options alone it equals ac,
  // so users must compare it with argc first.
  firstnonoption = i;
}

void maininit(int ac, char** av) {
  argc = ac;
  argv = av;
  if (ac > 0 && av[0] && *av[0]) invocationname = av[0];
  interactionoption = 4;
  scan_command_options(ac, av);
  std::setlocale(LC_CTYPE, "");

  // The bare program name: the last component, without a final ".exe".
  const char* given = program_name_option ? program_name_option : invocationname;
  const char* slash = std::strrchr(given, '/');
  std::string bare = slash ? slash + 1 : given;
  if (bare.size() > 4 && strcasecmp(bare.c_str() + bare.size() - 4, ".exe") == 0)
    bare.resize(bare.size() - 4);
  searchprogname = bare;
  hostprogramname = searchprogname.c_str();
  search_set_program_name(invocationname, program_name_option);

  if (!format_name_choice || !translate_filename) scan_first_line();
  if (!translate_filename && default_translate_filename)
    translate_filename = strdup(default_translate_filename);

  bool production = false;
  if (readyalready != ready_magic) {
    const char* b = bare.c_str();
    if (strcasecmp(b, "xiniryl") == 0)
      iniversion = true;
    else if (strcasecmp(b, "xvirryl") == 0)
      production = true;
    else if (strcasecmp(b, "subryl") == 0)
      subrylp = true;
    else if (strcasecmp(b, "iniryl") == 0)
      iniversion = true;
    else if (strcasecmp(b, "virryl") == 0)
      production = true;
  }
  if (!format_name_choice) format_name_choice = strdup(production ? "plain" : bare.c_str());
  if (!format_name_choice || !*format_name_choice) {
    std::fprintf(stderr, "%s: fatal: no format name\n", invocationname);
    uexit(1);
  }
  std::string fmt = std::string(" ") + format_name_choice + ".xfmt";
  std::free(RYLformatdefault);
  RYLformatdefault = strdup(fmt.c_str());
  formatdefaultlength = static_cast<int>(fmt.size()) - 1;

  // Font metric files may be generated, document input files not, unless options said so.
  search_set_generation("gly-default", true);
  search_set_generation("ryl-default", false);
  // The option turns every command on; the configuration may instead ask for the
  // restricted stream ("p" or "r"), which runs only the commands it names, without a shell.
  if (!shellenabledp) {
    const char* v = hostconfigvalue("shell_escape");
    if (yesvalue(v)) shellenabledp = true;
    else if (v && (*v == 'p' || *v == 'r')) shellenabledp = shellrestrictedp = true;
  }
  if (!outputcomment)
    if (const char* c = hostconfigvalue("output_comment")) outputcomment = cutcomment(c);
  if (!formatgiven)
    if (const char* c = hostconfigvalue("output_format")) chooseformat(c, "the configuration");
  readauthorsettings();
}

// The switches of the author's front end, each a configuration variable that rylzo.cnf sets
// for the program name xryl (an option, where there is one, wins).
void readauthorsettings() {
  filelineerrors = filelineoption >= 0 ? filelineoption == 1 : yesvalue(hostconfigvalue("file_line_error"));
  missinginputgiveup = yesvalue(hostconfigvalue("missing_input_give_up"));
  opengrouplines = yesvalue(hostconfigvalue("open_group_lines"));
  openatendiserror = yesvalue(hostconfigvalue("open_at_end_is_error"));
  stopatendofinput = yesvalue(hostconfigvalue("stop_at_end_of_input"));
  // Nobody can answer when standard input is no terminal (make, an editor, CI): never wait.
  if (interactionoption == 4 && yesvalue(hostconfigvalue("nonstop_without_terminal")) && !isatty(0))
    interactionoption = nonstopmode;
}

void scan_first_line() {
  const char* word = firstnonoption < argc ? argv[firstnonoption] : nullptr;
  int c = word ? static_cast<unsigned char>(word[0]) : 0;
  const char* parse = hostconfigvalue("parse_first_line");
  if (!yesvalue(parse ? parse : "t")) return;
  if (c == 0 || c == '&' || c == '\\') return;
  char* path = findinputfile(word);
  if (!path) return;
  std::FILE* f = std::fopen(path, "rb");
  std::free(path);
  if (!f) return;
  std::string line;
  int ch;
  bool any = false;
  while ((ch = std::getc(f)) != EOF && ch != '\n' && ch != '\r') {
    line.push_back(static_cast<char>(ch));
    any = true;
  }
  if (ch != EOF) any = true;
  std::fclose(f);
  if (!any || line.compare(0, 2, "%&") != 0) return;

  // At most three words after "%&", split at runs of spaces.
  size_t p = 2;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  std::string words[3];
  int count = 0;
  while (p < line.size() && count < 3) {
    size_t e = line.find(' ', p);
    if (e == std::string::npos) e = line.size();
    words[count++] = line.substr(p, e - p);
    while (e < line.size() && line[e] == ' ') ++e;
    p = e;
  }
  int w = 0;
  if (count > 0 && words[0][0] != '-') {
    if (!format_name_choice) {
      std::string name = words[0] + ".xfmt";
      if (char* found = findformatfile(name.c_str())) {
        std::free(found);
        format_name_choice = strdup(words[0].c_str());
        search_reset_program_name(format_name_choice);
        searchprogname = format_name_choice;
        hostprogramname = searchprogname.c_str();
        dumpline = true;
      }
    }
    w = 1;
  }
  if (w < count && !translate_filename) {
    const std::string& t = words[w];
    std::string name;
    if (t == "--translate-file" || t == "-translate-file") {
      if (w + 1 < count) name = words[w + 1];
    } else if (t.rfind("--translate-file=", 0) == 0) {
      name = t.substr(17);
    } else if (t.rfind("-translate-file=", 0) == 0) {
      name = t.substr(16);
    }
    // The document chose this file, so it is vetted like a file the document reads.
    if (!name.empty() && !openinnameok(name.c_str())) {
      std::fprintf(stderr, "warning: Not reading the translation file `%s' named on the first "
                   "line: openin_any forbids it\n", name.c_str());
      name.clear();
    }
    if (!name.empty()) translate_filename = strdup(name.c_str());
  }
}

}  // namespace xryl
