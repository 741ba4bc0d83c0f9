// Reading the pool file: the single characters first, then one string per line of
// xryl.pool, ending with the check sum that ties the file to this program's table.
// Relies on the translation tables (frame/lineinput.h) and the host's location.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "frame/searchglue.h"
#include "strings/pool.h"
#include "strings/pooltable.h"

namespace xryl {

namespace {

// Ends loading with one line on standard output; the file is closed.
bool poolfailure(std::FILE* f, const char* message) {
  std::printf("%s\n", message);
  std::fflush(stdout);
  if (f) std::fclose(f);
  return false;
}

bool isdigitcode(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// The folders of RYLPOOL (separated by ";"; an empty element stands for the runtime
// tree), else the runtime tree beside the program. A search of the pool kind later
// takes this place; it honours the same variable.
bool getstringsstarted() {
  poolptr = 0;
  strptr = 0;
  strstart[0] = 0;
  for (int k = 0; k < 256; ++k) {
    append_char(k);
    makestring();
  }
  char* path = findpoolfile();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  std::free(path);
  if (!f) return poolfailure(nullptr, "! I can't read ryl.pool; bad path?");
  for (;;) {
    int m = std::getc(f);
    if (m == EOF) return poolfailure(f, "! ryl.pool has no check sum.");
    int n = std::getc(f);
    if (m == '*') {
      int32_t a = 0;
      for (int k = 0; k < 9; ++k) {
        if (k > 0) n = std::getc(f);
        if (n == EOF || !isdigitcode(xord[n]))
          return poolfailure(f, "! ryl.pool check sum doesn't have nine digits.");
        a = 10 * a + (xord[n] - '0');
      }
      if (a != pool_checksum())
        return poolfailure(f, "! ryl.pool doesn't match; gendle me again (or fix the path).");
      std::fclose(f);
      return true;
    }
    if (n == EOF || !isdigitcode(xord[m]) || !isdigitcode(xord[n]))
      return poolfailure(f, "! ryl.pool line doesn't begin with two digits.");
    int len = 10 * (xord[m] - '0') + (xord[n] - '0');
    if (poolptr + len + stringvacancies > poolsize)
      return poolfailure(f, "! You have to increase POOLSIZE.");
    for (int k = 0; k < len; ++k) {
      int c = std::getc(f);
      if (c == '\n' || c == EOF) {  // a short line is padded with spaces
        if (c != EOF) std::ungetc(c, f);
        append_char(xord[' ']);
      } else {
        append_char(xord[c]);
      }
    }
    int c;
    while ((c = std::getc(f)) != '\n' && c != EOF) {}
    makestring();
  }
}

}  // namespace xryl
