// Seekwell: the file kinds, the construction of their search paths from environment,
// configuration and defaults, and finding a file under the suffix rules.
// Relies on variable.h, cnf.h, expand.h, default-path.h, pathsearch.h and ryl-make.h.
#include "search/ryl-file.h"
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "search/cnf.h"
#include "search/db.h"
#include "search/default-path.h"
#include "search/dir.h"
#include "search/elt-dirs.h"
#include "search/expand.h"
#include "search/fontmap.h"
#include "search/pathsearch.h"
#include "search/ryl-make.h"
#include "search/variable.h"
#include "search/xfopen.h"

namespace xryl {

// The fixed part of a row, straight from the table.
struct kind_row {
  int number;
  const char* type;
  const char* vars[4];
  const char* default_path;
  const char* suffix[4];
  const char* alt_suffix[4];
  bool suffix_only;
  const char* program;
  bool font;
  bool binary;
};

#define SKW_KIND_ROW(n, c, type, vars, dflt, suf, alt, only, prog, font, bin) \
  {n, type, vars, dflt, suf, alt, only, prog, font, bin},
static constexpr kind_row rows[skw_kind_count] = {SKW_FILE_KINDS(SKW_KIND_ROW)};
#undef SKW_KIND_ROW

static constexpr bool rows_in_order() {
  for (int i = 0; i < skw_kind_count; i++)
    if (rows[i].number != i) return false;
  return true;
}
static_assert(rows_in_order(), "each row sits at its own number");

// Generation starts on for metric files and off for document input.
static skw_kind_info fresh_kind(int n) {
  const kind_row& r = rows[n];
  skw_kind_info k{};
  k.type = r.type;
  k.default_path = r.default_path;
  for (int i = 0; i < 4; i++) {
    k.suffix[i] = r.suffix[i];
    k.alt_suffix[i] = r.alt_suffix[i];
  }
  k.suffix_search_only = r.suffix_only;
  k.program = r.program;
  k.program_args = "";
  k.program_enabled = n == skw_gly_format;
  k.program_enable_level = skw_src_compile;
  k.font = r.font;
  k.binary = r.binary;
  return k;
}

skw_kind_info skw_kinds[skw_kind_count] = {
#define SKW_KIND_FRESH(n, ...) fresh_kind(n),
    SKW_FILE_KINDS(SKW_KIND_FRESH)
#undef SKW_KIND_FRESH
};

// Whether the generation switch of the kind has been looked up in the configuration.
static bool cnf_switch_read[skw_kind_count];

static void forget_paths(skw_kind_info& k) {
  std::free(k.path);
  std::free(k.raw_path);
  std::free(k.cnf_path);
  k.path = k.raw_path = k.cnf_path = nullptr;
  k.path_source = nullptr;
}

// The variable names of row n, with "+INPUTS" made from the program name.
static std::vector<std::string> kind_vars(int n) {
  std::vector<std::string> out;
  for (const char* const* v = rows[n].vars; *v; v++) {
    if (std::strcmp(*v, "+INPUTS") == 0) {
      std::string p = skw_program_name ? skw_program_name : "";
      for (auto& c : p) c = char(std::toupper(static_cast<unsigned char>(c)));
      out.push_back(p + "INPUTS");
    } else {
      out.push_back(*v);
    }
  }
  return out;
}

// An environment value, or null when unset or empty.
static const char* env_value(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v && *v ? v : nullptr;
}

// Replaces path by insert-default(value, path).
static void put_in_front(char*& path, const char* value) {
  char* p = skw_expand_default(value, path);
  std::free(path);
  path = p;
}

// Writes the "Search path for ..." debug block of kind k.
static void trace_kind(int n, const skw_kind_info& k) {
  auto s = [](const char* v) { return v ? v : "(none)"; };
  skw_debug_printf("Search path for %s files (from %s)\n", k.type, k.path_source);
  skw_debug_printf("  = %s\n", k.path);
  skw_debug_printf("  before expansion = %s\n", k.raw_path);
  skw_debug_printf("  application override path = %s\n", s(k.override_path));
  skw_debug_printf("  application config file path = %s\n", s(k.client_path));
  skw_debug_printf("  rylzo.cnf path = %s\n", s(k.cnf_path));
  skw_debug_printf("  compile-time path = %s\n", s(k.default_path));
  skw_debug_printf("  default suffixes =");
  if (!k.suffix[0]) std::fputs(" (none)", stderr);
  for (const char* const* p = k.suffix; *p; p++) std::fprintf(stderr, " %s", *p);
  std::fputc('\n', stderr);
  skw_debug_printf("  other suffixes =");
  if (!k.alt_suffix[0]) std::fputs(" (none)", stderr);
  for (const char* const* p = k.alt_suffix; *p; p++) std::fprintf(stderr, " %s", *p);
  std::fputc('\n', stderr);
  skw_debug_printf("  search only with suffix = %d\n", int(k.suffix_search_only));
  skw_debug_printf("  numeric format value = %d\n", n);
  skw_debug_printf("  runtime generation program = %s\n", s(k.program));
  skw_debug_printf("  extra program args = %s\n", s(k.program_args));
  skw_debug_printf("  program enabled = %d\n", int(k.program_enabled));
  skw_debug_printf("  program enable level = %d\n", k.program_enable_level);
}

// Reads the kind's generation switch (MKRYLGLY, MKRYLRYL, ...) from the variables once.
static void read_generation_switch(int n) {
  skw_kind_info& k = skw_kinds[n];
  if (cnf_switch_read[n] || !k.program) return;
  cnf_switch_read[n] = true;
  std::string var = k.program;
  for (auto& c : var) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (char* v = skw_var_value(var.c_str())) {
    if (*v) skw_set_program_enabled(n, v[0] == '1', skw_src_cnf);
    std::free(v);
  }
}

const char* skw_init_format(int n) {
  if (n < 0 || n >= skw_kind_count) skw_fatal("skw_init_format: Unknown format %d", n);
  skw_kind_info& k = skw_kinds[n];
  if (k.path) return k.path;
  skw_cnf_ensure_read();
  if (k.path) return k.path;

  const char* env = nullptr;
  std::string env_name;
  for (auto& var : kind_vars(n)) {
    if (!env) {
      if ((env = env_value(var + "_" + (skw_program_name ? skw_program_name : "")))) {
        env_name = var;
      } else if ((env = env_value(var))) {
        env_name = var;
      }
    }
    if (!k.cnf_path && n != skw_cnf_format) {
      const char* prog = skw_program_name ? skw_program_name : "";
      const char* v = skw_cnf_get((var + "." + prog).c_str());
      if (!v || !*v) v = skw_cnf_get(var.c_str());
      if (v && *v) k.cnf_path = xstrdup(v);
    }
    if (env && k.cnf_path) break;
  }

  char* path = xstrdup(k.default_path);
  k.path_source = "compile-time paths";
  if (k.cnf_path) {
    put_in_front(path, k.cnf_path);
    k.path_source = "rylzo.cnf";
  }
  if (k.client_path) {
    put_in_front(path, k.client_path);
    k.path_source = "program config file";
  }
  static std::string env_source[skw_kind_count];
  if (env) {
    put_in_front(path, env);
    env_source[n] = env_name + " environment variable";
    k.path_source = env_source[n].c_str();
  }
  if (k.override_path) {
    put_in_front(path, k.override_path);
    k.path_source = "application override variable";
  }
  k.raw_path = path;
  char* expanded = skw_brace_expand(path);
  if (n == skw_db_format) {
    // The database path names the listings themselves: a "!!" there means nothing.
    std::string out;
    for (const char* p = expanded; *p;) {
      if (p[0] == '!' && p[1] == '!' && (p == expanded || p[-1] == ';')) {
        p += 2;
        continue;
      }
      out += *p++;
    }
    std::free(expanded);
    expanded = xstrdup(out);
  }
  k.path = expanded;
  read_generation_switch(n);
  if (skw_debugging(skw_debug_paths)) trace_kind(n, k);
  return k.path;
}

void skw_set_program_enabled(int n, bool enabled, int level) {
  if (n < 0 || n >= skw_kind_count) return;
  skw_kind_info& k = skw_kinds[n];
  if (level < k.program_enable_level) return;
  k.program_enabled = enabled;
  k.program_enable_level = level;
}

void skw_makeryl_option(const char* word, bool enabled) {
  for (int n = 0; n < skw_kind_count; n++)
    if (skw_kinds[n].program && strcasecmp(word, skw_kinds[n].type) == 0)
      skw_set_program_enabled(n, enabled, skw_src_cmdline);
}

int skw_kind_by_type(const char* type) {
  for (int n = 0; n < skw_kind_count; n++)
    if (strcasecmp(type, skw_kinds[n].type) == 0) return n;
  return -1;
}

void skw_reset_program_name(const char* name) {
  if (skw_program_name && std::strcmp(skw_program_name, name) == 0) return;
  std::free(skw_program_name);
  skw_program_name = xstrdup(name);
  for (int n = 0; n < skw_kind_count; n++)
    if (n != skw_cnf_format && n != skw_db_format) forget_paths(skw_kinds[n]);
}

bool skw_absolute_p(const char* name, bool relative_ok) {
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (sep(name[0]) || (name[0] && name[1] == ':')) return true;
  if (!relative_ok || name[0] != '.') return false;
  return sep(name[1]) || (name[1] == '.' && sep(name[2]));
}

const char* find_suffix(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  for (const char* p = dot + 1; *p; p++)
    if (*p == '/' || *p == '\\') return nullptr;
  return dot + 1;
}

char* remove_suffix(const char* name) {
  const char* s = find_suffix(name);
  return s ? xstrdup(std::string(name, s - 1 - name)) : xstrdup(name);
}

// True when name ends (letter case ignored) in one of the kind's suffixes.
static bool has_suffix(const skw_kind_info& k, const char* name) {
  std::size_t len = std::strlen(name);
  for (const char* const* list : {k.suffix, k.alt_suffix})
    for (const char* const* s = list; *s; s++) {
      std::size_t n = std::strlen(*s);
      if (len >= n && strcasecmp(name + len - n, *s) == 0) return true;
    }
  return false;
}

// The names the font-name map gives for name, in map order.
static std::vector<std::string> map_aliases(const char* name) {
  std::vector<std::string> out;
  char** list = skw_fontmap_lookup(name);
  for (char** p = list; p && *p; p++) {
    out.push_back(*p);
    std::free(*p);
  }
  std::free(list);
  return out;
}

// Searches the kind's path for name, then (font kinds) for each of its aliases. An alias
// that names a file of another kind (a map line may point at the font file a metric file
// is made from) is no answer for this kind: it is skipped, and generation, if it runs,
// gets the requested name and reads the map itself.
static char* search_with_aliases(const skw_kind_info& k, const std::string& name,
                                 bool use_map) {
  if (char* r = skw_path_search(k.path, name.c_str(), false)) return r;
  if (use_map)
    for (auto& a : map_aliases(name.c_str())) {
      if (find_suffix(a.c_str()) && !has_suffix(k, a.c_str())) continue;
      if (char* r = skw_path_search(k.path, a.c_str(), false)) return r;
    }
  return nullptr;
}

char* skw_find_file(const char* name, int n, bool must_exist) {
  skw_init_format(n);
  const skw_kind_info& k = skw_kinds[n];
  bool suffixed = has_suffix(k, name);
  char* r = nullptr;
  if (!suffixed) {
    for (const char* const* s = k.suffix; *s && !r; s++)
      r = search_with_aliases(k, std::string(name) + *s, k.font);
    if (r) return r;
    if (k.suffix_search_only && must_exist) {
      for (const char* const* s = k.suffix; *s && !r; s++)
        r = skw_path_search(k.path, (std::string(name) + *s).c_str(), true);
      if (r) return r;
    }
  }
  if (suffixed || !k.suffix_search_only) {
    r = search_with_aliases(k, name, k.font);
    if (!r && must_exist) r = skw_path_search(k.path, name, true);
  }
  if (!r && must_exist) r = skw_make_ryl(n, name);
  return r;
}

void skw_forget_all() {
  for (int n = 0; n < skw_kind_count; n++) {
    forget_paths(skw_kinds[n]);
    skw_kinds[n] = fresh_kind(n);
    cnf_switch_read[n] = false;
  }
  skw_cnf_forget();
  skw_db_forget();
  skw_dir_forget();
  skw_element_dirs_forget();
  skw_pathsearch_forget();
  skw_variable_forget();
  skw_fontmap_forget();
  skw_make_ryl_forget();
  skw_debug = 0;
}

}  // namespace xryl
