// Seekwell: making a missing file on demand through the kind's generation program, and
// the missing-font log of the attempts that failed. Relies on ryl-file.h for the kind's
// generation settings and db.h for recording what was made.
#pragma once

namespace xryl {

// True while the interaction mode is batch mode: no "Running" line, the program's error
// output is thrown away, and no missing-font log is started.
extern bool skw_make_ryl_discard_errors;

// The full name of a newly generated readable file of the kind (malloc'd), or null. The
// program gets the requested name as one argument that no shell sees.
char* skw_make_ryl(int kind, const char* name);

// The text shown for running program with args on name: the name quoted for the shell,
// backquotes and "$(" defused. This is the line the missing-font log records.
char* skw_make_ryl_command(const char* program, const char* args, const char* name);

// Why the last generation failed: the last line its program wrote on its error output,
// without the program's name before it; "" when it said nothing, succeeded, or the reason
// was cleared since. Kept also while errors are discarded, so the transcript can say it.
const char* skw_make_ryl_reason();
void skw_make_ryl_reason_clear();

// Closes the missing-font log and forgets it (a test or a tool starting over).
void skw_make_ryl_forget();

}  // namespace xryl
