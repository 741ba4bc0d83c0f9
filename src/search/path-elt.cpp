// Seekwell: element and component iteration over paths and names.
#include "search/path-elt.h"
#include <cstring>

namespace xryl {

bool skw_next_element(const char*& p, bool& done, std::string& out) {
  if (done) return false;
  out.clear();
  int depth = 0;
  for (; *p; p++) {
    if (*p == '{') depth++;
    else if (*p == '}' && depth > 0) depth--;
    else if (*p == ';' && depth == 0) break;
    out += *p;
  }
  if (*p) p++;   // past the ";": another element follows, possibly empty
  else done = true;
  return true;
}

// The state of one public walk: the text left and whether the last element was given.
struct element_walk {
  std::string text, current;
  const char* p = nullptr;
  bool done = true;
};

static element_walk path_walk, name_walk;

const char* skw_path_element(const char* path) {
  if (path) {
    path_walk.text = path;
    path_walk.p = path_walk.text.c_str();
    path_walk.done = false;
  }
  if (!path_walk.p || !skw_next_element(path_walk.p, path_walk.done, path_walk.current))
    return nullptr;
  return path_walk.current.c_str();
}

const char* skw_filename_component(const char* name) {
  if (name) {
    name_walk.text = name;
    name_walk.p = name_walk.text.c_str();
    name_walk.done = false;
  }
  if (!name_walk.p || name_walk.done) return nullptr;
  name_walk.current.clear();
  const char*& p = name_walk.p;
  for (; *p && *p != '/' && *p != '\\'; p++) name_walk.current += *p;
  if (*p) p++;
  else name_walk.done = true;
  return name_walk.current.c_str();
}

}  // namespace xryl
