// The character translation tables' set-up and the translation file reader. Relies on the
// file search for host files and on the printer.
#include "frame/charset.h"
#include "search/seekwell.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "frame/lineinput.h"
#include "strings/print.h"

namespace xryl {

char* translate_filename = nullptr;
char* default_translate_filename = nullptr;

// True when the last component of name has a ".".
static bool hassuffix(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  const char* slash = std::strrchr(name, '/');
  return slash == nullptr || dot > slash;
}

// Reads one line of any length (LF, CR, CR LF or end of file after a partial line ends it);
// false at end of file with nothing read.
static bool readxltline(std::FILE* f, std::string& s) {
  s.clear();
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n' && c != '\r') s.push_back(static_cast<char>(c));
  if (c == '\r') {
    int d = std::getc(f);
    if (d != '\n' && d != EOF) std::ungetc(d, f);
  }
  return c != EOF || !s.empty();
}

// Parses a C-style integer (sign; decimal, 0 octal, 0x hexadecimal) after optional white
// space at p; false when there is none. *end is left after it.
static bool parsenumber(const char* p, long& value, const char** end) {
  char* e = nullptr;
  errno = 0;
  value = std::strtol(p, &e, 0);
  if (e == p) return false;
  if (errno == ERANGE) value = value < 0 ? LONG_MIN : LONG_MAX;  // out of range either way
  *end = e;
  return true;
}

// The most of a refused translation line that its warning quotes.
constexpr std::size_t xlt_quote_length = 10;

// Reads the translation file at path, one mapping or printable code a line.
static void readtranslationfile(std::FILE* f, const char* path) {
  std::string s;
  for (int lineno = 1; readxltline(f, s); ++lineno) {
    size_t pct = s.find('%');
    if (pct != std::string::npos) s.erase(pct);
    const char* p = s.c_str();
    long from = 0, to = 0;
    const char* rest = p;
    if (!parsenumber(p, from, &rest)) {
      while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
      // Quoted only in part: the file may be one the document named, not the author.
      if (*p != 0) {
        const bool cut = std::strlen(p) > xlt_quote_length;
        std::fprintf(stderr, "%s:%d: Expected numeric constant, not `%.*s%s'.\n", path, lineno,
                     static_cast<int>(xlt_quote_length), p, cut ? "..." : "");
      }
      continue;
    }
    if (from < 0 || from > 255) {
      std::fprintf(stderr, "%s:%d: Destination charcode %ld <0 or >255.\n", path, lineno, from);
      continue;
    }
    if (!parsenumber(rest, to, &rest)) {
      isprintable[from] = true;
      continue;
    }
    // The second number is checked like the first so it can never index outside the tables.
    if (to < 0 || to > 255) {
      std::fprintf(stderr, "%s:%d: Destination charcode %ld <0 or >255.\n", path, lineno, to);
      continue;
    }
    xord[from] = static_cast<unsigned char>(to);
    xchr[to] = static_cast<unsigned char>(from);
    isprintable[to] = true;
  }
}

// Finds and reads the named translation file; false (after the warning) when it is missing.
static bool loadtranslationfile() {
  std::string name = translate_filename;
  if (!hassuffix(name.c_str())) name += ".xlt";
  char* found = skw_find_file(name.c_str(), skw_quelm_format, true);  // a host file
  std::FILE* f = found != nullptr ? std::fopen(found, "rb") : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "warning: Could not open char translation file `%s'\n", name.c_str());
    std::free(found);
    return false;
  }
  std::free(translate_filename);
  translate_filename = found;
  readtranslationfile(f, found);
  std::fclose(f);
  return true;
}

void setupcharset() {
  for (int i = 0; i < 256; ++i) {
    xord[i] = static_cast<unsigned char>(i);
    xchr[i] = static_cast<unsigned char>(i);
    isprintable[i] = i >= 32 && i <= 126;
  }
  if (translate_filename != nullptr) {
    if (!loadtranslationfile()) {
      std::free(translate_filename);
      translate_filename = nullptr;
    }
    return;
  }
  for (int i = 0; i < 256; ++i)
    if (!isprintable[i] && std::isprint(i)) isprintable[i] = true;
}

void printtranslatefilename() {
  if (translate_filename == nullptr) return;
  printchar('(');
  for (const char* p = translate_filename; *p; ++p) printchar(xord[static_cast<unsigned char>(*p)]);
  printchar(')');
  println();
}

}  // namespace xryl
