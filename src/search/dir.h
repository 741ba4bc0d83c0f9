// Seekwell: directory tests (cached by name) and directory reading. Relies on POSIX
// stat and opendir, and on hash.h for the directory-link cache.
#pragma once
#include <string>
#include <vector>

namespace xryl {

extern unsigned long skw_dir_reads;  // directories opened for reading so far (for tests)

// True when name is a directory.
bool dir_p(const char* name);

// The link count of the directory name, or -1 when it is not one; remembered per name
// in a cache of 457 buckets for the rest of the run.
long dir_links(const char* name);

// One entry of a directory listing.
struct skw_dir_entry {
  std::string name;
  int kind;  // 1 directory, 0 something else, -1 unknown without a status call
};

// Reads the entries of directory dir (without "." and ".."); false when it cannot be
// opened. Each successful call counts in skw_dir_reads.
bool skw_read_dir(const char* dir, std::vector<skw_dir_entry>& out);

// Forgets the directory-link cache.
void skw_dir_forget();

}  // namespace xryl
