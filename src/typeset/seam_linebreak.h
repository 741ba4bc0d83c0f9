// TEMPORARY: what the line breaker uses from the semantic nest and hyphenation before
// those pieces land. Each block goes away (and linebreak.cpp includes the owner's header
// instead) when its owner merges; the names are the ones their owners will use.
#pragma once
#include "memory/seam_savestack.h"   // curlist, nest and nestptr (another temporary seam)
#include "memory/word.h"
#include "typeset/seam_packaging.h"  // tail() (likewise)

namespace xryl {

// ---- the semantic nest (control/nest.h) ----
// curlist is the save stack's stand-in and tail() packaging's; these two keep them in
// step: the current list's tail is tail(), curlist.tailfield holds it while saved.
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
