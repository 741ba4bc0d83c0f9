// Seekwell: the search along a path. The very first search of a run (the one for the
// configuration files) comes before the database exists: it skips the database and the
// search log. Relies on db.h, elt-dirs.h, readable.h, expand.h and variable.h.
#include "search/pathsearch.h"
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include "search/db.h"
#include "search/elt-dirs.h"
#include "search/expand.h"
#include "search/path-elt.h"
#include "search/readable.h"
#include "search/ryl-file.h"
#include "search/variable.h"
#include "search/xfopen.h"

namespace xryl {

static bool first_search = true;
static std::FILE* search_log = nullptr;
static bool search_log_tried = false;

// Appends the matches of name along path to hits (only the first unless all).
static void search(const char* path, const char* raw_name, bool must_exist, bool all,
                   std::vector<std::string>& hits) {
  char* name = skw_expand(raw_name);
  if (skw_debugging(skw_debug_search))
    skw_debug_printf("start search(file=%s, must_exist=%d, find_all=%d, path=%s).\n", name,
                     int(must_exist), int(all), path);
  if (skw_absolute_p(name, true)) {
    if (char* r = skw_readable_file(name)) {
      hits.push_back(r);
      std::free(r);
    }
  } else {
    const char* p = path;
    bool done = false;
    std::string elt;
    while (skw_next_element(p, done, elt)) {
      bool db_only = elt.compare(0, 2, "!!") == 0;
      if (db_only) elt.erase(0, 2);
      std::vector<std::string> found;
      bool answered = !first_search && skw_db_search(name, elt.c_str(), all, found);
      if (!db_only && (!answered || (must_exist && found.empty()))) {
        skw_dir_list& dirs = skw_element_dirs(elt.c_str());
        for (std::size_t i = 0; i < dirs.size(); i++) {
          std::string cand = dirs[i] + name;
          if (char* r = skw_readable_file(cand.c_str())) {
            found.push_back(r);
            std::free(r);
            skw_dir_to_front(dirs, i);
            if (!all) break;
          }
        }
      }
      hits.insert(hits.end(), found.begin(), found.end());
      if (!all && !hits.empty()) break;
    }
  }
  std::free(name);
}

// Logs a finished search: debug line and search-log lines (never after the first).
static void log_search(const char* name, const std::vector<std::string>& hits) {
  if (first_search) {
    first_search = false;
    return;
  }
  if (skw_debugging(skw_debug_search)) {
    skw_debug_printf("search(%s) =>", name);
    for (auto& h : hits) std::fprintf(stderr, " %s", h.c_str());
    std::fputc('\n', stderr);
  }
  if (!search_log_tried) {
    search_log_tried = true;
    if (char* logname = skw_var_value("RYLZOLOG")) {
      if (*logname) {
        search_log = std::fopen(logname, "a");
        if (!search_log) skw_perror(logname);
      }
      std::free(logname);
    }
  }
  if (search_log) {
    for (auto& h : hits)
      if (skw_absolute_p(h.c_str(), false))
        std::fprintf(search_log, "%lu %s\n", static_cast<unsigned long>(std::time(nullptr)),
                     h.c_str());
    std::fflush(search_log);
  }
}

char* skw_path_search(const char* path, const char* name, bool must_exist) {
  std::vector<std::string> hits;
  search(path, name, must_exist, false, hits);
  log_search(name, hits);
  return hits.empty() ? nullptr : xstrdup(hits[0]);
}

char** skw_all_path_search(const char* path, const char* name) {
  std::vector<std::string> hits;
  search(path, name, true, true, hits);
  log_search(name, hits);
  auto** list = static_cast<char**>(xmalloc(sizeof(char*) * (hits.size() + 1)));
  for (std::size_t i = 0; i < hits.size(); i++) list[i] = xstrdup(hits[i]);
  list[hits.size()] = nullptr;
  return list;
}

void skw_pathsearch_forget() {
  first_search = true;
  if (search_log) std::fclose(search_log);
  search_log = nullptr;
  search_log_tried = false;
}

}  // namespace xryl
