// Seekwell: the directory database built from the "ls-R" listings along the database
// kind's path, and the aliases files beside them. Relies on hash.h, pathsearch.h,
// readable.h and ryl-file.h.
#pragma once
#include <string>
#include <vector>

namespace xryl {

// Loads every listing and aliases file (once; the configuration reader calls it).
void skw_db_init();

// Searches the database for name within element. Returns false when there is no
// database or it does not cover the element (the disk must be searched); otherwise
// true, with the readable matches (possibly none) appended to hits; only the first
// unless all.
bool skw_db_search(const char* name, const char* element, bool all,
                   std::vector<std::string>& hits);

// Adds a newly made file to the database: its last component is the key, its
// directory (with the trailing "/") the value. Nothing happens without a database.
void skw_db_insert(const char* full_name);

// Whether the file name lies where element says (a "//" in element matches any depth).
bool skw_db_match(const char* filename, const char* element);

// Forgets both databases.
void skw_db_forget();

}  // namespace xryl
