// Seekwell: expanding a whole path (variables, tildes, braces, SKW_DOT).
// Relies on variable.h and tilde.h.
#pragma once

namespace xryl {

// text after variable expansion and then tilde expansion (malloc'd).
char* skw_expand(const char* text);

// path with variables, tildes and braces expanded, the elements joined with ";"
// (malloc'd). Relative elements are rewritten against SKW_DOT when it is set.
char* skw_brace_expand(const char* path);

}  // namespace xryl
