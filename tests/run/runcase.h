// End-to-end cases: run a built program in a fresh temporary directory with a given
// command line, environment and standard input, and collect what it did.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace runcase {

struct Result {
  int status = -1;       // exit status, or 128 + signal
  std::string out;       // standard output
  std::string err;       // standard error
  std::string dir;       // the directory it ran in (kept until the next fresh_dir)
};

// A new empty directory under the system's temporary folder.
std::string fresh_dir();

// The path of a built program: bin("xryl").
std::string bin(const std::string& name);

// Runs program with args in dir. env entries replace or add variables (an empty value
// removes the variable); stdin_text is fed on standard input (closed afterwards).
Result run(const std::string& program, const std::vector<std::string>& args,
           const std::string& dir, const std::map<std::string, std::string>& env = {},
           const std::string& stdin_text = "");

// Whole-file helpers.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// True when part occurs anywhere in text.
bool has(const std::string& text, const std::string& part);

// How many times part occurs in text, overlapping occurrences included.
int occurrences(const std::string& text, const std::string& part);

// Whether some entry of dir has part in its name (a temporary left behind, say).
bool dir_has_name_containing(const std::string& dir, const std::string& part);

// The transcript a run of job wrote in dir ("" when there is none).
std::string transcript(const std::string& dir, const std::string& job = "doc");

// The whole line of text holding the first occurrence of part, without its newline; ""
// when part does not occur.
std::string line_containing(const std::string& text, const std::string& part);

// An environment that keeps a run away from the caller's configuration and caches: our
// programs first on PATH (then /usr/bin and /bin), HOME and the metric-file cache inside
// dir, and the font-path, configuration and output variables cleared. The entries of
// extra are laid on top, replacing any of these (an empty value clears the variable).
std::map<std::string, std::string> isolated_env(const std::string& dir,
                                                const std::map<std::string, std::string>& extra = {});

}  // namespace runcase
