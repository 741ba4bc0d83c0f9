// The fonts of a PDF file; see pdffont.h. Glyphs are named in the pages by their glyph
// number in the font file (two bytes each, the identity encoding), so the subset keeps
// the font's glyph numbers and can be made at the end, when every glyph used is known.
#include "output/pdffont.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "output/pdfwriter.h"
#ifdef XRYL_PDF
#include <hb-subset.h>
#include <hb.h>
#include <hb-ot.h>
#endif

namespace xryl {

// A code starts at glyph -1, meaning it draws nothing: pdfchar returns at once for such a code.
// pdfreadglyphmap fills in the codes its file lists, and pdfopenface puts back to -1 those whose
// glyph the font file lacks.
pdffont::pdffont() {
  for (int c = 0; c < 256; c++) glyph[c] = -1, dx[c] = dy[c] = 0;
}

// Reads the map line by line, trying the keyword lines before the "code glyph" ones. Entries go
// straight into p, so a false return can leave p partly filled; p stays unusable because only
// pdfopenface sets usable.
bool pdfreadglyphmap(const std::string& path, uint32_t check, pdffont& p, std::string& file, int& index,
                     std::string& why) {
  FILE* fp = std::fopen(path.c_str(), "r");
  if (!fp) {
    why = "no glyph map " + path;
    return false;
  }
  bool have_check = false, have_face = false;
  uint32_t sum = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, fp)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s.empty() || s[0] == '%') continue;
    unsigned long a = 0, b = 0;
    int used = 0;
    if (std::sscanf(s.c_str(), "checksum %lx", &a) == 1) {
      sum = uint32_t(a);
      have_check = true;
    } else if (s.rfind("units-per-em ", 0) == 0) {
      // A value outside 1 to 16384 leaves upem as it was. Zero must not get in, since pdfchar
      // divides by upem.
      if (std::sscanf(s.c_str(), "units-per-em %lu", &a) == 1 && a > 0 && a <= 16384) p.upem = int(a);
    } else if (s.rfind("face ", 0) == 0 && std::sscanf(s.c_str(), "face %lu %n", &a, &used) == 1 && used > 0) {
      index = int(a & 0xFFFF);
      file = s.substr(size_t(used));
      have_face = true;
    } else if (std::sscanf(s.c_str(), "%lu %lu%n", &a, &b, &used) == 2 && a < 256 && b < 65536) {
      p.glyph[a] = int(b);
      // A shift may follow ("0 149": the glyph drawn 149 units up), then the code's text:
      // "U+0066 U+0069" for a ligature of f and i.
      const char* t = s.c_str() + used;
      int x = 0, y = 0, m = 0;
      // When the text comes first, "U+0066" fails at the U and t stays put. With "0 149 U+0066", x
      // is 0, y is 149 and t moves on to the text. A shift beyond 65536 is ignored but still
      // stepped over, so the text after it is read.
      if (std::sscanf(t, " %d %d%n", &x, &y, &m) == 2 && m > 0) {
        if (std::abs(x) <= 65536 && std::abs(y) <= 65536) p.dx[a] = x, p.dy[a] = y;
        t += m;
      }
      std::u32string text;
      unsigned long u;
      int n = 0;
      while (std::sscanf(t, " U+%lx%n", &u, &n) == 1 && n > 0) {
        // Zero, surrogates and values past the Unicode range are dropped, yet the scan goes on to
        // the next character.
        if (u > 0 && u < 0x110000 && (u < 0xD800 || u > 0xDFFF)) text += char32_t(u);
        t += n;
      }
      p.text[a] = text;
    }
  }
  std::fclose(fp);
  if (!have_check || !have_face) {
    why = path + " lacks its check sum or face line";
    return false;
  }
  // A check sum of 0 from the metric file means that none was given, so it matches any map.
  if (check != 0 && sum != check) {
    why = "the glyph map " + path + " belongs to another metric file";
    return false;
  }
  return true;
}

// On success p owns the face until pdfclosefont; on failure nothing is kept and p is left
// unusable.
bool pdfopenface(pdffont& p, const std::string& file, int index, std::string& why) {
#ifdef XRYL_PDF
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) {
    why = "its font file " + file + " cannot be read";
    return false;
  }
  hb_face_t* face = hb_face_create(blob, unsigned(index));
  // The face holds its own reference to the blob, so this one can go now.
  hb_blob_destroy(blob);
  const int n = int(hb_face_get_glyph_count(face));
  if (n == 0) {
    hb_face_destroy(face);
    why = "its font file " + file + " holds no glyphs";
    return false;
  }
  // pdfchar indexes width by glyph number, so a number past the font's end must not survive here.
  for (int c = 0; c < 256; c++)
    if (p.glyph[c] >= n) p.glyph[c] = -1;
  p.face = face;
  // A width of -1 marks a glyph not yet used. The same mark later decides which glyphs enter the
  // subset, the width array and the text map.
  p.width.assign(size_t(n), -1);
  p.unicode.resize(size_t(n));
  p.usable = true;
  return true;
