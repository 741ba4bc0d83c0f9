// Math layout: turns a math list of noads into a horizontal list of characters, boxes,
// kerns, glue and penalties. Styles and sizes, the math font parameters of families 2
// and 3, fractions, radicals, accents, scripts, limits, variable delimiters and the
// spacing between atoms. Relies on the nodes, the font tables, packaging and arithmetic.
#pragma once
#include "files/fonts.h"
#include "memory/eqtb.h"
#include "memory/word.h"

namespace xryl {

// ---- Styles and sizes ----
constexpr int display_style = 0;
constexpr int text_style = 2;
constexpr int script_style = 4;
constexpr int script_script_style = 6;
constexpr int cramped = 1;  // added to a style number for its cramped form
constexpr int text_size = 0;
constexpr int script_size = 16;
constexpr int script_script_size = 32;

inline int cramped_style(int s) { return 2 * (s / 2) + cramped; }
inline int sub_style(int s) { return 2 * (s / 4) + script_style + cramped; }
inline int sup_style(int s) { return 2 * (s / 4) + script_style + (s % 2); }
inline int num_style(int s) { return s + 2 - 2 * (s / 6); }
inline int denom_style(int s) { return 2 * (s / 2) + cramped + 2 - 2 * (s / 6); }
inline int size_of_style(int s) { return s < script_style ? text_size : 16 * ((s - 2) / 2); }

// The font of family f (0 .. 15) plus size (0, 16 or 32).
inline halfword& fam_fnt(int n) { return equiv(math_font_base + n); }

// The parameters the formula needs: a symbol font (family 2) has at least 22, an
// extension font (family 3) at least 13, in every size.
constexpr int total_mathsy_params = 22;
constexpr int total_mathex_params = 13;

// Parameter n of the symbol font, or of the extension font, in size s; 0 when the font
// has fewer parameters (the formula is then refused before layout, so this only guards).
scaled mathsy(int n, int s);
scaled mathex(int n);  // in cursize
inline scaled sy_x_height(int s) { return mathsy(5, s); }
inline scaled sy_quad(int s) { return mathsy(6, s); }
inline scaled sy_num_shift_display(int s) { return mathsy(8, s); }
inline scaled sy_num_shift_text(int s) { return mathsy(9, s); }
inline scaled sy_num_shift_noline(int s) { return mathsy(10, s); }
inline scaled sy_denom_shift_display(int s) { return mathsy(11, s); }
inline scaled sy_denom_shift_text(int s) { return mathsy(12, s); }
inline scaled sy_sup_shift_display(int s) { return mathsy(13, s); }
inline scaled sy_sup_shift_text(int s) { return mathsy(14, s); }
inline scaled sy_sup_shift_cramped(int s) { return mathsy(15, s); }
inline scaled sy_sub_shift_alone(int s) { return mathsy(16, s); }
inline scaled sy_sub_shift_with_sup(int s) { return mathsy(17, s); }
inline scaled sy_sup_drop(int s) { return mathsy(18, s); }
inline scaled sy_sub_drop(int s) { return mathsy(19, s); }
inline scaled sy_delim_size_display(int s) { return mathsy(20, s); }
inline scaled sy_delim_size_text(int s) { return mathsy(21, s); }
inline scaled sy_axis_height(int s) { return mathsy(22, s); }
inline scaled ex_rule_thickness() { return mathex(8); }
inline scaled ex_upper_limit_gap() { return mathex(9); }
inline scaled ex_lower_limit_gap() { return mathex(10); }
inline scaled ex_upper_limit_rise() { return mathex(11); }
inline scaled ex_lower_limit_drop() { return mathex(12); }
inline scaled ex_limit_padding() { return mathex(13); }

// ---- State of the conversion ----
extern pointer curmlist;      // the list to convert (input of mlisttohlist)
extern int curstyle;          // the style being set, 0 .. 7
extern int cursize;           // its size: 0, 16 or 32
extern scaled curmu;          // the math unit of cursize: 1/18 of the symbol font's quad
extern bool mlistpenalties;   // insert the permitted break penalties (in-line formulas)
extern int curf;              // font found by fetch
extern int curc;              // character found by fetch
extern font_word curi;        // its glyph information word, or nullcharacter
extern const font_word nullcharacter;  // the all-zero word: no character
extern int magicoffset;       // pool index of the spacing table minus 144

// Sets curstyle to s and recomputes cursize and curmu from it.
void setcurstyle(int s);

// Locates the spacing table in the pool (start-up, and after a format is loaded).
void computemathspacing();

// ---- Constructors ----
// Makes the math field p empty (no list).
void setemptyfield(pointer p);
pointer newnoad();           // an ord_noad with three empty fields
pointer newstyle(int s);     // a style node for style s
pointer newchoice();         // a choice node with four empty lists

// ---- Building blocks (each returns a new box unless it says otherwise) ----
pointer fractionrule(scaled t);                 // a rule t high, running width
pointer overbar(pointer b, scaled k, scaled t); // kern t, rule t, kern k, box b, stacked
pointer charbox(int f, int c);                  // an hbox with the one character c of f
void stackintobox(pointer b, int f, int c);     // puts charbox(f, c) on top of vbox b
scaled heightplusdepth(int f, int c);
pointer vardelimiter(pointer d, int s, scaled v);  // delimiter word d, size s, cover v
pointer rebox(pointer b, scaled w);             // b centred in a box of width w
pointer mathglue(pointer g, scaled m);          // g in points for math unit m, one owner
void mathkern(pointer p, scaled m);             // a math kern's width in points, in place
pointer cleanbox(pointer p, int s);             // the math field p set in style s
void fetch(pointer a);                          // curf, curc, curi of the field a

// ---- The conversion ----
// Converts curmlist in style curstyle, with break penalties when mlistpenalties; the
// result is left behind scratch_list_head and the noads of the list are freed.
void mlisttohlist();

// Discards the current math list and the pending fraction.
void flushmath();

}  // namespace xryl
