// Seekwell: reading the configuration files (continuation lines, comments, qualified
// keys) into a table of 751 buckets. Relies on pathsearch.h to find the files and on
// db.h, whose databases are loaded as soon as the configuration is complete.
#include "search/cnf.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "search/db.h"
#include "search/hash.h"
#include "search/pathsearch.h"
#include "search/ryl-file.h"
#include "search/xfopen.h"

namespace xryl {

static skw_hash_table cnf_table;
static bool cnf_filling = false;  // true while the files are read: lookups answer null

static bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

static void trim_right(std::string& s) {
  while (!s.empty() && space(s.back())) s.pop_back();
}

// Reads one line without its line end into s; false at the end of the file.
static bool read_line(std::FILE* f, std::string& s) {
  s.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') return true;
    s += char(c);
  }
  return any;
}

// Parses one whole (joined) line and inserts its pair; warns about a line with no name.
static void parse_line(const char* file, unsigned lineno, const std::string& line) {
  std::size_t i = 0, n = line.size();
  while (i < n && space(line[i])) i++;
  if (i == n || line[i] == '%' || line[i] == '#') return;
  std::size_t s = i;
  while (i < n && !space(line[i]) && line[i] != '=' && line[i] != '.') i++;
  std::string key = line.substr(s, i - s);
  while (i < n && space(line[i])) i++;
  if (i < n && line[i] == '.') {
    i++;
    while (i < n && space(line[i])) i++;
    std::size_t q = i;
    while (i < n && !space(line[i]) && line[i] != '=') i++;
    if (i == q) {
      skw_warning("%s:%u: No program name after the period, line ignored", file, lineno);
      return;
    }
    key += "." + line.substr(q, i - q);
  }
  if (key.empty()) {
    skw_warning("%s:%u: No variable name on the line, line ignored", file, lineno);
    return;
  }
  while (i < n && space(line[i])) i++;
  if (i < n && line[i] == '=') i++;
  while (i < n && space(line[i])) i++;
  std::string value = line.substr(i);
  trim_right(value);
  skw_hash_insert(cnf_table, key.c_str(), value.c_str());
}

void skw_cnf_read_file(const char* name) {
  if (!cnf_table.size) skw_hash_create(cnf_table, skw_cnf_hash_size);
  std::FILE* f = skw_fopen_trace(name, "r");
  if (!f) return;
  std::string line, next;
  unsigned lineno = 0;
  while (read_line(f, line)) {
    lineno++;
    unsigned first = lineno;
    trim_right(line);
    while (!line.empty() && line.back() == '\\') {
      line.pop_back();
      if (!read_line(f, next)) {
        skw_warning("%s: Last line ends with \\", name);
        break;
      }
      lineno++;
      trim_right(next);
      line += next;
    }
    parse_line(name, first, line);
  }
  skw_fclose_trace(f);
}

// Reads every configuration file along the configuration kind's path, in path order,
// then the directory databases.
static void read_all() {
  cnf_filling = true;
  skw_hash_create(cnf_table, skw_cnf_hash_size);
  const char* path = skw_init_format(skw_cnf_format);
  char** files = skw_all_path_search(path, "rylzo.cnf");
  for (char** f = files; f && *f; f++) {
    skw_cnf_read_file(*f);
    std::free(*f);
  }
  std::free(files);
  cnf_filling = false;
  skw_db_init();
}

void skw_cnf_ensure_read() {
  if (!cnf_filling && !cnf_table.size) read_all();
}

const char* skw_cnf_get(const char* key) {
  if (cnf_filling) return nullptr;
  if (!cnf_table.size) read_all();
  skw_hash_entry* e = skw_hash_first(cnf_table, key);
  return e ? e->value : nullptr;
}

void skw_cnf_forget() {
  skw_hash_destroy(cnf_table);
  cnf_filling = false;
}

}  // namespace xryl
