// mkrylgly: makes the metric file NAME.gly (and its glyph map NAME.glm) for an installed
// OpenType or TrueType font, when Seekwell finds no metric file of that name. NAME is the
// font's PostScript name, looked up through fontconfig, or an alias the font-name map
// gives a font file for. On success the full name of the metric file, and nothing else,
// goes to standard output; on failure nothing does and the reason goes to standard error.
// Relies on FreeType (the face and its tables), HarfBuzz (shaping every pair of codes for
// kerns and ligatures), fontconfig, Seekwell (variables, the font-name map) and
// glyformat.h (writing the file and checking it as the engine's loader will).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>
#include "toolhelp.h"

#include "encoding.h"
#include "layouts.h"
#include "family.h"
#include "genoutput.h"
#include "glyformat.h"
#include "mathfont.h"
#include "tables.h"
#include "typographic.h"
#include "wholefile.h"
#include "search/seekwell.h"

namespace {

using glyformat::make_word;
using namespace mkrylgly;

// Bumped whenever the layout or the metric policy changes, so that files made by an
// older generator carry another check sum than their glyph maps could expect.
constexpr uint32_t generator_version = 2;

constexpr long max_file_words = 32767;          // lf must stay below 32768

// Prints "mkrylgly: " and the message on standard error.
void complain(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  genoutput::complain("mkrylgly", fmt, ap);
  va_end(ap);
}

// ---- finding the font ----

struct FontRef {
  std::string file;
  int index = 0;  // face index; a named instance in the high 16 bits
};

bool ends_with_nocase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool is_font_file_name(const std::string& s) {
  for (const char* t : {".ttf", ".otf", ".ttc", ".otc"})
    if (ends_with_nocase(s, t)) return true;
  return false;
}

using genoutput::plain_name;

// The installed font file whose own name (the last component) is base, through
// fontconfig; the lowest full name wins when several folders hold one.
bool installed_file(const std::string& base, std::string& out) {
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(nullptr, pat, os);
  out.clear();
  for (int i = 0; set && i < set->nfont; i++) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    std::string f = reinterpret_cast<const char*>(file);
    size_t slash = f.rfind('/');
    if (f.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, base) == 0 &&
        (out.empty() || f < out))
      out = f;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return !out.empty();
}

// The font file the font-name map gives for the requested name, if any. A mapped entry
// counts when it names a .ttf, .otf, .ttc or .otc file: with a folder, the file as it
// stands (a leading "~/" is the home folder); without one, the installed font file of that
// name. "FILE:N" picks face N of a collection.
bool from_font_map(const char* requested, FontRef& out) {
  char** list = xryl::skw_fontmap_lookup(requested);
  bool found = false;
  for (char** p = list; p && *p; p++) {
    std::string entry = *p;
    std::free(*p);
    if (found) continue;
    int index = 0;
    size_t colon = entry.rfind(':');
    if (colon != std::string::npos && colon + 1 < entry.size() &&
        entry.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      index = std::atoi(entry.c_str() + colon + 1);
      entry.resize(colon);
    }
    if (!is_font_file_name(entry)) continue;
    if (entry.find('/') == std::string::npos) {
      std::string base = entry;
      if (!installed_file(base, entry)) continue;
    } else if (entry[0] == '~' && entry[1] == '/') {
      if (const char* home = std::getenv("HOME")) entry = std::string(home) + entry.substr(1);
    }
    if (access(entry.c_str(), R_OK) != 0) continue;
    out.file = entry;
    out.index = index;
    found = true;
  }
  std::free(list);
  return found;
}

