// The fonts of a PDF file: each font the pages use, read from the glyph map beside its
// metric file (the glyph, shift and text of each code) and opened from its font file, with
// the glyphs used so far, their widths and the text each stands for; at the end a subset
// of the font file is embedded with a text map. Standalone (the standard library and the
// font subsetter), so that the engine and xryl-render share it; pdfwriter.h holds the file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace xryl {

class pdfwriter;

// One font of the PDF file: every font of the pages made from the same metric file shares it.
struct pdffont {
  std::string name;          // the metric file's name (the font's PostScript name)
  int number = 0;            // the resource name is /F<number>
  int object = 0;            // the Type0 font's object number, written at the end
  bool usable = false;       // glyph map and font file found: its glyphs are drawn
  int glyph[256];            // glyph of each code, -1 for none
  std::u32string text[256];  // the characters each code stands for, from the glyph map
  int dx[256], dy[256];      // where each code's glyph is drawn from its reference point:
                             // font units right and up, from the glyph map (0 for most)
  int upem = 1000;           // the font's units per em, from the glyph map
  std::vector<int32_t> width;  // per glyph used: width in millionths of an em, -1 unused
  std::vector<std::u32string> unicode;  // per glyph used: the characters it stands for
  void* face = nullptr;      // the font file's face, open until the end
  pdffont();
};

// Reads the glyph map at path into p (glyphs, shifts, texts, units per em) and gives the
// font file and the face's index in it; check, when not 0, must be the map's check sum.
// False with the reason in why.
bool pdfreadglyphmap(const std::string& path, uint32_t check, pdffont& p, std::string& file, int& index,
                     std::string& why);

// Opens face index of the font file for p, drops the codes whose glyph it lacks and makes
// p usable; false with the reason in why (or in a build without the font subsetter).
bool pdfopenface(pdffont& p, const std::string& file, int index, std::string& why);

// Marks glyph g of p used, drawn by code c, with width w in millionths of an em (what the
// file's width table says, in its thousandths of an em).
inline bool pdfglyphused(const pdffont& p, int g) { return p.width[size_t(g)] >= 0; }
void pdfuseglyph(pdffont& p, int c, int g, int32_t w);

// Writes p's objects into the file: the Type0 font (its object number reserved already),
// its descendant, descriptor, subset font file and text map. False when the subset could not
// be made; the font is then written without a file.
bool pdfwritefont(pdfwriter& w, pdffont& p);

// Closes p's face.
void pdfclosefont(pdffont& p);

}  // namespace xryl
