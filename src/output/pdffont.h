// The fonts of a PDF file: each font the pages use, found through its metric file's glyph
// map, with the glyphs used so far, their widths and the text each stands for; at the end
// a subset of the font file is embedded with a text map. Relies on the fonts' metrics,
// the search library, and the font subsetter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace xryl {

// One font of the PDF file: every engine font loaded from the same metric file shares it.
struct pdffont {
  std::string name;          // the metric file's name (the font's PostScript name)
  int number = 0;            // the resource name is /F<number>
  int object = 0;            // the Type0 font's object number, written at the end
  bool usable = false;       // glyph map and font file found: its glyphs are drawn
  int glyph[256];            // glyph of each code, -1 for none
  std::string text[256];     // the text of each code in UTF-8, from the glyph map
  int dx[256], dy[256];      // where each code's glyph is drawn from its reference point:
                             // font units right and up, from the glyph map (0 for most)
  int upem = 1000;           // the font's units per em, from the glyph map
  std::vector<int32_t> width;  // per glyph used: width in millionths of an em, -1 unused
  std::vector<std::string> unicode;  // per glyph used: its text in UTF-8
  void* face = nullptr;      // the font file's face, open until the end
};

// The PDF font of engine font f (its metric file's glyph map and font file found at the
// first call); nullptr when f is not drawable, after one warning.
pdffont* pdffontof(int f);

// Marks glyph g of font p used, drawn by code c of engine font f; returns its width in
// millionths of an em (what the file's width table says, in its thousandths of an em).
int32_t pdfuseglyph(pdffont* p, int f, int c, int g);

// The fonts made so far, in order of first use.
std::vector<pdffont*>& pdffonts();

// Appends n / 10^places in the shortest form: "12.5", "-3", "0.007".
void pdfdecimal(std::string& s, int64_t n, int places);

// The file's object writer (pdf.cpp): a new object number; an object's whole text; a
// stream object with its dictionary entries, compressed when asked.
int pdfnewobject();
void pdfobject(int object, const std::string& text);
void pdfstreamobject(int object, const std::string& dict, const std::string& data, bool compress);

// Writes font p's objects: the Type0 font (its object number reserved at first use), its
// descendant, descriptor, subset font file and text map. A subset that cannot be made is
// a warning, and the font is then written without a file.
void pdfwritefont(pdffont* p);

// Frees the fonts (after the file is written).
void pdfreleasefonts();

}  // namespace xryl
