// Seekwell: loading the ls-R listings (headers, hidden directories, relative headers)
// and the aliases, and answering searches with one hash probe per name.
// Relies on pathsearch.h to find the listings and readable.h to check the answers.
#include "search/db.h"
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "search/hash.h"
#include "search/pathsearch.h"
#include "search/readable.h"
#include "search/ryl-file.h"
#include "search/xfopen.h"

namespace xryl {

static skw_hash_table db_table;     // bare file name -> directories ending in "/"
static skw_hash_table alias_table;  // alias -> existing file name
static std::vector<std::string> db_dirs;  // top directories of listings with entries
static bool db_loaded = false;

static bool is_sep(char c) { return c == '/' || c == '\\'; }

// Reads one line without its line end (and without a carriage return before it).
static bool read_line(std::FILE* f, std::string& s) {
  s.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    s += char(c);
  }
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return any;
}

// True when a directory header names a hidden directory (a component starting with
// "." other than "." and "..").
static bool hidden_header(const std::string& h) {
  std::size_t i = 0;
  while (i < h.size()) {
    std::size_t j = i;
    while (j < h.size() && !is_sep(h[j])) j++;
    std::string c = h.substr(i, j - i);
    if (!c.empty() && c[0] == '.' && c != "." && c != "..") return true;
    i = j + 1;
  }
  return false;
}

// Loads one listing into the database.
static void read_listing(const char* listing) {
  std::FILE* f = skw_fopen_trace(listing, "r");
  if (!f) return;
  std::string top = listing;
  top.resize(top.size() - std::strlen("ls-R"));
  unsigned entries = 0;
  int dirs = 0, hidden = 0;
  std::string line, current;
  bool have_dir = false;
  while (read_line(f, line)) {
    std::size_t n = line.size();
    bool header = n > 1 && line[n - 1] == ':' &&
                  (is_sep(line[0]) || line == ".:" || (line[0] == '.' && is_sep(line[1])));
    if (header) {
      std::string h = line.substr(0, n - 1);
      if (hidden_header(h)) {
        have_dir = false;
        hidden++;
        continue;
      }
      while (h.size() > 1 && is_sep(h.back())) h.pop_back();
      if (h[0] == '.') {
        // "./sub" is relative to the listing's own directory; "." is that directory.
        std::string rel = h.size() > 2 ? h.substr(2) : "";
        current = top + rel + (rel.empty() ? "" : "/");
      } else {
        current = is_sep(h.back()) ? h : h + "/";
      }
      have_dir = true;
      dirs++;
    } else if (have_dir && !line.empty() && line != "." && line != "..") {
      skw_hash_insert(db_table, line.c_str(), current.c_str());
      entries++;
    }
  }
  skw_fclose_trace(f);
  if (!entries) {
    skw_warning("seekwell: No usable entries in %s", listing);
    skw_warning("seekwell: See the manual for how to generate ls-R");
  } else {
    db_dirs.push_back(top);
  }
  if (skw_debugging(skw_debug_hash))
    skw_debug_printf("%s: %u entries in %d directories (%d hidden).\n", listing, entries, dirs,
                     hidden);
}

// Loads one aliases file: lines "existing-name alias".
static void read_aliases(const char* file) {
  std::FILE* f = skw_fopen_trace(file, "r");
  if (!f) return;
  std::string line;
  unsigned count = 0;
  while (read_line(f, line)) {
    if (line.empty() || line[0] == '%' || line[0] == '#') continue;
    const char* p = line.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    const char* a = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    std::string real(a, p - a);
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    a = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    std::string alias(a, p - a);
    if (real.empty() || alias.empty()) continue;
    if (!alias_table.size) skw_hash_create(alias_table, skw_alias_hash_size);
    skw_hash_insert(alias_table, alias.c_str(), real.c_str());
    count++;
  }
  skw_fclose_trace(f);
  if (skw_debugging(skw_debug_hash)) skw_debug_printf("%s: %u aliases.\n", file, count);
}

// Runs each file found by name along path through read.
static void each_file(const char* path, const char* name, void (*read)(const char*)) {
  char** files = skw_all_path_search(path, name);
  for (char** f = files; f && *f; f++) {
    read(*f);
    std::free(*f);
  }
  std::free(files);
}

