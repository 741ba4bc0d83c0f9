// Font metric files: the one array fontinfo shared by every loaded font, the per-font
// arrays locating each font's tables in it, the metric accessors, loading and checking a
// metric file, the font-definition command, font parameters, character nodes and the
// character-substitution layer. Relies on the pool, printing and errors, file names
// (files/filenames.h) and the file search.
#pragma once
#include <cstdint>
#include "fileformats/metricfile.h"
#include "memory/word.h"

namespace xryl {

// One word of fontinfo: a scaled value or the four bytes of a glyph information word, a
// ligature/kern instruction or an extensible recipe (b0 first in file order).
union font_word {
  int32_t sc;
  struct {
    uint8_t b3, b2, b1, b0;
  } qqqq;
};
static_assert(sizeof(font_word) == 4, "a font word is 32 bits");

constexpr int null_font = 0;
constexpr int non_char = 256;           // no boundary character
constexpr int non_address = 0;          // no boundary program
constexpr int font_base = 0;            // the first font number

// Character tags (low two bits of byte 2 of a glyph information word).
constexpr int no_tag = 0;
constexpr int lig_tag = 1;
constexpr int list_tag = 2;
constexpr int ext_tag = 3;

using metricfile::kern_flag;  // operation byte of a kern instruction
using metricfile::stop_flag;  // skip byte of a program's last instruction

// Font parameter numbers.
constexpr int slant_code = 1;
constexpr int space_code = 2;
constexpr int space_stretch_code = 3;
constexpr int space_shrink_code = 4;
constexpr int x_height_code = 5;
constexpr int quad_code = 6;
constexpr int extra_space_code = 7;

extern font_word* fontinfo;      // fontmemsize + 1 words, zero-filled at allocation
extern int fmemptr;              // first unused word of fontinfo
extern int fontptr;              // largest font number in use

// Per-font arrays, fontmax + 1 entries each (index: font number).
extern font_word* fontcheck;     // the file's check sum
extern scaled* fontsize;         // size in use
extern scaled* fontdsize;        // design size
extern int* fontparams;          // parameters, at least 7
extern str_number* fontname;     // file name as given in the definition
extern str_number* fontarea;     // directory part as given
extern int* fontbc;              // smallest character code (1 in an empty font)
extern int* fontec;              // largest character code (0 in an empty font)
extern pointer* fontglue;        // cached interword glue, or null
extern bool* fontused;           // defined in the page description file already
extern int* hyphenchar;          // the font's hyphen character
extern int* skewchar;            // the font's skew character
extern int* bcharlabel;          // fontinfo index of the boundary program, 0 when none
extern int* fontbchar;           // boundary character, non_char when none
extern int* fontfalsebchar;      // fontbchar, or non_char when that is a real character
extern int* charbase;            // glyph word of c at charbase + c
extern int* widthbase;
extern int* heightbase;
extern int* depthbase;
extern int* italicbase;
extern int* ligkernbase;
extern int* kernbase;            // kern amount of op, r at kernbase + 256*op + r
extern int* extenbase;
extern int* parambase;           // parameter n at parambase + n

// Allocates fontinfo (zero-filled) and the per-font arrays for fontmemsize and fontmax;
// at least one more entry than fontptr so a loaded format always fits.
void allocfontarrays();

// Marks every font as not yet defined in the page description file.
void allocfontused();

// Makes font 0 the null font: fontptr 0, fmemptr 7, seven zero parameters. Assumes the
// arrays are allocated and the pool holds the table's strings.
void initnullfont();

// Raw metric access (no substitution): the glyph word of c and the fields read through it.
inline font_word raw_glyph_info(int f, int c) { return fontinfo[charbase[f] + c]; }
inline bool char_exists(font_word ci) { return ci.qqqq.b0 > 0; }
inline int char_tag(font_word ci) { return ci.qqqq.b2 % 4; }
inline int rem_byte(font_word ci) { return ci.qqqq.b3; }
inline scaled charwidth(int f, font_word ci) { return fontinfo[widthbase[f] + ci.qqqq.b0].sc; }
inline scaled charheight(int f, int hd) { return fontinfo[heightbase[f] + hd / 16].sc; }
inline scaled chardepth(int f, int hd) { return fontinfo[depthbase[f] + hd % 16].sc; }
inline int height_depth(font_word ci) { return ci.qqqq.b1; }
inline scaled charitalic(int f, font_word ci) { return fontinfo[italicbase[f] + ci.qqqq.b2 / 4].sc; }
inline scaled& font_param(int f, int n) { return fontinfo[parambase[f] + n].sc; }

// Ligature/kern instructions: skip, next character, operation, remainder.
inline metricfile::lkword lkword_of(font_word w) {
  return {w.qqqq.b0, w.qqqq.b1, w.qqqq.b2, w.qqqq.b3};
}
// The instruction at fontinfo index k: the reader metricfile's stepping routine takes.
inline metricfile::lkword lkword_at(int k) { return lkword_of(fontinfo[k]); }
inline int skip_byte(font_word w) { return w.qqqq.b0; }
inline int next_char(font_word w) { return w.qqqq.b1; }
inline int op_byte(font_word w) { return w.qqqq.b2; }
// Index in fontinfo of the first instruction of the program of glyph word ci.
inline int ligkernstart(int f, font_word ci) { return ligkernbase[f] + rem_byte(ci); }
// Index of the real first instruction when its first word w redirects (skip above 128).
inline int ligkernrestart(int f, font_word w) {
  return ligkernbase[f] + 256 * op_byte(w) + rem_byte(w);
}
// The amount of kern instruction w.
inline scaled charkern(int f, font_word w) {
  return fontinfo[kernbase[f] + 256 * op_byte(w) + rem_byte(w)].sc;
}
// An extensible recipe: top, middle, bottom, repeatable.
inline font_word exten_recipe(int f, font_word ci) { return fontinfo[extenbase[f] + rem_byte(ci)]; }
inline int ext_top(font_word w) { return w.qqqq.b0; }
inline int ext_mid(font_word w) { return w.qqqq.b1; }
inline int ext_bot(font_word w) { return w.qqqq.b2; }
inline int ext_rep(font_word w) { return w.qqqq.b3; }

// The glyph word standing for c in f, with substitution; every metric lookup of the engine
// goes through this (it may log a no-substitution line).
// Inline, for the character loop, the packers and the line breaker, which ask for every
// character: without substitution the answers are c and its raw word (none outside the
// font's codes); the substituting cases are out of line.
extern bool subrylenabledp;  // the character-substitution extension is on
int effectivecharsubstituting(bool err_p, int f, int c);
font_word effectivecharinfosubstituting(int f, int c);
inline int effectivechar(bool err_p, int f, int c) {
  return subrylenabledp ? effectivecharsubstituting(err_p, f, c) : c;
}
inline font_word effectivecharinfo(int f, int c) {
  if (subrylenabledp) return effectivecharinfosubstituting(f, c);
  return c >= fontbc[f] && c <= fontec[f] ? raw_glyph_info(f, c) : font_word{0};
}
inline font_word glyph_info(int f, int c) {
  return fontinfo[charbase[f] + (subrylenabledp ? effectivecharsubstituting(true, f, c) : c)];
}

// Loads the metric file area+name at request s for control sequence u (messages only):
// s >= 0 a size, -1000 the design size, other negative s a scale of -s/1000. Returns the
// new font, or null_font after the error (not found, bad file, no room).
int readfontinfo(int u, str_number nom, str_number aire, scaled s);

// True when font f's ligature/kern program (nl instructions; boundary character bchar and
// program bchlabel, nl when none) lets some pair of characters loop forever. Also run on
// the fonts of a loaded format.
bool ligaturecycle(int f, int bc, int ec, int nl, int bchar, int bchlabel);

// The font-definition command; a >= 4 defines globally.
void newfont(int a);

// Scans a parameter number and a font, leaving in curval the fontinfo index of that
// parameter (the scratch word fmemptr after an error). writing: about to be assigned.
void findfontdimen(bool writing);

// A character node for c in f, or null after the missing-character warning.
pointer newcharacter(int f, int c);

extern int reportmissingchars;  // positive: a missing character is also told on the terminal,
                                // once per font and code, and counted
extern int missingcharcount;    // the characters told so, for the run's last lines

// The missing-character line in the transcript (when trace_missing_chars is positive), and
// on the terminal too the first time a code of a font is missing when reportmissingchars is.
void charwarning(int f, int c, int layout = -1);  // layout -1: f's own
// Forgets the characters told missing and their count (a new run).
void resetmissingchars();

// The font's name, and its size when that is not the design size (command displays).
void printfontselection(int f);

}  // namespace xryl