// The installed font whose PostScript name is name (exact match preferred, letter case
// ignored otherwise), through fontconfig. Only TrueType and CFF outlines qualify.
bool from_fontconfig(const std::string& name, FontRef& out) {
  if (!FcInit()) {
    complain("fontconfig could not be initialised");
    return false;
  }
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FONTFORMAT,
                                     static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(nullptr, pat, os);
  int best = -1;  // 2 exact, 1 letter case differs
  if (set) {
    for (int i = 0; i < set->nfont; i++) {
      FcChar8 *file = nullptr, *ps = nullptr, *format = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch) {
        const char* f = reinterpret_cast<const char*>(format);
        if (std::strcmp(f, "TrueType") != 0 && std::strcmp(f, "CFF") != 0) continue;
      }
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      const char* p = reinterpret_cast<const char*>(ps);
      int score = std::strcmp(p, name.c_str()) == 0 ? 2 : strcasecmp(p, name.c_str()) == 0 ? 1 : 0;
      // Among equals, the lowest file name keeps the choice stable between runs.
      if (score > best || (score == best && score > 0 && out.file > reinterpret_cast<const char*>(file))) {
        if (score == 0) continue;
        best = score;
        out.file = reinterpret_cast<const char*>(file);
        out.index = index;
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return best > 0;
}

// ---- the font's measurements ----

struct Code {
  bool present = false;
  uint32_t text[4] = {0};
  int length = 0;        // characters in text
  hb_codepoint_t glyph = 0;
  int32_t advance = 0, top = 0, bottom = 0, right = 0;  // font units
};

struct Face {
  FT_Library ft = nullptr;
  FT_Face ft_face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;
  int upem = 1000;
};

void close_face(Face& f) {
  if (f.hb_font) hb_font_destroy(f.hb_font);
  if (f.hb_face) hb_face_destroy(f.hb_face);
  if (f.blob) hb_blob_destroy(f.blob);
  if (f.ft_face) FT_Done_Face(f.ft_face);
  if (f.ft) FT_Done_FreeType(f.ft);
}

// Opens the face with both libraries; false (after complaining) when it is no scalable
// OpenType or TrueType face.
bool open_face(const FontRef& ref, Face& f) {
  if (FT_Init_FreeType(&f.ft) != 0) {
    complain("FreeType could not be initialised");
    return false;
  }
  if (FT_New_Face(f.ft, ref.file.c_str(), ref.index, &f.ft_face) != 0) {
    complain("cannot open face %d of %s", ref.index & 0xffff, ref.file.c_str());
    return false;
  }
  if (!FT_IS_SFNT(f.ft_face) || !FT_IS_SCALABLE(f.ft_face) || f.ft_face->units_per_EM == 0) {
    complain("%s is no OpenType or TrueType font", ref.file.c_str());
    return false;
  }
  f.upem = f.ft_face->units_per_EM;
  f.blob = hb_blob_create_from_file(ref.file.c_str());
  if (hb_blob_get_length(f.blob) == 0) {
    complain("cannot read %s", ref.file.c_str());
    return false;
  }
  f.hb_face = hb_face_create(f.blob, unsigned(ref.index) & 0xffff);
  f.hb_font = hb_font_create(f.hb_face);
  hb_font_set_scale(f.hb_font, f.upem, f.upem);
  if (ref.index >> 16) hb_font_set_var_named_instance(f.hb_font, unsigned(ref.index >> 16) - 1);
  return true;
}

// Fills the glyph and its measurements for every code the font can give.
void measure_codes(Face& f, int layout, Code codes[256]) {
  hb_buffer_t* buf = hb_buffer_create();
  for (int c = 0; c < 256; c++) {
    Code& k = codes[c];
    uint32_t fallback;
    if (!mkrylgly::slot_in(layout, c, k.text, fallback)) continue;
    while (k.length < 3 && k.text[k.length]) k.length++;
    if (k.length == 1) {
      if (!hb_font_get_nominal_glyph(f.hb_font, k.text[0], &k.glyph)) continue;
    } else {
      // A ligature code is the one glyph the font's substitutions make of its letters.
      hb_buffer_clear_contents(buf);
      hb_buffer_add_codepoints(buf, k.text, k.length, 0, k.length);
      hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
      hb_buffer_set_script(buf, HB_SCRIPT_LATIN);
      hb_buffer_set_language(buf, hb_language_from_string("en", 2));
      hb_shape(f.hb_font, buf, nullptr, 0);
      unsigned n = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      if (n == 1 && info[0].codepoint != 0) k.glyph = info[0].codepoint;
      else if (!fallback || !hb_font_get_nominal_glyph(f.hb_font, fallback, &k.glyph)) continue;
    }
    k.present = true;
    k.advance = hb_font_get_glyph_h_advance(f.hb_font, k.glyph);
    hb_glyph_extents_t e;
    if (hb_font_get_glyph_extents(f.hb_font, k.glyph, &e) && e.width != 0) {
      k.top = e.y_bearing;
      k.bottom = e.y_bearing + e.height;
      k.right = e.x_bearing + e.width;
    }
  }
  hb_buffer_destroy(buf);
}

using mkrylgly::Step;

// Shapes every pair of codes (the left one may be a ligature code; the right one is a
// single character, as the character loop meets them) and records what the font does:
// a single glyph that some code stands for is a ligature, two unchanged glyphs with a
// moved second one a kern. Pairs the font changes otherwise are left alone.
void shape_pairs(Face& f, int layout, const Code codes[256], std::vector<Step> steps[256]) {
  std::map<hb_codepoint_t, int> code_of_glyph;
  for (int c = 255; c >= 0; c--)
    if (codes[c].present) code_of_glyph[codes[c].glyph] = c;
  std::vector<int> lefts, rights;
  for (int c = 0; c < 256; c++) {
    if (!codes[c].present || c == 32 || (c == 160 && layout == mkrylgly::layout_text)) continue;
    lefts.push_back(c);
    if (codes[c].length == 1) rights.push_back(c);
  }
  hb_buffer_t* buf = hb_buffer_create();
  // A pair with a letter of a Greek or Cyrillic layout's own half is shaped as that
  // script (the font's kerning and local forms for it); the shared ASCII half as Latin.
  hb_segment_properties_t latin = HB_SEGMENT_PROPERTIES_DEFAULT;
  latin.direction = HB_DIRECTION_LTR;
  latin.script = HB_SCRIPT_LATIN;
  latin.language = hb_language_from_string("en", 2);
  hb_segment_properties_t own = latin;
  if (layout == mkrylgly::layout_greek) {
    own.script = HB_SCRIPT_GREEK;
    own.language = hb_language_from_string("el", 2);
  } else if (layout == mkrylgly::layout_cyrillic) {
    own.script = HB_SCRIPT_CYRILLIC;
    own.language = hb_language_from_string("ru", 2);
  }
  hb_shape_plan_t* latin_plan = hb_shape_plan_create_cached(f.hb_face, &latin, nullptr, 0, nullptr);
  hb_shape_plan_t* own_plan = hb_shape_plan_create_cached(f.hb_face, &own, nullptr, 0, nullptr);
  uint32_t text[4];
  for (int a : lefts) {
    const Code& l = codes[a];
    for (int i = 0; i < l.length; i++) text[i] = l.text[i];
    for (int b : rights) {
      const Code& r = codes[b];
      text[l.length] = r.text[0];
      const bool ours = a >= 128 || b >= 128;
      hb_shape_plan_t* plan = ours ? own_plan : latin_plan;
      hb_buffer_clear_contents(buf);
      hb_buffer_set_segment_properties(buf, ours ? &own : &latin);
      hb_buffer_add_codepoints(buf, text, l.length + 1, 0, l.length + 1);
      hb_shape_plan_execute(plan, f.hb_font, buf, nullptr, 0);
      unsigned n = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
      if (n == 1) {
        auto it = code_of_glyph.find(info[0].codepoint);
        if (it == code_of_glyph.end()) continue;
        int c = it->second;
        // Prefer the code whose own letters these are (a glyph may serve two codes).
        for (int d = 0; d < 256; d++) {
          if (!codes[d].present || codes[d].glyph != info[0].codepoint) continue;
          if (codes[d].length == l.length + 1 &&
              std::equal(text, text + l.length + 1, codes[d].text)) { c = d; break; }
        }
        steps[a].push_back({b, true, c});
      } else if (n == 2 && info[0].codepoint == l.glyph && info[1].codepoint == r.glyph) {
        int k = pos[0].x_advance - l.advance + pos[1].x_offset;
        if (k != 0) steps[a].push_back({b, false, k});
      }
    }
  }
  hb_shape_plan_destroy(own_plan);
  hb_shape_plan_destroy(latin_plan);
  hb_buffer_destroy(buf);
}

// ---- building the metric file ----

// FNV-1a over the font file's bytes, the face index and the generator's version: the
// check sum that ties the metric file to its glyph map and to the font it came from.
uint32_t check_sum(const Face& f, int index) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(f.blob, &len);
  uint32_t h = 2166136261u;
  auto mix = [&](uint8_t b) { h = (h ^ b) * 16777619u; };
  for (unsigned i = 0; i < len; i++) mix(uint8_t(data[i]));
  for (int s = 0; s < 32; s += 8) mix(uint8_t(uint32_t(index) >> s));
  for (int s = 0; s < 32; s += 8) mix(uint8_t(generator_version >> s));
  return h ? h : 1;
}

// The italic angle of the face in degrees (negative when it leans right), 0 when none.
double italic_angle(const Face& f) {
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f.ft_face, FT_SFNT_POST));
  return post ? double(post->italicAngle) / 65536.0 : 0.0;
}

