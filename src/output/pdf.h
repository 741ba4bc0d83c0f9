// The PDF page writer: the second back end of the ship-out walk. The walk hands it each
// character, rule and special at the page file's exact position; it writes every page as
// it ships (nothing of a page is kept after it), and at the end the fonts (subsets with
// text maps), the outline, the named destinations and the cross-reference table.
// Relies on the fonts' metrics and glyph maps, printing and errors, and the host's files.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// Which file the run writes. Chosen by -output-format, else the configuration value
// output_format, else DVI; a document may change it until the first page ships.
constexpr int output_dvi = 0, output_pdf = 1;
extern int outputformat;   // output_dvi or output_pdf
extern bool outputfixed;   // a page has shipped: the format can no longer change

// The document's assignment to the output format: an error once a page has shipped, for
// a value other than output_dvi and output_pdf, and for PDF in a build that cannot write it.
void setoutputformat(int v);

// The image-size commands: scans the braced file name and gives the image's width (or
// height) in scaled points, at its own resolution, or with the other side scaled to
// other (when other >= 0) and the aspect kept; 0 after an error when it cannot be read.
scaled measureimage(bool width, scaled other);

// Whether this build can write PDF (it was built with the font subsetter and zlib).
bool pdfsupported();

// The box the walk is inside: what a link special covers.
struct enclosing_box {
  scaled left = 0, baseline = 0, width = 0, height = 0, depth = 0;
};
extern enclosing_box shipbox;

void pdfbeginpage();   // opens the file at the first page; starts a page's contents
void pdfendpage();     // writes the page
void pdfchar(int f, int c, scaled h, scaled v);  // character c of f with its origin at h, v
void pdfrule(scaled h, scaled v, scaled ht, scaled wd);  // a rule with its lower left at h, v
// A special's n bytes, from line l of the input file named file (as the input stack names
// its levels), at h, v.
void pdfspecial(const uint8_t* text, int n, int file, int l, scaled h, scaled v);
// Ends the file at the end of the run (fonts, outline, table) and renames it into place,
// or says that there was no output.
void pdffinish();

}  // namespace xryl