#else
  (void)p, (void)file, (void)index;
  why = "this build writes no PDF fonts";
  return false;
#endif
}

namespace {

#ifdef XRYL_PDF
// The text a glyph stands for by the font's own character map (its lowest character),
// for codes whose glyph map gives none. A compatibility ligature becomes its letters.
std::u32string cmap_text(hb_face_t* face, int g) {
  hb_font_t* font = hb_font_create(face);
  hb_set_t* all = hb_set_create();
  hb_face_collect_unicodes(face, all);
  hb_codepoint_t u = HB_SET_VALUE_INVALID;
  std::u32string out;
  // The set is walked in increasing order from its start, so the first match is the lowest
  // character. If none leads to g, the result stays empty.
  while (hb_set_next(all, &u)) {
    hb_codepoint_t got;
    if (hb_font_get_nominal_glyph(font, u, &got) && int(got) == g) {
      static const char32_t* const ligatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
      // U+FB03 gives index 3, "ffi".
      if (u >= 0xFB00 && u <= 0xFB06) out = ligatures[u - 0xFB00];
      else out = char32_t(u);
      break;
    }
  }
  hb_set_destroy(all);
  hb_font_destroy(font);
  return out;
}
#endif

}  // namespace

// pdfchar calls this while the glyph's width is still negative, so when two codes share a glyph,
// the first one drawn settles its width and text.
void pdfuseglyph(pdffont& p, int c, int g, int32_t w) {
  p.width[size_t(g)] = w;
  p.unicode[size_t(g)] = p.text[c];
#ifdef XRYL_PDF
  if (p.text[c].empty()) p.unicode[size_t(g)] = cmap_text(static_cast<hb_face_t*>(p.face), g);
#endif
}

namespace {

// The UTF-16 code units of the characters, as hexadecimal digits.
std::string utf16hex(const std::u32string& s) {
  std::string out;
  for (char32_t u : s) pdfutf16(out, u);
  return out;
}

#ifdef XRYL_PDF
// Reads a big-endian signed number: bytes FF 38 give -200. Past the end of the data it gives 0, so
// a missing table yields zeros.
int16_t s16(const char* d, unsigned len, unsigned at) {
  if (at + 2 > len) return 0;
  return int16_t(uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])));
}

// A six-letter subset tag from the glyphs kept, so that the same subset gets the same tag.
std::string subset_tag(const pdffont& p) {
  // Only glyph numbers enter the hash, in increasing order, not widths or the font's name. The six
  // letters are its base-26 digits, lowest first.
  uint64_t h = 1469598103934665603ull;
  for (size_t g = 0; g < p.width.size(); g++)
    if (p.width[g] >= 0) h = (h ^ g) * 1099511628211ull;
  std::string t;
  for (int i = 0; i < 6; i++, h /= 26) t += char('A' + h % 26);
  return t;
}

// A PostScript name holds no spaces or delimiters.
std::string ps_name(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c)) out += char(c);
  return out.empty() ? "Font" : out;
}
#endif

}  // namespace

