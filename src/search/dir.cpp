// Seekwell: the cached directory test and directory reading (stat, opendir).
// Relies on hash.h and xfopen.h.
#include "search/dir.h"
#include <dirent.h>
#include <sys/stat.h>
#include "search/hash.h"
#include "search/xfopen.h"

namespace xryl {

unsigned long skw_dir_reads = 0;
static skw_hash_table link_cache;

bool dir_p(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

long dir_links(const char* name) {
  if (!link_cache.size) skw_hash_create(link_cache, skw_link_hash_size);
  if (skw_hash_entry* e = skw_hash_first(link_cache, name)) return e->number;
  struct stat st;
  long links = stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? long(st.st_nlink) : -1;
  skw_hash_insert(link_cache, name, "", links);
  if (skw_debugging(skw_debug_stat)) skw_debug_printf("dir_links(%s) => %ld\n", name, links);
  return links;
}

bool skw_read_dir(const char* dir, std::vector<skw_dir_entry>& out) {
  out.clear();
  DIR* d = opendir(dir);
  if (!d) return false;
  skw_dir_reads++;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    int kind = -1;
#ifdef DT_DIR
    // The entry's type saves a status call per plain file; links and unknown types
    // still go through the cached test.
    if (e->d_type == DT_DIR) kind = 1;
    else if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) kind = 0;
#endif
    out.push_back({n, kind});
  }
  closedir(d);
  return true;
}

void skw_dir_forget() { skw_hash_destroy(link_cache); }

}  // namespace xryl
