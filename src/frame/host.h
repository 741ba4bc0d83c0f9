// Host services: process exit, configuration values and sizes, the clock and interrupt,
// closing files with their errors reported, and where the program itself lives.
#pragma once
#include <cstdio>
#include <string>

namespace xryl {

extern const char* boundname;  // configuration name of the size being read
extern int bounddefault;       // its default

[[noreturn]] void uexit(int status);  // ends the process with status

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

// Closes f if open and sets it to nullptr. A write or close error is reported on
// standard error with label and the host's error text, and raises history to errors.
void aclose(std::FILE*& f, const char* label = "fclose");

// The folder above the one holding the running program ("" if it cannot be found).
std::string selfautoparent();

}  // namespace xryl
