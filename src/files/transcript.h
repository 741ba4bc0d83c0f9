// The transcript (log file) and starting to read a source file: the job name, the header
// line, the first-line record, and the input primitive. Relies on file names, the input
// stack and the host services.
#pragma once
#include <cstdio>
#include "files/filenames.h"
#include "memory/word.h"

namespace xryl {

extern bool logopened;         // the transcript is open (until the end of the run)
extern str_number rylzologname;  // the transcript's full name, for the closing summary

inline bool jobnamefixed() { return jobname != 0; }
inline str_number logname() { return rylzologname; }

// Opens the transcript named after the job (the default job name if none is fixed yet),
// asking for another name until one can be written, and writes its header lines.
void openlogfile();

// The input primitive: scans a file name, opens the file (prompting while it cannot be
// found), fixes the job name and opens the transcript if needed, shows "(" and the name on
// the terminal, and reads the file's first line.
void startinput();

}  // namespace xryl
