// Writes the pool file xryl.pool from the pool-string table: a line per string (two
// digits of length, then the text), and a last line "*" with the nine-digit check sum.
#include <cstdio>
#include "strings/pooltable.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xrylpoolgen OUTPUT\n");
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  for (auto t : xryl::pool_texts)
    std::fprintf(f, "%02d%.*s\n", static_cast<int>(t.size()), static_cast<int>(t.size()), t.data());
  std::fprintf(f, "*%09d\n", static_cast<int>(xryl::pool_checksum()));
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
