// Seekwell: element expansion. A "//" lists a directory and every directory below it
// (names starting with "." skipped); text after the "//" must follow at any depth.
// Relies on dir.h for reading and testing directories.
#include "search/elt-dirs.h"
#include <strings.h>
#include <sys/stat.h>
#include <cstdio>
#include <list>
#include "search/dir.h"
#include "search/xfopen.h"

namespace xryl {

struct cached_element {
  std::string element;
  skw_dir_list dirs;
};

// std::list keeps every cached list at a fixed address, so callers may hold references.
static std::list<cached_element> element_cache;

static bool is_sep(char c) { return c == '/' || c == '\\'; }

// A directory on the current descent, by device and inode.
struct dir_id {
  dev_t dev;
  ino_t ino;
};

// Appends dir + "/" to out when dir is a directory.
static void add_if_dir(const std::string& dir, skw_dir_list& out) {
  if (dir.empty() || dir_links(dir.c_str()) < 0) return;
  char last = dir.back();
  out.push_back(is_sep(last) || last == ':' ? dir : dir + "/");
}

static void expand(const std::string& text, skw_dir_list& out, std::vector<dir_id>& descent);

// Lists base (ending in a separator) and the directories below it with remainder
// joined to each. A directory already on the descent is a link back to an ancestor
// and is not entered again.
static void expand_below(const std::string& base, const std::string& remainder,
                         skw_dir_list& out, std::vector<dir_id>& descent) {
  struct stat st;
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  for (auto& d : descent)
    if (d.dev == st.st_dev && d.ino == st.st_ino) return;
  std::vector<skw_dir_entry> entries;
  if (!skw_read_dir(base.c_str(), entries)) return;
  descent.push_back({st.st_dev, st.st_ino});
  if (remainder.empty()) out.push_back(base);
  else expand(base + remainder, out, descent);
  for (auto& e : entries) {
    if (e.name[0] == '.') continue;
    std::string sub = base + e.name;
    bool is_dir = e.kind == 1 || (e.kind < 0 && dir_links(sub.c_str()) >= 0);
    if (is_dir) expand_below(sub + "/", remainder, out, descent);
  }
  descent.pop_back();
}

// Appends the directories of text: one directory, or a "//" expansion.
static void expand(const std::string& text, skw_dir_list& out, std::vector<dir_id>& descent) {
  std::size_t start = 0;
  while (start < text.size() && is_sep(text[start])) start++;
  std::size_t k = start;
  while (k + 1 < text.size() && !(is_sep(text[k]) && is_sep(text[k + 1]))) k++;
  if (k + 1 >= text.size()) {
    add_if_dir(text, out);
    return;
  }
  std::size_t r = k;
  while (r < text.size() && is_sep(text[r])) r++;
  expand_below(text.substr(0, k + 1), text.substr(r), out, descent);
}

skw_dir_list& skw_element_dirs(const char* element) {
  for (auto& c : element_cache)
    if (strcasecmp(c.element.c_str(), element) == 0) return c.dirs;
  element_cache.push_back({element, {}});
  skw_dir_list& dirs = element_cache.back().dirs;
  if (*element) {
    std::vector<dir_id> descent;
    expand(element, dirs, descent);
  }
  if (skw_debugging(skw_debug_expand)) {
    skw_debug_printf("path element %s =>", element);
    for (auto& d : dirs) std::fprintf(stderr, " %s", d.c_str());
    std::fputc('\n', stderr);
  }
  return dirs;
}

void skw_dir_to_front(skw_dir_list& list, std::size_t i) {
  if (i > 0 && i < list.size()) {
    std::string d = std::move(list[i]);
    list.erase(list.begin() + long(i));
    list.insert(list.begin(), std::move(d));
  }
}

void skw_element_dirs_forget() { element_cache.clear(); }

}  // namespace xryl
