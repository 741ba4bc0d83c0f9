// The fonts of a PDF file; see pdffont.h. Glyphs are named in the pages by their glyph
// number in the font file (two bytes each, the identity encoding), so the subset keeps
// the font's glyph numbers and can be made at the end, when every glyph used is known.
#include "output/pdffont.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "files/fonts.h"
#include "frame/utf8input.h"
#include "search/seekwell.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#ifdef XRYL_PDF
#include <hb-subset.h>
#include <hb.h>
#include <hb-ot.h>
#endif

namespace xryl {

namespace {

std::vector<pdffont*> fonts;           // in order of first use
std::vector<pdffont*> byfont;          // engine font number to its PDF font, when known
std::vector<uint8_t> looked;           // engine font number: its PDF font was looked for

std::string pooltext(str_number s) {
  std::string t;
  for (pool_pointer k = strstart[s]; k < strstart[s + 1]; ++k) t += char(strpool[k]);
  return t;
}

void printtext(const std::string& s) {
  for (unsigned char c : s) printchar(c);
}

// Appends u as UTF-8, through the engine's one encoder.
void put_utf8(std::string& out, uint32_t u) {
  unsigned char b[4];
  out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(utf8encode(u, b)));
}

// Reads the glyph map at path into p; the face's file and index into file, index. False
// with the reason in why.
bool read_map(const std::string& path, uint32_t check, pdffont* p, std::string& file, int& index, std::string& why) {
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
      if (std::sscanf(s.c_str(), "units-per-em %lu", &a) == 1 && a > 0 && a <= 16384) p->upem = int(a);
    } else if (s.rfind("face ", 0) == 0 && std::sscanf(s.c_str(), "face %lu %n", &a, &used) == 1 && used > 0) {
      index = int(a & 0xFFFF);
      file = s.substr(size_t(used));
      have_face = true;
    } else if (std::sscanf(s.c_str(), "%lu %lu%n", &a, &b, &used) == 2 && a < 256 && b < 65536) {
      p->glyph[a] = int(b);
      // A shift may follow ("0 149": the glyph drawn 149 units up), then the code's text:
      // "U+0066 U+0069" for a ligature of f and i.
      const char* t = s.c_str() + used;
      int x = 0, y = 0, m = 0;
      if (std::sscanf(t, " %d %d%n", &x, &y, &m) == 2 && m > 0) {
        if (std::abs(x) <= 65536 && std::abs(y) <= 65536) p->dx[a] = x, p->dy[a] = y;
        t += m;
      }
      std::string text;
      unsigned long u;
      int n = 0;
      while (std::sscanf(t, " U+%lx%n", &u, &n) == 1 && n > 0) {
        if (u > 0 && u < 0x110000 && (u < 0xD800 || u > 0xDFFF)) put_utf8(text, uint32_t(u));
        t += n;
      }
      p->text[a] = text;
    }
  }
  std::fclose(fp);
  if (!have_check || !have_face) {
    why = path + " lacks its check sum or face line";
    return false;
  }
  if (check != 0 && sum != check) {
    why = "the glyph map " + path + " belongs to another metric file";
    return false;
  }
  return true;
}

#ifdef XRYL_PDF
// The text a glyph stands for by the font's own character map (its lowest character),
// for codes whose glyph map gives none. A compatibility ligature becomes its letters.
std::string cmap_text(hb_face_t* face, int g) {
  hb_font_t* font = hb_font_create(face);
  hb_set_t* all = hb_set_create();
  hb_face_collect_unicodes(face, all);
  hb_codepoint_t u = HB_SET_VALUE_INVALID;
  std::string out;
  while (hb_set_next(all, &u)) {
    hb_codepoint_t got;
    if (hb_font_get_nominal_glyph(font, u, &got) && int(got) == g) {
      static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
      if (u >= 0xFB00 && u <= 0xFB06) out = ligatures[u - 0xFB00];
      else put_utf8(out, u);
      break;
    }
  }
  hb_set_destroy(all);
  hb_font_destroy(font);
  return out;
}
#endif

}  // namespace

std::vector<pdffont*>& pdffonts() { return fonts; }

