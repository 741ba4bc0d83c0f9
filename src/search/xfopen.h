// Seekwell: the library's fatal-on-failure operations (memory, opening and closing files)
// and its fixed-text messages on standard error. Relies on the C library only.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace xryl {

// The debug bits of skw_debug: each turns on one class of "kdebug:" lines.
constexpr unsigned skw_debug_stat = 1;     // directory-link lookups
constexpr unsigned skw_debug_hash = 2;     // hash lookups and database statistics
constexpr unsigned skw_debug_fopen = 4;    // file opens and closes
constexpr unsigned skw_debug_paths = 8;    // search-path construction
constexpr unsigned skw_debug_expand = 16;  // subdirectory expansion
constexpr unsigned skw_debug_search = 32;  // searches and database matches
constexpr unsigned skw_debug_vars = 64;    // variable values

extern unsigned skw_debug;  // the debug bits in force; 0 unless asked for

// Returns true when debug bit b is on.
inline bool skw_debugging(unsigned b) { return (skw_debug & b) != 0; }

// Writes "kdebug:" and the formatted text to standard error (no line end is added).
void skw_debug_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes "warning: ", the formatted text, "." and a line end to standard error.
void skw_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes "<program>: fatal: ", the formatted text and ".\n" to standard error; exits 1.
[[noreturn]] void skw_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes "<label>: <host error text>" for the current errno, like the C library's perror.
void skw_perror(const char* label);

// Allocation that never returns null: exhaustion is fatal.
void* xmalloc(std::size_t n);
void* xrealloc(void* p, std::size_t n);
char* xstrdup(const char* s);
char* xstrdup(const std::string& s);

// Opens name in mode, or writes "<program>: <name>: <error>" and exits 1.
std::FILE* xfopen(const char* name, const char* mode);

// Closes f, or writes "<program>: <label>: <error>" and exits 1.
void xfclose(std::FILE* f, const char* label);

// Like xfopen but returns null after writing the same message, so a caller that has
// files of its own to close can end through its own closing path.
std::FILE* skw_xfopen_report(const char* name, const char* mode);

// Plain open and close; with debug bit 4 each call is traced on standard error.
std::FILE* skw_fopen_trace(const char* name, const char* mode);
int skw_fclose_trace(std::FILE* f);

}  // namespace xryl