// Puts the whole metric file together. False (after complaining) only on an internal fault.
bool build_gly(Face& f, const Code codes[256], std::vector<Step> steps[256], uint32_t sum,
               glyformat::Gly& g) {
  const int upem = f.upem;
  double angle = italic_angle(f);
  bool slanted = angle != 0.0 || (f.ft_face->style_flags & FT_STYLE_FLAG_ITALIC);
  int bc = 256, ec = -1;
  for (int c = 0; c < 256; c++)
    if (codes[c].present) { bc = std::min(bc, c); ec = c; }
  g = glyformat::Gly();
  g.header = {sum, uint32_t(design_size_pt) << 20};
  if (ec < 0) {
    g.bc = 256;
    g.ec = 255;
  } else {
    g.bc = bc;
    g.ec = ec;
  }
  std::vector<int> chars;
  std::vector<int32_t> w, h, d, ic;
  for (int c = bc; c <= ec; c++) {
    if (!codes[c].present) continue;
    const Code& k = codes[c];
    chars.push_back(c);
    w.push_back(fix_of(k.advance, upem));
    h.push_back(std::max(0, fix_of(k.top, upem)));
    d.push_back(std::max(0, fix_of(-double(k.bottom), upem)));
    ic.push_back(slanted ? std::max(0, fix_of(k.right - k.advance, upem)) : 0);
  }
  std::vector<int> wi, hi, di, ii;
  make_table(w, 255, true, g.width, wi);
  make_table(h, 15, false, g.height, hi);
  make_table(d, 15, false, g.depth, di);
  make_table(ic, 63, false, g.italic, ii);

  // Kerns: all distinct amounts; when the file would grow too long, the smallest kerns go.
  long fixed_words = 6 + 2 + (ec >= bc ? ec - bc + 1 : 0) + long(g.width.size()) +
                     long(g.height.size()) + long(g.depth.size()) + long(g.italic.size()) + 7;
  long budget = max_file_words - fixed_words - 256;  // room for redirections
  long total = 0;
  for (int c = 0; c < 256; c++) total += long(steps[c].size());
  if (total > budget / 2) {  // each kern may also need its own amount
    std::vector<int> mags;
    for (int c = 0; c < 256; c++)
      for (const Step& s : steps[c]) if (!s.lig) mags.push_back(std::abs(s.value));
    std::sort(mags.begin(), mags.end(), std::greater<int>());
    size_t keep = size_t(std::max(0L, budget / 2 - 64));
    int floor_mag = keep < mags.size() ? mags[keep] : 0;
    for (int c = 0; c < 256; c++)
      steps[c].erase(std::remove_if(steps[c].begin(), steps[c].end(),
                                    [&](const Step& s) { return !s.lig && std::abs(s.value) <= floor_mag; }),
                     steps[c].end());
  }
  std::map<int32_t, int> kern_index;
  for (int c = 0; c < 256; c++) {
    auto& st = steps[c];
    // Ligatures first, then kerns, each by next character.
    std::stable_sort(st.begin(), st.end(), [](const Step& x, const Step& y) {
      if (x.lig != y.lig) return x.lig;
      return x.next < y.next;
    });
    for (const Step& s : st)
      if (!s.lig) kern_index.emplace(fix_of(s.value, upem), 0);
  }
  for (auto& [amount, i] : kern_index) {
    i = int(g.kern.size());
    g.kern.push_back(uint32_t(amount));
  }
  // Programs laid out one after another; when a start would lie beyond what the
  // character's remainder byte can hold, every program is reached through a redirection
  // word at the front of the table.
  // A program that refers to the end of a word needs the boundary named by the first word
  // of the table (which then starts no program).
  const int announce = mkrylgly::uses_word_boundary(steps) ? 1 : 0;
  std::vector<int> with_program;
  long program_words = 0;
  for (int c = 0; c < 256; c++)
    if (!steps[c].empty()) { with_program.push_back(c); program_words += long(steps[c].size()); }
  long last_start = announce + program_words -
                    (with_program.empty() ? 0 : long(steps[with_program.back()].size()));
  bool redirect = last_start > 255;
  int front = announce + (redirect ? int(with_program.size()) : 0);
  std::vector<int> start(256, -1);
  g.lig.assign(size_t(front), 0);
  if (announce) g.lig[0] = make_word(255, mkrylgly::word_boundary, 0, 0);
  for (size_t p = 0; p < with_program.size(); p++) {
    int c = with_program[p];
    int at = int(g.lig.size());
    if (redirect) {
      g.lig[announce + p] = make_word(129, 0, at >> 8, at & 0xff);
      start[c] = announce + int(p);
    } else {
      start[c] = at;
    }
    for (size_t i = 0; i < steps[c].size(); i++) {
      const Step& s = steps[c][i];
      int skip = i + 1 == steps[c].size() ? 128 : 0;
      if (s.lig) {
        g.lig.push_back(make_word(skip, s.next, s.keep_next ? 1 : 0, s.value));
      } else {
        int k = kern_index[fix_of(s.value, upem)];
        g.lig.push_back(make_word(skip, s.next, 128 + (k >> 8), k & 0xff));
      }
    }
  }
  g.info.assign(ec >= bc ? size_t(ec - bc + 1) : 0, 0);
  for (size_t i = 0; i < chars.size(); i++) {
    int c = chars[i];
    int tag = start[c] >= 0 ? glyformat::tag_lig : glyformat::tag_none;
    int rem = start[c] >= 0 ? start[c] : 0;
    g.info[c - bc] = make_word(wi[i], hi[i] * 16 + di[i], ii[i] * 4 + tag, rem);
  }

  // Parameters: slant, interword space with our stretch and shrink, x-height, quad, extra.
  int32_t slant = int32_t(std::nearbyint(std::tan(-angle * M_PI / 180.0) * unity));
  slant = std::clamp(slant, -fix_limit, fix_limit);
  hb_codepoint_t sp;
  double space = hb_font_get_nominal_glyph(f.hb_font, ' ', &sp)
                     ? double(hb_font_get_glyph_h_advance(f.hb_font, sp))
                     : upem / 4.0;
  bool mono = FT_IS_FIXED_WIDTH(f.ft_face);
  double xheight = 0;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.ft_face, FT_SFNT_OS2));
  if (os2 && os2->version >= 2 && os2->sxHeight > 0) xheight = os2->sxHeight;
  else if (codes['x'].present) xheight = std::max(0, codes['x'].top);
  g.param = {uint32_t(slant),
             uint32_t(fix_of(space, upem)),
             uint32_t(mono ? 0 : fix_of(space / 2, upem)),
             uint32_t(mono ? 0 : fix_of(space / 3, upem)),
             uint32_t(fix_of(xheight, upem)),
             uint32_t(unity),
             uint32_t(mono ? fix_of(space, upem) : fix_of(space / 3, upem))};

  glyformat::Fault fault;
  glyformat::Gly back;
  if (glyformat::layout_of(g).end / 4 > max_file_words ||
      !glyformat::read_gly(glyformat::write_gly(g), back, fault)) {
    complain("internal fault: the metric file made does not check (%s)", fault.reason.c_str());
    return false;
  }
  return true;
}

