// The run from start to end: the run settings taken from the command line, the choice of
// variant and format, the start-up sequence, and the final clean-up and termination.
// Relies on the printer (strings/print.h) and the errors' history (strings/error.h).
#pragma once
#include "memory/word.h"

namespace xryl {

// Run settings, set by maininit before the engine state exists.
extern int argc;                 // command-line words; 0 once they became the first line
extern char** argv;              // the command line
extern int firstnonoption;       // index in argv of the first word that is no option
extern int interactionoption;    // 0 .. 3 from -interaction; 4 when not given
extern bool openatendiserror;    // a group or conditional open at the end makes the run fail
extern int filelineoption;       // 1 from -file-line-error, 0 from -no-file-line-error; -1 not given
extern bool iniversion;          // the initialising variant runs
extern bool subrylp;             // the character-substitution extension was asked for
extern bool shellenabledp;       // the shell-escape write stream is enabled
extern bool shellrestrictedp;    // and runs only the commands of shell_escape_commands
extern bool debugformatfile;     // trace format loading
extern char* outputcomment;      // page-file comment, at most 255 bytes; nullptr if none
extern char* translate_filename;          // the translation file in use, or nullptr
extern char* default_translate_filename;  // from -default-translate-file, or nullptr
extern char* program_name_option; // value of -progname, or nullptr
extern char* format_name_choice;  // the format name, or nullptr while not chosen
extern bool dumpoption;          // -xfmt was given
extern bool dumpline;            // the %& first line named an existing format
extern char* RYLformatdefault;   // " NAME.xfmt": the name from index 1, a blank at 0
extern int formatdefaultlength;  // length of the name without the leading blank
extern int Xrylmode;            // 1 in extended mode (chosen once, at the first line or by the format)
extern int readyalready;         // 314159 once the one-time initialisation is done
extern str_number formatident;   // shown after the banner; 0 in the production variant
extern bool subrylenabledp;      // the engine's character-substitution switch

constexpr int ready_magic = 314159;
constexpr int max_output_comment = 255;

void maininit(int argc, char** argv);  // options, program name, variant, format name
void scan_command_options(int argc, char** argv);  // exits through usage on a bad option
void scan_first_line();                // looks at a %& line of the main input file
void readauthorsettings();             // the front end's switches from the configuration
[[noreturn]] void usage(int status, const char* text);
[[noreturn]] void printversionandexit();
void resetrunsettings();               // every run setting back to its unset state

[[noreturn]] void mainbody();          // the start-up sequence, the run and the end
void initialize();                     // the starting values of every variant
bool openfmtfile();                    // the format named on the first line, or the default
void finalcleanup(int c);              // after the chief loop stopped; c = 1 to dump
void closefilesandterminate();         // closes every file, prints the summaries
void printstatistics();                // the nine memory-usage lines of the transcript
int exitstatus();                      // 1 after errors or a fatal stop, else 0
[[noreturn]] void finalend();          // flushes, forgets the initialisation, exits

// The program's own texts shown by -help and -version.
extern const char* const usage_text;
extern const char* const build_ident;  // shown after the version in the banner

}  // namespace xryl