// Needs the face still open and every use of the font already recorded. False means that no font
// file was embedded; in a PDF build the descriptor, widths, text map and font object are written
// all the same.
bool pdfwritefont(pdfwriter& wr, pdffont& p) {
#ifdef XRYL_PDF
  hb_face_t* face = static_cast<hb_face_t*>(p.face);
  const unsigned upem = hb_face_get_upem(face);
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned hl = 0;
  const char* hd = hb_blob_get_data(head, &hl);
  // Font units to thousandths of an em, cut toward zero: 1434 at 2048 units per em gives 700. The
  // 64-bit product can't overflow.
  auto em = [upem](int v) { return std::to_string(int(int64_t(v) * 1000 / int64_t(upem ? upem : 1000))); };
  // The four bounding-box fields of the head table, read before the blob that holds them is
  // released.
  std::string bbox = "[" + em(s16(hd, hl, 36)) + " " + em(s16(hd, hl, 38)) + " " + em(s16(hd, hl, 40)) + " " +
                     em(s16(hd, hl, 42)) + "]";
  hb_blob_destroy(head);
  hb_font_t* font = hb_font_create(face);
  hb_font_extents_t ext{};
  hb_font_get_h_extents(font, &ext);
  hb_font_destroy(font);
  hb_blob_t* cff = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
  // The kind of outlines decides the font file's key, its stream subtype and the CIDFont subtype
  // below, which must agree.
  const bool is_cff = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);

  // The subset: the glyphs used, under their own numbers, without hinting or layout.
  std::string data;
  hb_subset_input_t* in = hb_subset_input_create_or_fail();
  if (in) {
    hb_set_t* gs = hb_subset_input_glyph_set(in);
    hb_set_add(gs, 0);
    for (size_t g = 0; g < p.width.size(); g++)
      if (p.width[g] >= 0) hb_set_add(gs, hb_codepoint_t(g));
    // The glyph numbers must be kept: the pages already name glyphs by them, as do the widths and
    // text map below.
    hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(in, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('M', 'A', 'T', 'H'), HB_TAG('B', 'A', 'S', 'E'),
                       HB_TAG('J', 'S', 'T', 'F')})
      hb_set_add(drop, t);
    if (hb_face_t* sub = hb_subset_or_fail(face, in)) {
      hb_blob_t* b = hb_face_reference_blob(sub);
      unsigned n = 0;
      const char* d = hb_blob_get_data(b, &n);
      data.assign(d, n);
      hb_blob_destroy(b);
      hb_face_destroy(sub);
    }
    hb_subset_input_destroy(in);
  }
  // The font file's own PostScript name, else the metric file's.
  char psname[128];
  unsigned psn = sizeof psname;
  if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, hb_language_from_string("en", -1), &psn, psname) == 0) {
    // The call overwrites psn with the length it wrote, so the buffer size is set again before
    // asking for a name in any language.
    psn = sizeof psname;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &psn, psname) == 0) psname[0] = 0;
  }
  const std::string base = subset_tag(p) + "+" + ps_name(psname[0] ? std::string(psname) : p.name);

  int file = 0;
  if (!data.empty()) {
    file = wr.newobject();
    wr.streamobject(file, is_cff ? "/Subtype /OpenType" : "", data, true);
  }
  const int descriptor = wr.newobject();
  std::string d = "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox " + bbox +
                  " /ItalicAngle 0 /Ascent " + em(int(ext.ascender)) + " /Descent " + em(int(ext.descender)) +
                  " /CapHeight " + em(int(ext.ascender)) + " /StemV 80";
  // file is still 0 when subsetting failed, and the descriptor then names no font file.
  if (file) d += std::string(is_cff ? " /FontFile3 " : " /FontFile2 ") + std::to_string(file) + " 0 R";
  wr.object(descriptor, d + " >>");

  // Widths of the glyphs used, in runs of consecutive glyph numbers.
  std::string w = "[";
  // The inner loop advances g, stopping at the first unused glyph. Glyphs 5, 6 and 9 give two
  // runs, one starting at 5 with two widths and one at 9. Widths are held in millionths of an em,
  // hence the three decimals for PDF's thousandths.
  for (size_t g = 0; g < p.width.size();) {
    if (p.width[g] < 0) {
      g++;
      continue;
    }
    w += std::to_string(g) + " [";
    for (bool first = true; g < p.width.size() && p.width[g] >= 0; g++, first = false) {
      if (!first) w += ' ';
      pdfdecimal(w, p.width[g], 3);
    }
    w += "]\n";
  }
  w += "]";
  const int cid = wr.newobject();
  wr.object(cid, std::string("<< /Type /Font /Subtype /") + (is_cff ? "CIDFontType0" : "CIDFontType2") +
                     " /BaseFont /" + base +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                     std::to_string(descriptor) + " 0 R /DW 0 /W " + w + (is_cff ? "" : " /CIDToGIDMap /Identity") +
                     " >>");

  // The text map: each glyph used to the characters it stands for.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Collected first because each block opens with its count, and a block may hold at most 100
  // entries: 250 make blocks of 100, 100 and 50. Glyph 36 standing for A gives "<0024> <0041>"; a
  // glyph without text gets no entry.
  std::vector<std::string> entries;
  for (size_t g = 0; g < p.width.size(); g++)
    if (p.width[g] >= 0 && !p.unicode[g].empty()) {
      std::string e = "<";
      pdfhex4(e, uint32_t(g));
      entries.push_back(e + "> <" + utf16hex(p.unicode[g]) + ">\n");
    }
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min(entries.size() - i, size_t(100));
    cmap += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; k++) cmap += entries[k];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int tounicode = wr.newobject();
  wr.streamobject(tounicode, "", cmap, true);

  // This goes under the number the font already had, tying together the objects numbered above.
  wr.object(p.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                          " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) +
                          " 0 R] /ToUnicode " + std::to_string(tounicode) + " 0 R >>");
  return !data.empty();
#else
  (void)wr, (void)p;
  return false;
#endif
}

// Clearing the pointer makes a second call harmless. Call it only after pdfwritefont, which reads
// the face.
void pdfclosefont(pdffont& p) {
#ifdef XRYL_PDF
  if (p.face) hb_face_destroy(static_cast<hb_face_t*>(p.face));
#endif
  p.face = nullptr;
}

}  // namespace xryl
