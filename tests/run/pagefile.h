// End-to-end cases: reading a page file the engine wrote, through the decoder's own reader.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
#include "runcase.h"

// Reads the page file at path into a fresh visitor of type V; a malformed file fails the
// case with its byte offset and the reason.
template <class V>
V read_pages(const std::string& path) {
  const std::string s = runcase::read_file(path);
  V v;
  dviformat::Fault f;
  EXPECT_TRUE(dviformat::read_dvi(std::vector<uint8_t>(s.begin(), s.end()), v, f))
      << path << ": byte " << f.offset << ": " << f.reason;
  return v;
}
