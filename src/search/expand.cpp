// Seekwell: brace expansion of paths into their alternatives (cross products of groups).
// Relies on variable.h, tilde.h, path-elt.h and ryl-file.h (skw_absolute_p).
#include "search/expand.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "search/path-elt.h"
#include "search/ryl-file.h"
#include "search/tilde.h"
#include "search/variable.h"
#include "search/xfopen.h"

namespace xryl {

// Re-expansion of an alternative whose variables or tildes gave new text stops at this
// depth: values that keep producing braces would otherwise expand without end.
constexpr int brace_depth_limit = 10;

char* skw_expand(const char* text) {
  char* v = skw_var_expand(text);
  char* t = skw_tilde_expand(v);
  std::free(v);
  return t;
}

using alternatives = std::vector<std::string>;

// Splits the text at p into its alternatives, up to the end or (inside a group) the
// closing "}", which is left at p. whole is the text for the warning.
static alternatives split(const char*& p, bool in_group, const char* whole) {
  alternatives result, current{""};
  for (;;) {
    char c = *p;
    if (c == '\0' || (in_group && c == '}')) break;
    if (c == ',' || c == ';') {
      result.insert(result.end(), current.begin(), current.end());
      current = {""};
      p++;
    } else if (c == '{') {
      p++;
      alternatives group = split(p, true, whole);
      if (*p == '}') p++;
      else skw_warning("%s: Unmatched {", whole);
      alternatives crossed;
      for (auto& a : current)
        for (auto& b : group) crossed.push_back(a + b);
      current = std::move(crossed);
    } else if (c == '$' && p[1] == '{') {
      // A braced variable reference is copied whole, not taken as a group.
      const char* close = std::strchr(p, '}');
      std::size_t n = close ? close - p + 1 : std::strlen(p);
      for (auto& a : current) a.append(p, n);
      p += n;
    } else {
      for (auto& a : current) a += c;
      p++;
    }
  }
  result.insert(result.end(), current.begin(), current.end());
  return result;
}

// Appends the expansion of one already variable-expanded path to out.
static void expand_path(const std::string& path, int depth, std::vector<std::string>& out) {
  const char* p = path.c_str();
  bool done = false;
  std::string elt;
  while (skw_next_element(p, done, elt)) {
    const char* q = elt.c_str();
    for (auto& alt : split(q, false, elt.c_str())) {
      char* e = skw_expand(alt.c_str());
      if (alt != e) {
        if (depth >= brace_depth_limit) {
          skw_warning("seekwell: expansion of `%s' is nested more than %d deep, left as it is",
                      alt.c_str(), brace_depth_limit);
          out.push_back(e);
        } else {
          expand_path(e, depth + 1, out);
        }
      } else {
        out.push_back(alt);
      }
      std::free(e);
    }
  }
}

// An element rewritten against the SKW_DOT directory dot.
static std::string dot_relative(const std::string& elt, const char* dot) {
  if (skw_absolute_p(elt.c_str(), false) || elt.compare(0, 2, "!!") == 0) return elt;
  if (elt == ".") return dot;
  if (elt.size() >= 2 && elt[0] == '.' && (elt[1] == '/' || elt[1] == '\\'))
    return dot + elt.substr(1);
  return std::string(dot) + "/" + elt;
}

char* skw_brace_expand(const char* path) {
  char* v = skw_var_expand(path);
  std::vector<std::string> elts;
  expand_path(v, 0, elts);
  std::free(v);
  const char* dot = std::getenv("SKW_DOT");
  std::string joined;
  for (std::size_t i = 0; i < elts.size(); i++) {
    if (i) joined += ';';
    joined += dot ? dot_relative(elts[i], dot) : elts[i];
  }
  return xstrdup(joined);
}

}  // namespace xryl