// The head of a glyph map: the check sum that ties it to its metric file, and the face.
std::string glyph_map_head(const FontRef& ref, int upem, uint32_t sum) {
  std::string t = "% xryl glyph map 1: CODE GLYPH [DX DY] [U+XXXX] lines for the face named below\n";
  char line[64];
  std::snprintf(line, sizeof line, "checksum 0x%08X\n", sum);
  t += line;
  std::snprintf(line, sizeof line, "units-per-em %d\n", upem);
  t += line;
  std::snprintf(line, sizeof line, "face %d ", ref.index);
  t += line;
  t += ref.file + "\n";
  return t;
}

// The glyph map: which glyph of which face draws each code, tied to the metric file by
// its check sum.
// In a layout other than the text layout, each code of the layout's own half names its
// character, for the text of a page.
std::string glyph_map_text(const FontRef& ref, int upem, uint32_t sum, int layout, const Code codes[256]) {
  std::string t = glyph_map_head(ref, upem, sum);
  char line[64];
  for (int c = 0; c < 256; c++) {
    if (!codes[c].present) continue;
    if (layout != mkrylgly::layout_text && c >= 128)
      std::snprintf(line, sizeof line, "%d %u U+%04X\n", c, unsigned(codes[c].glyph), unsigned(codes[c].text[0]));
    else
      std::snprintf(line, sizeof line, "%d %u\n", c, unsigned(codes[c].glyph));
    t += line;
  }
  return t;
}

