// Seekwell: reading the font-name maps and looking aliases up. Each line of a map holds
// a file name and an alias, or "include" and another map; "%" and "@c" start comments.
// Relies on hash.h, pathsearch.h, ryl-file.h and xfopen.h.
#include "search/fontmap.h"
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "search/hash.h"
#include "search/pathsearch.h"
#include "search/ryl-file.h"
#include "search/xfopen.h"

namespace xryl {

namespace {

skw_hash_table map;  // alias -> file name; created on first use
bool map_read = false;

// The file being read at each level of includes, to catch a map that includes itself.
struct reading {
  dev_t dev;
  ino_t ino;
};
std::vector<reading> open_maps;

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The next word of line at p (advanced past it), or "" at the end.
std::string next_word(const char*& p) {
  while (blank(*p)) ++p;
  const char* start = p;
  while (*p && !blank(*p)) ++p;
  return std::string(start, p - start);
}

// Reads one line of f into line without its line end; false at end of file.
bool read_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') line += static_cast<char>(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

void read_map_file(const char* filename);

// The include directive on line number lineno of filename.
void include_map(const char* filename, unsigned lineno, const std::string& arg) {
  if (arg.empty()) {
    skw_warning("%s:%u: Filename argument for include directive missing", filename, lineno);
    return;
  }
  char* found = skw_find_file(arg.c_str(), skw_map_format, false);
  if (!found) {
    skw_warning("%s:%u: Can't find fontname include file `%s'", filename, lineno,
                arg.c_str());
    return;
  }
  struct stat st{};
  bool busy = false;
  if (stat(found, &st) == 0)
    for (const reading& r : open_maps)
      if (r.dev == st.st_dev && r.ino == st.st_ino) busy = true;
  // A map that includes itself, directly or through others, is read only once.
  if (busy)
    skw_warning("%s:%u: Fontname include file `%s' is already being read, skipped", filename,
                lineno, arg.c_str());
  else
    read_map_file(found);
  std::free(found);
}

// Enters every alias of the map file filename (and of the maps it includes).
void read_map_file(const char* filename) {
  struct stat st{};
  stat(filename, &st);
  std::FILE* f = skw_fopen_trace(filename, "r");
  if (!f) return;
  open_maps.push_back({st.st_dev, st.st_ino});
  std::string line;
  unsigned lineno = 0;
  while (read_line(f, line)) {
    ++lineno;
    std::size_t cut = line.rfind('%');
    if (cut == std::string::npos) cut = line.find("@c");
    if (cut != std::string::npos) line.erase(cut);
    const char* p = line.c_str();
    std::string file = next_word(p);
    if (file.empty()) continue;
    std::string alias = next_word(p);
    if (file == "include") {
      include_map(filename, lineno, alias);
    } else if (alias.empty()) {
      skw_warning("%s:%u: Fontname alias missing for filename `%s'", filename, lineno,
                  file.c_str());
    } else {
      skw_hash_insert(map, alias.c_str(), file.c_str());
    }
  }
  open_maps.pop_back();
  skw_fclose_trace(f);
}

// Reads every "rylfonts.map" on the map path, in path order, once.
void ensure_map() {
  if (map_read) return;
  map_read = true;
  skw_hash_create(map, skw_map_hash_size);
  char** files = skw_all_path_search(skw_init_format(skw_map_format), "rylfonts.map");
  for (char** f = files; *f; ++f) {
    read_map_file(*f);
    std::free(*f);
  }
  std::free(files);
}

}  // namespace

char** skw_fontmap_lookup(const char* name) {
  ensure_map();
  const char* suffix = find_suffix(name);
  const char** hits = skw_hash_lookup(map, name);
  if (!hits && suffix) {
    char* bare = remove_suffix(name);
    hits = skw_hash_lookup(map, bare);
    std::free(bare);
  }
  if (!hits) return nullptr;
  std::size_t n = 0;
  while (hits[n]) ++n;
  char** out = static_cast<char**>(xmalloc((n + 1) * sizeof(char*)));
  for (std::size_t k = 0; k < n; ++k) {
    std::string r = hits[k];
    if (suffix && !find_suffix(hits[k])) r = r + "." + suffix;
    out[k] = xstrdup(r);
  }
  out[n] = nullptr;
  std::free(hits);
  return out;
}

void skw_fontmap_forget() {
  skw_hash_destroy(map);
  map_read = false;
  open_maps.clear();
}

}  // namespace xryl
