// Seekwell: putting a fallback path in place of an empty path element.
#pragma once

namespace xryl {

// path with fallback inserted at a leading ";", else a trailing ";", else the first ";;";
// a path with none of them is returned unchanged (malloc'd).
char* skw_expand_default(const char* path, const char* fallback);

}  // namespace xryl
