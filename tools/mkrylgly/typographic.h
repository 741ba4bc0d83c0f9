// mkrylgly: the steps of a character's ligature/kern program, and the typographic
// ligatures every text face gets, so that plain ASCII sources give curly quotes, dashes
// and the Spanish opening marks. Relies on the layout (encoding.h) for the codes.
#pragma once
#include <vector>

namespace mkrylgly {

// A kern or a ligature between two codes, in the order the program will hold them.
struct Step {
  int next;
  bool lig;
  int value;               // ligature code, or kern in font units
  bool keep_next = false;  // a ligature that replaces the left code only (the next stays)
};

// The code the programs use for the end of a word: absent from every face of the layout.
constexpr int word_boundary = 0;

// Adds to the programs of a text face, in place of what the font's shaping gave for the
// same pairs: `` '' -- --- ,, ?` !` as the layout's quotes, dashes and marks, and a lone `
// or ' (before any code of the face or the end of a word) as the single quotes. present
// tells which codes the face has; a ligature whose codes it lacks is left out. The Spanish
// marks (?` !`) only where the layout has them (marks: the text layout).
void add_typographic_ligatures(const bool present[256], std::vector<Step> steps[256], bool marks = true);

// Whether any program refers to the end of a word (the file must then name the boundary).
bool uses_word_boundary(const std::vector<Step> steps[256]);

}  // namespace mkrylgly
