// TEMPORARY: what the line breaker uses from the semantic nest and hyphenation before
// those pieces land. Each block goes away (and linebreak.cpp includes the owner's header
// instead) when its owner merges; the names are the ones their owners will use.
#pragma once
#include "memory/seam_savestack.h"   // curlist, nest and nestptr (another temporary seam)
#include "memory/word.h"
#include "typeset/seam_packaging.h"
#include "control/nest.h"

namespace xryl {

// ---- the semantic nest: the real one ----

// ---- hyphenation (typeset/hyphenate.h) ----
extern int curlang, lhyf, rhyf;  // language and minima of the word being looked at
extern bool trienotready;        // the initialising variant has not packed the trie yet
void inittrie();                 // packs the pattern trie
void sethyphindex();             // the stored hyphenation codes for curlang
// The word finder at glue curp of the line breaker's sweep: may insert discretionaries
// into the word after curp. Finds nothing until hyphenation lands.
void hyphenatefollowingword();

}  // namespace xryl
