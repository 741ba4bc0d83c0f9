// Seekwell: searching an expanded path for a file, through the directory database and
// the disk, with the search log. Relies on elt-dirs.h, db.h, readable.h and expand.h.
#pragma once

namespace xryl {

// The first readable match of name along path (malloc'd), or null. Without must_exist
// an element covered by the database is not searched on disk.
char* skw_path_search(const char* path, const char* name, bool must_exist);

// Every readable match of name along path, in path order, as a malloc'd
// null-terminated list of malloc'd names (never null).
char** skw_all_path_search(const char* path, const char* name);

// Forgets the first-search state and closes the search log.
void skw_pathsearch_forget();

}  // namespace xryl