void skw_db_init() {
  if (db_loaded) return;
  db_loaded = true;
  const char* path = skw_init_format(skw_db_format);
  skw_hash_create(db_table, skw_db_hash_size);
  each_file(path, "ls-R", read_listing);
  if (db_dirs.empty()) {
    skw_hash_destroy(db_table);  // no usable listing: there is no database
  } else if (skw_debugging(skw_debug_hash)) {
    skw_debug_printf("ls-R hash table:\n");
    skw_hash_print(db_table);
  }
  each_file(path, "aliases", read_aliases);
  if (alias_table.size && skw_debugging(skw_debug_hash)) {
    skw_debug_printf("alias hash table:\n");
    skw_hash_print(alias_table);
  }
}

bool skw_db_match(const char* filename, const char* elt) {
  bool matched = false;
  for (; *filename && *elt; filename++, elt++) {
    if (std::tolower(static_cast<unsigned char>(*filename)) ==
        std::tolower(static_cast<unsigned char>(*elt))) {
      matched = true;
      continue;
    }
    if (matched && is_sep(*elt) && is_sep(elt[-1])) {
      while (is_sep(*elt)) elt++;
      if (!*elt) return true;
      for (; *filename; filename++)
        if (is_sep(filename[-1]) && skw_db_match(filename, elt)) return true;
      return false;
    }
    return false;
  }
  if (*elt) {
    // The file name ran out first; only an element ending in "//" right here matches.
    return false;
  }
  if (is_sep(*filename)) filename++;
  return std::strpbrk(filename, "/\\") == nullptr;
}

// True when some top directory is a prefix of element (letter case ignored); a top
// directory also covers the element that is that directory without its final "/".
static bool covered(const std::string& element) {
  for (auto& top : db_dirs) {
    std::size_t n = top.size();
    if (strncasecmp(element.c_str(), top.c_str(), n) == 0) return true;
    if (n > 0 && element.size() == n - 1 && strncasecmp(element.c_str(), top.c_str(), n - 1) == 0)
      return true;
  }
  return false;
}

bool skw_db_search(const char* name, const char* element, bool all,
                   std::vector<std::string>& hits) {
  if (!db_table.size) return false;
  std::string elt = element, key = name;
  const char* slash = std::strrchr(name, '/');
  if (slash && slash != name) {
    if (!elt.empty() && !is_sep(elt.back())) elt += '/';
    elt.append(name, slash - name);
    key = slash + 1;
  }
  if (!covered(elt)) return false;

  std::vector<std::string> names{key};
  const char** aliases = skw_hash_lookup(alias_table, key.c_str());
  for (const char** a = aliases; a && *a; a++) names.push_back(*a);
  std::free(aliases);

  for (auto& n : names) {
    const char** dirs = skw_hash_lookup(db_table, n.c_str());
    for (const char** d = dirs; d && *d; d++) {
      std::string full = std::string(*d) + n;
      bool m = skw_db_match(full.c_str(), elt.c_str());
      if (skw_debugging(skw_debug_search))
        skw_debug_printf("db:match(%s,%s) = %d\n", full.c_str(), elt.c_str(), int(m));
      if (!m) continue;
      char* r = skw_readable_file(full.c_str());
      for (std::size_t k = 1; !r && k < names.size(); k++) {
        std::string other = std::string(*d) + names[k];
        if (other != full) r = skw_readable_file(other.c_str());
      }
      if (r) {
        hits.push_back(r);
        std::free(r);
        if (!all) break;
      }
    }
    std::free(dirs);
    if (!all && !hits.empty()) break;
  }
  return true;
}

void skw_db_insert(const char* full_name) {
  if (!db_table.size) return;
  const char* slash = std::strrchr(full_name, '/');
  if (!slash) return;
  std::string dir(full_name, slash - full_name + 1);
  skw_hash_insert(db_table, slash + 1, dir.c_str());
}

void skw_db_forget() {
  skw_hash_destroy(db_table);
  skw_hash_destroy(alias_table);
  db_dirs.clear();
  db_loaded = false;
}

}  // namespace xryl
