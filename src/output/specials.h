// The specials both page writers understand (the PDF writer in the engine and
// xryl-render), read from a special's text into one record. Standalone: the C++ standard
// library only, so that the renderer shares it. The table is docs/output.md.
#pragma once
#include <cstddef>
#include <string>

namespace specials {

enum class kind {
  unknown,     // not one of ours: a warning, nothing drawn
  bad,         // one of ours, but malformed: an error, nothing drawn (why says what)
  papersize,   // papersize=W,H: this page and the following ones (width, height)
  colour_push, // color push MODEL VALUES, or color push NAME
  colour_pop,  // color pop
  link_uri,    // link uri URL: the enclosing box links to URL (name)
  link_dest,   // link dest NAME: the enclosing box links to a named destination
  dest,        // dest NAME: a named destination at the current point
  outline,     // outline LEVEL TITLE: an outline entry for the current point
  image,       // image FILE [width DIM] [height DIM]: lower left corner at the current point
};

struct colour {
  int components = 1;       // 1 grey, 3 RGB, 4 CMYK
  double v[4] = {0, 0, 0, 0};  // each 0 .. 1
};

struct special {
  kind what = kind::unknown;
  std::string why;          // for bad: what is wrong, in a few words
  std::string name;         // URL, destination name, image file or outline title
  int level = 1;            // outline level, 1 for the top
  colour c;                 // colour_push
  double width = -1, height = -1;  // big points: papersize, and image (-1 when not given)
  // A link in a page file: its box in scaled points from the special's point (left,
  // baseline, width, height, depth), added by the engine; has_box false when absent.
  bool has_box = false;
  long box[5] = {0, 0, 0, 0, 0};
};

// One dimension in the engine's units ("210mm", "8.5 in", "1truecm"; paper is never
// magnified, so "true" changes nothing) into big points; false when it is not one.
bool parse_dimen(const std::string& s, double& bp);

// The moment a page writer records as its file's date: SOURCE_DATE_EPOCH (seconds since
// 1970) when it is set to such a number, else fallback.
long long source_date(long long fallback);

// Text of a special as UTF-8: as it stands when it is UTF-8, else read as Latin-1 (the
// codes 160 to 255 of our text layout, which a document's UTF-8 input becomes).
std::string as_utf8(const std::string& s);

// Reads the n bytes of a special's text.
special parse(const char* text, size_t n);

// Whether a special's text is a papersize special (a renderer reads only those in its
// first pass).
inline bool is_papersize(const char* text, size_t n) {
  return n >= 10 && std::string(text, 10) == "papersize=";
}

}  // namespace specials
