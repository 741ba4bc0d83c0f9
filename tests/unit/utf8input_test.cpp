// UTF-8 input: the limits of each sequence length, the faults, and the layout's codes in
// both directions.
#include <gtest/gtest.h>
#include <string>
#include "frame/utf8input.h"

using namespace xryl;

namespace {

struct Decoded {
  int length;
  uint32_t u;
  int kind;
};

Decoded decode(const std::string& bytes) {
  Decoded d{};
  d.length = utf8next(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                      d.u, d.kind);
  return d;
}

// The first and last code point of each length, the forms one byte too long, the
// surrogates' edges and the end of Unicode.
TEST(Utf8Input, SequencesAtTheirLimits) {
  const struct { const char* name; std::string bytes; int length; uint32_t u; int kind; } cases[] = {
      {"first of two", "\xC2\x80", 2, 0x80, utf8_outside},
      {"no-break space", "\xC2\xA0", 2, 0xA0, utf8_ok},
      {"last of two", "\xDF\xBF", 2, 0x7FF, utf8_outside},
      {"overlong two", "\xC1\xBF", 2, 0x7F, utf8_overlong},
      {"first of three", "\xE0\xA0\x80", 3, 0x800, utf8_outside},
      {"overlong three", "\xE0\x9F\xBF", 3, 0x7FF, utf8_overlong},
      {"before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF, utf8_outside},
      {"first surrogate", "\xED\xA0\x80", 3, 0xD800, utf8_surrogate},
      {"last surrogate", "\xED\xBF\xBF", 3, 0xDFFF, utf8_surrogate},
      {"euro", "\xE2\x82\xAC", 3, 0x20AC, utf8_ok},
      {"first of four", "\xF0\x90\x80\x80", 4, 0x10000, utf8_outside},
      {"overlong four", "\xF0\x8F\xBF\xBF", 4, 0xFFFF, utf8_overlong},
      {"last of Unicode", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, utf8_outside},
      {"past Unicode", "\xF4\x90\x80\x80", 4, 0x110000, utf8_beyond},
      {"continuation alone", "\xBF", 1, 0, utf8_stray},
      {"no UTF-8 byte", "\xF8\x88\x80\x80\x80", 1, 0, utf8_stray},
      // A sequence cut short takes only its own bytes: what follows is read again.
      {"cut by ASCII", "\xE2\x82" "A", 2, 0, utf8_cut},
      {"cut by a lead byte", "\xC3\xC3\xA9", 1, 0, utf8_cut},
      {"cut by the end", "\xF0\x9F\x98", 3, 0, utf8_cut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.bytes);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.kind, c.kind);
    if (c.kind != utf8_stray && c.kind != utf8_cut) {
      EXPECT_EQ(d.u, c.u);
    }
  }
}

// Every code printed as a code point beyond ASCII reads back as that code, and its UTF-8
// form decodes to the same code point.
TEST(Utf8Input, PrintedCodePointsReadBack) {
  int printed = 0;
  for (int c = 0; c < 256; ++c) {
    const uint32_t u = printedcodepoint(c);
    if (u == 0) continue;
    ++printed;
    if (u < 0x80) continue;  // the straight quote and grave print as ASCII, typed as 39, 96
    EXPECT_EQ(layoutcode(u), c) << c;
    unsigned char b[4];
    const int n = utf8encode(u, b);
    const Decoded d = decode(std::string(reinterpret_cast<char*>(b), size_t(n)));
    EXPECT_EQ(d.length, n);
    EXPECT_EQ(d.u, u);
  }
  // 96 Latin-1 codes, 14 at 16-29, 25 at 128-152: the layout less ASCII and the ligatures.
  EXPECT_EQ(printed, 96 + 14 + 25);
  EXPECT_EQ(printedcodepoint(13), 0u);  // the end of a line keeps its caret form
  EXPECT_EQ(printedcodepoint('A'), 0u);
}

}  // namespace