// The glyph map of a math font: a code whose glyph is drawn away from the reference point
// (accents centred on their attachment, pieces aligned with their boxes) carries the shift
// in font units, right and up, and every code the character it stands for (a size or a
// piece its delimiter's), for the text of a page. The generator's notes come first, as
// comments.
std::string math_glyph_map_text(const FontRef& ref, int upem, uint32_t sum, const MathMade& m) {
  std::string t = glyph_map_head(ref, upem, sum);
  for (const std::string& n : m.notes) t += "% note: " + n + "\n";
  char line[80];
  for (const GlyphPlace& p : m.places) {
    int n = p.dx || p.dy ? std::snprintf(line, sizeof line, "%d %u %d %d", p.code, unsigned(p.glyph), p.dx, p.dy)
                         : std::snprintf(line, sizeof line, "%d %u", p.code, unsigned(p.glyph));
    if (p.ch) std::snprintf(line + n, sizeof line - size_t(n), " U+%04X", unsigned(p.ch));
    t += line;
    t += "\n";
  }
  return t;
}

}  // namespace

// One argument: the requested metric name, with or without ".gly".
const char* const help_text =
    "Usage: mkrylgly NAME\n"
    "Makes the metric file NAME.gly, which the engine reads, and the glyph map NAME.glm,\n"
    "which xryl-render reads, for the installed font whose PostScript name is NAME (see\n"
    "fc-list : postscriptname), or for the font file a font-name map gives for NAME.\n"
    "NAME may also be family:FAMILY:STYLE, the face of an installed family (fc-list :\n"
    "family) nearest to STYLE (regular, italic, bold, bold italic, or a style of the\n"
    "family's own); spaces in FAMILY and STYLE may be left out. NAME-centraleuropean,\n"
    "NAME-greek and NAME-cyrillic make the font NAME in that script's layout.\n"
    "The engine runs it by itself when a document asks for a font that has no metric\n"
    "file yet. The files go to the cache folder GLYCACHE (~/.cache/xryl by default).\n"
    "\n"
    "  --help    this text\n"
    "\n"
    "On success the metric file's full name is printed, and nothing else; on failure the\n"
    "reason goes to standard error. Exit status: 0 made, 1 not made, 2 wrong command line.\n"
    "See man mkrylgly.\n";

