// The --help convention of our tools: "--help" (or "-h") as the only argument prints the
// tool's text on standard output, and the tool then ends with status 0.
#pragma once
#include <cstdio>
#include <cstring>

inline bool print_help_if_asked(int argc, char** argv, const char* text) {
  if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)) return false;
  std::fputs(text, stdout);
  return true;
}
