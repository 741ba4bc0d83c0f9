// The engine's use of the search library: program identity, generation settings, and the
// few searches the start-up sequence makes before the file-name machinery exists.
#pragma once

namespace xryl {

extern int seekwell_debug;  // "-seekwell-debug" bits, ORed into the library's debug bits

// Gives the library the invocation name and the program name ("-progname"), then the
// debug bits.
void search_set_program_name(const char* invocation, const char* progname);
// Renames the program for path searching (a "%&" first line chose another format).
void search_reset_program_name(const char* progname);
// "-mkryl WORD" / "-no-mkryl WORD"; the words "gly-default" and "ryl-default" set the
// built-in defaults at the lowest priority.
void search_set_generation(const char* kind, bool enable);
char* findinputfile(const char* name);   // malloc'd path of a document input file, or nullptr
char* findformatfile(const char* name);  // malloc'd path of a readable format file, or nullptr
char* findpoolfile();                    // malloc'd path of xryl.pool, or nullptr

}  // namespace xryl
