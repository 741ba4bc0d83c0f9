// Seekwell: the program's identity and the values of variables (environment first, then
// the configuration files), with "$" expansion. Relies on cnf.h and xfopen.h.
#pragma once

namespace xryl {

extern char* skw_invocation_name;        // argv[0] as given; null until named
extern char* skw_invocation_short_name;  // its last component
extern char* skw_program_name;           // the name that qualifies variables (name_prog, name.prog)

// Sets the program identity and exports SELFAUTOLOC, SELFAUTODIR and SELFAUTOPARENT
// (the executable's directory, its parent and grandparent). progname may be null (the
// short name without ".exe" is used). Must come before any other operation; also ORs
// SEEKWELL_DEBUG into the debug bits.
void skw_set_program_name(const char* argv0, const char* progname);

// The variable's raw value: name_prog and name from the environment, then the
// configuration keys name.prog and name; the first non-empty one wins. Not expanded.
// Points into storage that stays valid until the environment or configuration changes.
const char* skw_var_raw(const char* name);

// The value of a variable after "$" expansion, malloc'd, or null when it has none.
char* skw_var_value(const char* name);

// text with every "$name" and "${name}" replaced by its expanded value (malloc'd).
// Bad constructs and self-references warn and expand to nothing.
char* skw_var_expand(const char* text);

// Whether the warning class what is silenced by RYL_HUSH ("all", "none" or a ";" list).
bool skw_ryl_hush(const char* what);

// Forgets the program identity (tests start over with it).
void skw_variable_forget();

}  // namespace xryl