int main(int argc, char** argv) {
  if (print_help_if_asked(argc, argv, help_text)) return 0;
  if (argc != 2) {
    std::fputs("Usage: mkrylgly NAME\n"
               "Makes NAME.gly and NAME.glm for the installed font whose PostScript name is NAME\n"
               "(or the font file the font-name map gives for NAME) and prints the metric file's name.\n",
               stderr);
    return 2;
  }
  xryl::skw_set_program_name(argv[0], nullptr);
  std::string requested = argv[1];
  std::string name = requested;
  if (ends_with_nocase(name, ".gly")) name.resize(name.size() - 4);
  if (is_family_request(name)) name = family_file_name(name);
  // NAME-centraleuropean, NAME-greek and NAME-cyrillic are the font NAME in another layout.
  int layout = mkrylgly::layout_text;
  std::string base_name = name, base_requested = requested;
  if (ends_with_nocase(base_requested, ".gly")) base_requested.resize(base_requested.size() - 4);
  for (int l = 1; l < mkrylgly::layout_count; l++) {
    const std::string tag = std::string("-") + mkrylgly::layout_names[l];
    if (name.size() > tag.size() && name.compare(name.size() - tag.size(), tag.size(), tag) == 0) {
      layout = l;
      base_name = name.substr(0, name.size() - tag.size());
      if (base_requested.size() > tag.size()) base_requested.resize(base_requested.size() - tag.size());
    }
  }
  if (!plain_name(name)) {
    complain("`%s' cannot be a metric file name", requested.c_str());
    return 1;
  }
  FontRef ref;
  // NAME-letters, NAME-symbols and NAME-extension are the math fonts of the font NAME.
  std::string font_name, why;
  // A family request names its face by family and style; any other name is a mapped
  // alias or a PostScript name.
  auto locate = [&](const std::string& n, const std::string& as_requested) {
    if (is_family_request(n)) return from_family(n, ref.file, ref.index, why);
    return from_font_map(as_requested.c_str(), ref) || from_fontconfig(n, ref);
  };
  MathKind kind = layout == mkrylgly::layout_text ? math_kind_of(name, font_name) : MathKind::none;
  bool located = kind != MathKind::none && locate(font_name, font_name);
  if (!located) {
    kind = MathKind::none;
    located = locate(base_name, base_requested);
  }
  FcFini();
  if (!located) {
    if (is_family_request(name))
      complain("%s", why.c_str());
    else
      complain("no installed font has the PostScript name `%s', and no font-name map gives a font file for it",
               base_name.c_str());
    return 1;
  }
  Face face;
  static Code codes[256];
  static std::vector<Step> steps[256];
  glyformat::Gly g;
  static MathMade math;
  bool ok = open_face(ref, face);
  uint32_t sum = 0;
  if (ok && kind != MathKind::none) {
    // The three math fonts of one face get check sums of their own.
    sum = check_sum(face, ref.index + (int(kind) << 24));
    std::string why;
    ok = make_math_font(face.hb_font, kind, sum, math, why);
    if (!ok) complain("%s: %s", name.c_str(), why.c_str());
    for (const std::string& note : math.notes) complain("%s: %s", name.c_str(), note.c_str());
    g = math.gly;
  } else if (ok) {
    measure_codes(face, layout, codes);
    shape_pairs(face, layout, codes, steps);
    // Program text keeps every ASCII character as typed: only proportional faces get
    // the typographic ligatures.
    if (!FT_IS_FIXED_WIDTH(face.ft_face)) {
      bool present[256];
      for (int c = 0; c < 256; c++) present[c] = codes[c].present;
      mkrylgly::add_typographic_ligatures(present, steps, layout == mkrylgly::layout_text);
    }
    // A face in another layout gets a check sum of its own.
    sum = check_sum(face, ref.index + (layout << 28));
    ok = build_gly(face, codes, steps, sum, g);
  }
  int upem = face.upem;
  close_face(face);
  if (!ok) return 1;
  std::string dir = genoutput::output_folder("GLYCACHE");
  if (dir.empty()) {
    complain("no folder to write %s.gly in (GLYCACHE, RYLZOOUTPUT and the current folder refuse)",
             name.c_str());
    return 1;
  }
  std::string base = dir + (dir == "/" ? "" : "/") + name;
  // The glyph map first: a metric file is never there without its map.
  std::string map = kind != MathKind::none ? math_glyph_map_text(ref, upem, sum, math)
                                            : glyph_map_text(ref, upem, sum, layout, codes);
  std::vector<uint8_t> bytes = glyformat::write_gly(g);
  if (!wholefile::write_whole(base + ".glm", map.data(), map.size()) ||
      !wholefile::write_whole(base + ".gly", bytes.data(), bytes.size())) {
    complain("cannot write %s.gly: %s", base.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s.gly\n", base.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