pdffont* pdffontof(int f) {
  if (f < int(byfont.size()) && looked[size_t(f)]) return byfont[size_t(f)];
  if (f >= int(byfont.size())) {
    byfont.resize(size_t(f) + 1, nullptr);
    looked.resize(size_t(f) + 1, 0);
  }
  looked[size_t(f)] = 1;
  const std::string name = pooltext(fontname[f]), area = pooltext(fontarea[f]);
  for (pdffont* p : fonts)
    if (p->name == name) return byfont[size_t(f)] = p->usable ? p : nullptr;
  pdffont* p = new pdffont;
  p->name = name;
  p->number = int(fonts.size()) + 1;
  for (int c = 0; c < 256; c++) p->glyph[c] = -1, p->dx[c] = p->dy[c] = 0;
  fonts.push_back(p);
  std::string why, path;
  if (!area.empty() && access((area + name + ".gly").c_str(), R_OK) == 0) path = area + name + ".gly";
  if (path.empty()) {
    if (char* found = skw_find_file(name.c_str(), skw_gly_format, false)) {
      path = found;
      std::free(found);
    }
  }
  const font_word cs = fontcheck[f];
  const uint32_t check = uint32_t(cs.qqqq.b0) << 24 | uint32_t(cs.qqqq.b1) << 16 | uint32_t(cs.qqqq.b2) << 8 | cs.qqqq.b3;
  std::string file;
  int index = 0;
  if (path.empty()) {
    why = "its metric file was not found again";
  } else if (read_map(path.substr(0, path.size() - 4) + ".glm", check, p, file, index, why)) {
#ifdef XRYL_PDF
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) {
      why = "its font file " + file + " cannot be read";
    } else {
      hb_face_t* face = hb_face_create(blob, unsigned(index));
      hb_blob_destroy(blob);
      const int n = int(hb_face_get_glyph_count(face));
      if (n == 0) {
        hb_face_destroy(face);
        why = "its font file " + file + " holds no glyphs";
      } else {
        for (int c = 0; c < 256; c++)
          if (p->glyph[c] >= n) p->glyph[c] = -1;
        p->face = face;
        p->width.assign(size_t(n), -1);
        p->unicode.resize(size_t(n));
        p->usable = true;
      }
    }
#else
    why = "this build writes no PDF fonts";
#endif
  }
  if (!p->usable) {
    printnl(s_pdf_font_warning);
    printtext(name);
    print(s_pdf_font_warning_because);
    printtext(why);
    if (history < run_warned) history = run_warned;
  }
  return byfont[size_t(f)] = p->usable ? p : nullptr;
}

int32_t pdfuseglyph(pdffont* p, int f, int c, int g) {
  int32_t& w = p->width[size_t(g)];
  if (w < 0) {
    // The width the page file moves by, relative to the font's size.
    const double em = double(charwidth(f, raw_glyph_info(f, c))) / double(fontsize[f]);
    w = int32_t(em * 1000000.0 + (em >= 0 ? 0.5 : -0.5));
    p->unicode[size_t(g)] = p->text[c];
#ifdef XRYL_PDF
    if (p->text[c].empty()) p->unicode[size_t(g)] = cmap_text(static_cast<hb_face_t*>(p->face), g);
#endif
  }
  return w;
}

namespace {

std::string hex4(uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// The UTF-16 code units of UTF-8 text, as hexadecimal digits.
std::string utf16hex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t u = c;
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n > 1) u = c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + size_t(k) < s.size(); k++) u = (u << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 63);
    i += size_t(n);
    if (u >= 0x10000) {
      u -= 0x10000;
      out += hex4(0xD800 + (u >> 10));
      out += hex4(0xDC00 + (u & 0x3FF));
    } else {
      out += hex4(u);
    }
  }
  return out;
}

#ifdef XRYL_PDF
int16_t s16(const char* d, unsigned len, unsigned at) {
  if (at + 2 > len) return 0;
  return int16_t(uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])));
}

// A six-letter subset tag from the glyphs kept, so that the same subset gets the same tag.
std::string subset_tag(const pdffont* p) {
  uint64_t h = 1469598103934665603ull;
  for (size_t g = 0; g < p->width.size(); g++)
    if (p->width[g] >= 0) h = (h ^ g) * 1099511628211ull;
  std::string t;
  for (int i = 0; i < 6; i++, h /= 26) t += char('A' + h % 26);
  return t;
}
#endif

// A PostScript name holds no spaces or delimiters.
std::string ps_name(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c)) out += char(c);
  return out.empty() ? "Font" : out;
}

}  // namespace

