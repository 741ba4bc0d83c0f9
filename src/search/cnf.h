// Seekwell: the configuration table filled from every "rylzo.cnf" along the
// configuration kind's path. Relies on hash.h, pathsearch.h, ryl-file.h and db.h.
#pragma once

namespace xryl {

// The raw value of a configuration key (name or name.program, letter case ignored),
// or null. Reads the configuration files on first use; while they are being read every
// lookup answers null. The first definition of a key wins.
const char* skw_cnf_get(const char* key);

// Reads the configuration files (and then the databases) unless that has been done or
// is under way. Building any kind's path starts here, so that no path is half built
// when the configuration reading asks for the same kind.
void skw_cnf_ensure_read();

// Reads one configuration file into the table (used by the first lookup; tests too).
void skw_cnf_read_file(const char* name);

// Forgets the configuration: the next lookup reads the files again.
void skw_cnf_forget();

}  // namespace xryl
