// The scanners: keywords, braces, integers in every radix, dimensions with their units,
// glue, rule sizes, fonts, internal quantities with their coercions, and the expressions
// of extended mode. Relies on expansion (getxtoken), the tables, memory and arithmetic.
#pragma once
#include "memory/word.h"

namespace xryl {

// Value levels, in increasing order; a value may be coerced down, never up.
constexpr int lvl_int = 0;    // an integer
constexpr int lvl_dimen = 1;  // a scaled dimension
constexpr int lvl_glue = 2;   // a glue specification
constexpr int lvl_mu = 3;     // a math glue specification
constexpr int lvl_ident = 4;  // a font identifier's equivalents location
constexpr int lvl_tok = 5;    // a token list
// The same levels under the names the command routines use.
constexpr int int_val = lvl_int, dimen_val = lvl_dimen, glue_val = lvl_glue, mu_val = lvl_mu,
              ident_val = lvl_ident, tok_val = lvl_tok;

constexpr scaled default_rule = 26214;  // 0.4pt, the thickness of an unsized rule

extern int32_t curval;   // the value just scanned (a glue value carries one reference)
extern int curvallevel;  // its level, lvl_int .. lvl_tok
extern int radix;        // 8, 10 or 16 after a numeric constant, else 0
extern int curorder;     // infinity order of the last stretch or shrink scanned, 0 .. 3
extern int32_t magset;   // the magnification fixed by its first use, 0 before

// Skips blanks and relax commands and requires a begin-group token; a missing one is
// reported and assumed (curtok, curcmd and curchr then describe a left brace).
void scanleftbrace();
// Skips blanks and one optional other-character "=".
void scanoptionalequals();
// Consumes pool string s as a keyword (either case, spaces before it skipped) and says
// whether it was there; a partial match is put back whole.
bool scankeyword(str_number s);

// Integers in a fixed range; a value outside is reported and becomes 0.
void scaneightbitint();        // 0 .. 255
void scancharnum();            // 0 .. 255
// The character a layout's character command (\greekchar ...) sets: the next character
// token as it stands (an active character by its code; how UTF-8 input's marked
// characters come), or else a number 0 .. 255, as \char takes it.
int scanlayoutchar();
// A layout's character in a formula: scans it and says it is left out.
void layoutcharinmath();
void scanfourbitint();         // 0 .. 15
void scanfifteenbitint();      // 0 .. 32767
void scantwentysevenbitint();  // 0 .. 134217727
void scanregisternum();        // 0 .. maxregnum

// An internal font number in curval; anything else is reported and gives the null font.
void scanfontident();
// Makes the magnification parameter valid and fixes it for the rest of the run.
void preparemag();

// Reads the internal quantity that curcmd and curchr begin, coerced down to at most level
// and negated if negative; leaves curval and curvallevel. Quantities nested inside it (a
// register whose number is a register ...) count against the expansion depth, and too many
// end in that overflow.
void scansomethinginternal(int level, bool negative);

// An integer in curval (radix set for constants).
void scanint();
// A dimension in curval: mu selects math units, inf allows the infinite orders (curorder),
// shortcut says the integer part is already in curval.
void scandimen(bool mu, bool inf, bool shortcut);
inline void scannormaldimen() { scandimen(false, false, false); }
// A glue specification of level lvl_glue or lvl_mu in curval; the caller owns it.
void scanglue(int level);
inline void scannormalglue() { scanglue(lvl_glue); }
inline void scanmuglue() { scanglue(lvl_mu); }
// An expression of the level in curvallevel (extended mode); glue results are owned.
void scanexpr();
// A new rule node with the sizes given by the keywords after a rule command.
pointer scanrulespec();
// A balanced text without expansion, after scratch_list_head; curval is its last node.
void scangeneraltext();
// Reports glue units that do not mix.
void muerror();

// The expression arithmetic: each sets aritherror and gives 0 when the result cannot fit.
int32_t addorsub(int32_t x, int32_t y, int32_t maxanswer, bool negative);
int32_t quotient(int32_t n, int32_t d);
int32_t fract(int32_t x, int32_t n, int32_t d, int32_t maxanswer);

}  // namespace xryl
