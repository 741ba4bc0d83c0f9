// UTF-8 input: decoding a line of bytes into the codes of our text layout, and the code
// points those codes stand for when they are printed. Relies on the layout's one table
// (mkrylgly/encoding.h) and on the translation table xord for ASCII.
#pragma once
#include <cstdint>

namespace xryl {

extern int unicodeinput;  // positive: input lines are read as UTF-8; else bytes are codes

// What can be wrong with a character of a UTF-8 line.
enum utf8_fault_kind : int {
  utf8_ok,         // a character of the layout
  utf8_stray,      // a byte that starts no character (a continuation byte, 0xF8 .. 0xFF)
  utf8_cut,        // a sequence that ends before its character is complete
  utf8_overlong,   // a longer form than the character needs
  utf8_surrogate,  // U+D800 .. U+DFFF
  utf8_beyond,     // past U+10FFFF
  utf8_outside,    // a well-formed character that has no code in the layout
};

// One fault of the line read last: where its character would have stood, what it is, the
// code point (when one was decoded) and the bytes.
struct utf8_fault {
  int at;  // index in buffer of the character after the dropped ones
  int kind;
  uint32_t value;
  int nbytes;
  unsigned char bytes[4];
};
constexpr int max_line_faults = 8;  // faults kept per line; the rest are only counted
extern utf8_fault linefaults[max_line_faults];
extern int linefaultcount;  // faults of the line read last, kept or not

// Decodes buffer[from .. to-1] in place: ASCII (through xord when translate is true), every
// well-formed character of the layout as its code; faulty bytes are dropped and recorded in
// linefaults. Returns the new end of the line. Starts the line's fault count afresh.
int decodeutf8line(int from, int to, bool translate = true);

// Decodes the sequence that starts at s (n bytes at hand, s[0] >= 0x80): the code point in
// u (0 when none could be read), what kind of character it is in kind, and how many bytes
// it took (at least 1).
int utf8next(const unsigned char* s, int n, uint32_t& u, int& kind);

// The layout code of code point u, or -1 when the layout has none.
int layoutcode(uint32_t u);

// The other layouts. A character of layout L (1 .. 3) is written in the line as the
// marker code L followed by its code in L; the marker, an active character that plain
// makes the layout's character command, sets it in the current face's companion for L.
// A word whose letters the text layout does not all hold goes into one other layout
// whole, its leading ASCII letters marked too, so that it is set in one face.
constexpr int layout_marker_count = 3;  // markers 1 .. 3
// True when code c (1 .. 3) is a marker: an active character meaning its layout's
// character command. Without markers, the other layouts' characters are faults.
bool layoutmarker(int c);
// The code point of code c of layout L (0 for none); for L = 0 as printedcodepoint.
uint32_t layoutcodepoint(int layout, int c);
// The code point printed for layout code c in UTF-8 output: 0 for the ASCII codes and the
// control codes, which keep their usual printed forms.
uint32_t printedcodepoint(int c);
// Writes the UTF-8 form of u (below U+110000) into out; returns its length, 1 to 4.
int utf8encode(uint32_t u, unsigned char out[4]);

}  // namespace xryl