void pdfdecimal(std::string& s, int64_t n, int places) {
  if (n < 0) {
    s += '-';
    n = -n;
  }
  int64_t unit = 1;
  for (int k = 0; k < places; k++) unit *= 10;
  char digits[24];
  int k = 0;
  int64_t whole = n / unit, frac = n % unit;
  do digits[k++] = char('0' + whole % 10), whole /= 10;
  while (whole > 0);
  while (k > 0) s += digits[--k];
  if (frac == 0) return;
  s += '.';
  for (int64_t d = unit / 10; frac > 0; d /= 10) {
    s += char('0' + frac / d);
    frac %= d;
  }
}

void pdfwritefont(pdffont* p) {
#ifdef XRYL_PDF
  hb_face_t* face = static_cast<hb_face_t*>(p->face);
  const unsigned upem = hb_face_get_upem(face);
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned hl = 0;
  const char* hd = hb_blob_get_data(head, &hl);
  auto em = [upem](int v) { return std::to_string(int(int64_t(v) * 1000 / int64_t(upem ? upem : 1000))); };
  std::string bbox = "[" + em(s16(hd, hl, 36)) + " " + em(s16(hd, hl, 38)) + " " + em(s16(hd, hl, 40)) + " " +
                     em(s16(hd, hl, 42)) + "]";
  hb_blob_destroy(head);
  hb_font_t* font = hb_font_create(face);
  hb_font_extents_t ext{};
  hb_font_get_h_extents(font, &ext);
  hb_font_destroy(font);
  hb_blob_t* cff = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
  const bool is_cff = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);

  // The subset: the glyphs used, under their own numbers, without hinting or layout.
  std::string data;
  hb_subset_input_t* in = hb_subset_input_create_or_fail();
  if (in) {
    hb_set_t* gs = hb_subset_input_glyph_set(in);
    hb_set_add(gs, 0);
    for (size_t g = 0; g < p->width.size(); g++)
      if (p->width[g] >= 0) hb_set_add(gs, hb_codepoint_t(g));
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
    psn = sizeof psname;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &psn, psname) == 0) psname[0] = 0;
  }
  const std::string base = subset_tag(p) + "+" + ps_name(psname[0] ? std::string(psname) : p->name);

  int file = 0;
  if (data.empty()) {
    printnl(s_pdf_font_warning);
    for (unsigned char c : p->name) printchar(c);
    print(s_pdf_subset_failed);
    if (history < run_warned) history = run_warned;
  } else {
    file = pdfnewobject();
    pdfstreamobject(file, is_cff ? "/Subtype /OpenType" : "", data, true);
  }
  const int descriptor = pdfnewobject();
  std::string d = "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox " + bbox +
                  " /ItalicAngle 0 /Ascent " + em(int(ext.ascender)) + " /Descent " + em(int(ext.descender)) +
                  " /CapHeight " + em(int(ext.ascender)) + " /StemV 80";
  if (file) d += std::string(is_cff ? " /FontFile3 " : " /FontFile2 ") + std::to_string(file) + " 0 R";
  pdfobject(descriptor, d + " >>");

  // Widths of the glyphs used, in runs of consecutive glyph numbers.
  std::string w = "[";
  for (size_t g = 0; g < p->width.size();) {
    if (p->width[g] < 0) {
      g++;
      continue;
    }
    w += std::to_string(g) + " [";
    for (bool first = true; g < p->width.size() && p->width[g] >= 0; g++, first = false) {
      if (!first) w += ' ';
      pdfdecimal(w, p->width[g], 3);
    }
    w += "]\n";
  }
  w += "]";
  const int cid = pdfnewobject();
  pdfobject(cid, std::string("<< /Type /Font /Subtype /") + (is_cff ? "CIDFontType0" : "CIDFontType2") +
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
  std::vector<std::string> entries;
  for (size_t g = 0; g < p->width.size(); g++)
    if (p->width[g] >= 0 && !p->unicode[g].empty())
      entries.push_back("<" + hex4(uint32_t(g)) + "> <" + utf16hex(p->unicode[g]) + ">\n");
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min(entries.size() - i, size_t(100));
    cmap += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; k++) cmap += entries[k];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int tounicode = pdfnewobject();
  pdfstreamobject(tounicode, "", cmap, true);

  pdfobject(p->object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                           " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) +
                           " 0 R] /ToUnicode " + std::to_string(tounicode) + " 0 R >>");
#else
  (void)p;
#endif
}

void pdfreleasefonts() {
  for (pdffont* p : fonts) {
#ifdef XRYL_PDF
    if (p->face) hb_face_destroy(static_cast<hb_face_t*>(p->face));
#endif
    delete p;
  }
  fonts.clear();
  byfont.clear();
  looked.clear();
}

}  // namespace xryl
