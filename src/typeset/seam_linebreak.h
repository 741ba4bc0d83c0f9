// TEMPORARY: what the line breaker uses from packaging, the diagnostic displays, fonts,
// the semantic nest and hyphenation before those pieces land. Each block goes away (and
// linebreak.cpp includes the owner's header instead) when its owner merges; the names
// are the ones the owners will give them.
#pragma once
#include "memory/seam_savestack.h"  // curlist, nest and nestptr (another temporary seam)
#include "memory/word.h"

namespace xryl {

// ---- packaging (typeset/pack.h) ----
constexpr int exactly = 0;
constexpr int additional = 1;
extern pointer adjusttail;  // tail of the list receiving migrated material, or null
extern int packbeginline;   // first line of the paragraph while its lines are packed
// A box for list p of width w (m exactly) or natural width plus w (m additional).
pointer hpack(pointer p, scaled w, int m);
// Appends box b to the current vertical list.
void appendtovlist(pointer b);

// ---- diagnostic displays (strings/display.h) ----
extern int fontinshortdisplay;  // font last named by shortdisplay
void shortdisplay(pointer p);   // the list p in brief

// ---- fonts (files/fonts.h) ----
scaled charwidth(quarterword f, quarterword c);  // width of character c of font f
// The seam's metrics: every character of every font is 5pt wide (the width of the digits
// of the xrtext fixture font) unless a test sets another.
void seam_setcharwidth(int c, scaled w);

// ---- the semantic nest (control/nest.h; curlist itself is in memory/seam_savestack.h) ----
void pushnest();  // saves curlist and starts an empty list (head from getavail)
void popnest();   // frees head and returns to the enclosing list

// ---- hyphenation (typeset/hyphenate.h) ----
extern int curlang, lhyf, rhyf;  // language and minima of the word being looked at
extern bool trienotready;        // the initialising variant has not packed the trie yet
void inittrie();                 // packs the pattern trie
void sethyphindex();             // the stored hyphenation codes for curlang
// The word finder at glue curp of the line breaker's sweep: may insert discretionaries
// into the word after curp. Finds nothing until hyphenation lands.
void hyphenatefollowingword();

}  // namespace xryl
