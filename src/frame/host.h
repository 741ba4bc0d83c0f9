// Host services: opening files through the search library, staged output files, vetting
// file names, process exit and signals, configuration values and sizes, the clock and
// interrupt, checked closing, the editor call and the shell-escape commands. Relies on the
// search library and the errors' history and interaction mode.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace xryl {

extern const char* boundname;  // configuration name of the size being read
extern int bounddefault;       // its default

// The current file name: malloc'd and zero-terminated, namelength bytes. The engine builds
// it; open_input and open_output replace it with the name actually opened.
extern char* nameoffile;
extern int namelength;

// 1 while a document file is opened by the file-input command, 0 while a read stream is.
extern int rylinputtype;

// The first byte of the font metric file opened last (EOF for an empty file).
extern int glytemp;

// Makes nameoffile a copy of the n bytes at s (and namelength n).
void setnameoffile(const char* s, std::size_t n);

[[noreturn]] void uexit(int status);  // ends the process with status

// n zeroed items of size bytes for a table the run allocates once, released with std::free.
// A large block comes from pages the host hands out already zeroed and nothing clears them
// again, so a table costs only the pages a run touches: plain's format fills a few per cent
// of memory, and clearing the rest took a quarter of an empty run. No memory ends the
// process with status 1.
void* zeroedblock(std::size_t n, std::size_t size);
template <class T>
T* zeroedarray(std::size_t n) {
  return static_cast<T*>(zeroedblock(n, sizeof(T)));
}

// A zeroed block of n bytes for tables that the run fills whole as soon as it has them (a
// loaded format's trie), kept to the end of the run. Where the host backs memory with large
// pages on request, each whole 2 MiB of the block lies in one, so that filling it costs a
// fault for each 2 MiB, not for each 4 KiB page (half a millisecond of an empty run), and
// no more memory than the bytes filled. Elsewhere, or without the memory for that, as
// zeroedblock. No memory ends the process with status 1.
void* filledblock(std::size_t n);

// The value of a configuration variable, or nullptr. The environment answers first
// (NAME_progname, then NAME), as the search library's variable lookup does.
const char* hostconfigvalue(const char* name);

// Sets *var from the configuration value name, else to dflt; a negative value, or 0 where
// the default is positive, is refused with a warning on standard error.
void setupboundvariable(int* var, const char* name, int dflt);

// The program name used to qualify configuration variables (set by maininit).
extern const char* hostprogramname;

// Minutes since midnight, day, month and full year of the local clock; also installs
// the keyboard-interrupt handler (which sets interrupt).
void get_date_and_time(int* minutes, int* day, int* month, int* year);

// Makes the interrupt key end a blocking read (on true) or let it go on (false), where the
// engine's own handler is installed; returns whether it is.
bool hostinterruptiblereads(bool on);

// Opens nameoffile for reading in mode. A negative kind opens the name as it stands;
// otherwise the search library finds it for the kind (a missing file may be generated),
// and nameoffile becomes the name found. A found file that cannot be opened is fatal.
// For font metric files the first byte is read into glytemp. False when not found.
bool open_input(std::FILE*& f, int kind, const char* mode);

// The RYLZOOUTPUT directory, where output goes when the current folder takes none, or
// nullptr when unset or empty.
const char* outputdirectory();

// Opens nameoffile for writing in mode; where that fails, the same name inside the
// RYLZOOUTPUT directory, which then becomes nameoffile. False when neither opens.
bool open_output(std::FILE*& f, const char* mode);

// An output file that replaces its final name only when it is complete: it is written under
// a unique temporary name beside the final one and renamed over it at the end, so a failed
// or killed run leaves the previous file whole and two runs of one job never mix their
// output. A final name that exists and is no regular file (a device, a pipe) is written in
// place; a symbolic link to a file is followed, so the file it names is the one replaced.
// Temporaries still open when the process exits (or ends on a hang-up or termination signal)
// are removed.
struct staged_output {
  std::string temp;   // the temporary while it is written; "" when written in place
  std::string final;  // the name the file gets when complete
};

// Opens a staged file for nameoffile in mode ("wb", "w"): beside it, or, where that folder
// takes no file, inside the RYLZOOUTPUT directory, and nameoffile then names the final file
// there. False when neither opens.
bool open_staged_output(std::FILE*& f, staged_output& s, const char* mode);
// Completes it: flushes and closes f and renames the temporary over the final name. 0 when
// all went well; otherwise the error number (or -1), with the temporary removed and the
// previous file left as it was.
int commit_staged_output(std::FILE*& f, staged_output& s);
// Abandons it: closes f and removes the temporary; the previous file stays.
void discard_staged_output(std::FILE*& f, staged_output& s);

// The process's signals as the run needs them: the file-size signal is ignored so that a
// write beyond the size limit fails and the engine's own error path runs; hang-up and
// termination first remove the staged temporaries.
void installhostsignals();

// Whether name is the file f has open (the same file on the host, whatever the name).
bool samefile(const char* name, std::FILE* f);
// Whether two names name one file: the same file on the host where either exists, else
// the same name (a leading "./" aside).
bool samefilename(const char* x, const char* y);

// Flushes and closes f and sets it null: 0 when all went well, else the error number of the
// first failure, or -1 for an earlier write error that left none.
int closefile(std::FILE*& f);
// Closes f if open and sets it to nullptr. A write or close error is reported on
// standard error with label and the host's error text, and raises history to errors.
void aclose(std::FILE*& f, const char* label = "fclose");

// The openness policy: whether a document or read-stream file (openin_any, default "a")
// or a write-stream file (openout_any, default "p") of this name may be opened. An input
// name is vetted both as written and as the search will use it, after its variables and
// "~" are expanded.
bool openinnameok(const char* name);
bool openoutnameok(const char* name);

// The editor command made from tmpl: "%d" becomes line, "%s" the name (its len bytes
// through xchr, quoted for the shell). Returns 0, or 'd' / 's' when that one appears twice.
int buildeditcommand(const char* tmpl, const unsigned char* name, int len, int line,
                     std::string& cmd);

// What became of a shell-escape command.
struct shell_outcome {
  bool enabled;  // the shell-escape stream is on
  bool allowed;  // the policy let it run (a restricted stream refuses unlisted commands)
  bool ran;      // the command interpreter (or the command itself) ran
  int status;    // its exit status; when it did not run, the host's status (or -1)
};

// Runs cmd (already in external bytes) when the shell-escape stream is enabled: through the
// command interpreter, or, on the restricted stream, only when its first word is one of the
// commands named by shell_escape_commands, as that program with the other words as its
// arguments and no interpreter in between. A disabled stream runs nothing.
shell_outcome runsystem(const char* cmd);

// The words of a restricted command: blanks separate them, and a run in double or single
// quotes belongs to its word without the quotes. False when a quote is left open.
bool shellwords(const char* cmd, std::vector<std::string>& words);

// Whether name is one of the comma-separated commands of shell_escape_commands.
bool shellcommandallowed(const std::string& name);

// Closes every open input file before the editor runs (the input stack's).
void closeinputfiles();

// The folder above the one holding the running program ("" if it cannot be found).
std::string selfautoparent();

}  // namespace xryl
