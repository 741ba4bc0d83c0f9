// Seekwell: the directories of one path element, with "//" subdirectory expansion and
// a cache that keeps each element's list for the rest of the run. Relies on dir.h.
#pragma once
#include <string>
#include <vector>

namespace xryl {

using skw_dir_list = std::vector<std::string>;  // directory names, each ending in "/"

// The directory list of element (computed once, then cached; letter case of the
// element ignored). The list may be reordered by skw_dir_to_front.
skw_dir_list& skw_element_dirs(const char* element);

// Moves entry i of list to the front (a directory that gave a hit is tried first).
void skw_dir_to_front(skw_dir_list& list, std::size_t i);

// Forgets every cached element.
void skw_element_dirs_forget();

}  // namespace xryl
