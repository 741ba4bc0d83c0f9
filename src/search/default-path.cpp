// Seekwell: inserting the default path at an empty element. Relies on xfopen.h.
#include "search/default-path.h"
#include <cstring>
#include <string>
#include "search/xfopen.h"

namespace xryl {

char* skw_expand_default(const char* path, const char* fallback) {
  std::string p = path, f = fallback ? fallback : "";
  if (!p.empty() && p[0] == ';') return xstrdup(p == ";" ? f : f + p);
  if (!p.empty() && p.back() == ';') return xstrdup(p + f);
  std::size_t k = p.find(";;");
  if (k != std::string::npos) return xstrdup(p.substr(0, k) + ";" + f + ";" + p.substr(k + 2));
  return xstrdup(p);
}

}  // namespace xryl
