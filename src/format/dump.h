// Format files: the snapshot of the pool, memory, equivalents and hash, fonts and
// hyphenation tables that the initialising variant writes at the dump command and every
// later run reads back at start-up instead of building that state again.
// Relies on every table's owner for its layout and on format/fmtio.h for the items.
#pragma once
#include "memory/word.h"

namespace xryl {

extern bool formatloaded;  // a format has been read in this run

// Writes the format of the job (initialising variant, from the final clean-up): the name is
// the job name with ".xfmt"; the file appears only when complete. Prints what it wrote.
// A group still open is a fatal error and writes nothing.
void storefmtfile();

// The dump command's end of the run: drops the current marks, the mark classes and the
// saved discards (none belongs in a format), then stores the format.
void dumpformat();

// Reads the format open in fmtfile, allocating the tables with the sizes it records.
// False after "(Fatal format file error; I'm stymied)"; a bad array item or a short file
// ends the process at once.
bool loadfmtfile();

// Debugging list on standard error of the names at hash locations a .. b.
void printcsnames(int a, int b);

}  // namespace xryl
