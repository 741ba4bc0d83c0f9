// End-to-end cases: reading a page file the engine wrote, through the decoder's own reader.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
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

// The characters a page file sets, in order, each with the name of its font.
struct Setting : dviformat::Visitor {
  std::map<int64_t, std::string> fonts;
  int64_t current = -1;
  std::vector<int> codes;
  std::vector<std::string> faces;
  void font_defined(int64_t k, const dviformat::FontDef& d) override { fonts[k] = d.name; }
  void command(const dviformat::Command& c) override {
    if (c.kind == dviformat::Kind::select_font) current = c.a;
    if (c.kind == dviformat::Kind::set_char) {
      codes.push_back(int(c.a));
      faces.push_back(fonts[current]);
    }
  }
};
