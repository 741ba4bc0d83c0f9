// Seekwell: walking the elements of a path and the components of a file name.
#pragma once
#include <string>

namespace xryl {

// Moves past the next ";"-separated element of the text at p (a ";" inside braces does
// not count) and stores it in out; false when p is at the end of the text. The empty
// text has one empty element. Reentrant: the caller keeps p.
bool skw_next_element(const char*& p, bool& done, std::string& out);

// With a path, starts a walk over its elements and returns the first; with null,
// returns the next one; null after the last. The text is owned by the walker and lasts
// until the next call.
const char* skw_path_element(const char* path);

// The same walk over the directory components of a name, split at "/" or "\".
const char* skw_filename_component(const char* name);

}  // namespace xryl
