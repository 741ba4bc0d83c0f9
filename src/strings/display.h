// Diagnostic displays: token lists, node lists, meanings and single equivalents. Everything
// prints through the selector (strings/print.h); node displays keep their nesting prefix in
// the string under construction in the pool.
#pragma once
#include "memory/word.h"

namespace xryl {

extern int depththreshold;      // deepest prefix a node display descends to
extern int breadthmax;          // most items a node display shows per level
extern int fontinshortdisplay;  // font of the last character shortdisplay printed

// Shows the token list p in about l characters (tally counts them; it is reset here),
// ending in an elision mark when the limit cuts it short. Calls settrickcount when it
// reaches q, for the context display.
void showtokenlist(pointer p, pointer q, int l);

// Shows a reference-counted token list (p is its count node, or null) without limit.
void tokenshow(pointer p);

// Shows curcmd and curchr in words, and the body of a macro or a current mark.
void printmeaning();

// A node list in brief: characters as text, boxes and the like as "[]", rules as "|",
// glue as a space, formulas as "$". Fonts are named when they change.
void shortdisplay(int p);

// A character node: its font's identifier and the character.
void printfontandchar(int p);

// The token list of a mark or a write (p is its count node), in braces.
void printmark(int p);

// A rule dimension, "*" when it is running.
void printruledimen(scaled d);

// A glue component d of the given order; s is the unit printed for finite order (0: none).
void printglue(scaled d, int order, str_number s);

// A glue specification with unit s (0: none); "*" when p is not a lower-area pointer.
void printspec(int p, str_number s);

// Math fields: a family and character, a delimiter as one hexadecimal number, a nucleus
// or script under the prefix character c, and a style.
void printfamandchar(pointer p);
void printdelimiter(pointer p);
void printsubsidiarydata(pointer p, int c);
void printstyle(int c);

// The node list p in full, every item on its own line under the current prefix, within
// depththreshold and breadthmax.
void shownodelist(int p);

// Shows the box (or list) p with the limits of the box-display parameters.
void showbox(pointer p);

// The name of mode m, as in "vertical mode".
void printmode(int m);

// Equivalents-table location n: its name, "=", its value.
void showeqtb(pointer n);

}  // namespace xryl
