// Hyphenation of the words of a paragraph: the word finder that the line breaker runs after
// each glue on its hyphenating passes, the pattern and exception lookups (hyphenate), the
// rebuilding of a word's ligatures and kerns around each break (reconstitute), and the
// exception dictionary with the exception command.
// Relies on the packed trie (typeset/trie.h), the nodes, the fonts' ligature/kern programs
// and the character loop's ligature state (control/maincontrol.h).
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

constexpr int hyph_prime = 607;     // slots of the exception hash proper
constexpr int max_hyph_letters = 63;

// ---- The word being hyphenated (the pattern command reuses hc and hyf) ----
extern uint16_t hc[max_hyph_letters + 3];  // codes hc[1 .. hn]; edges and end marker around
extern int hn;                             // letters in the word, 0 .. 63
extern uint16_t hu[max_hyph_letters + 1];  // characters as in the font; hu[0] left context
extern uint8_t hyf[max_hyph_letters + 2];  // hyf[j] odd: a hyphen may follow letter j
extern pointer ha, hb;                     // the node before the first letter; the last node
extern int hf;                             // the word's font
extern int hyfchar;                        // the font's hyphen character
extern int hyfbchar;                       // what the last letter sees on its right, 256 none
extern int curlang;                        // current language, 0 .. 255
extern int lhyf, rhyf;                     // least letters before the first, after the last hyphen
extern pointer initlist;                   // left context at position 0: character nodes
extern bool initlig;                       // initlist forms a ligature
extern bool initlft;                       // that ligature took the left boundary
extern int hyphenpassed;                   // reconstitute: a hyphen inside the stretch, 0 none

// l as a language number: 1 .. 255 as it stands, anything else 0.
inline int normlanguage(int32_t l) { return l >= 1 && l <= 255 ? l : 0; }

// ---- The exception dictionary (hyphsize + 1 slots). Word: a pool string of the low bytes
// of its letters' codes followed by the language. Slots 0 .. 606 are the hash table,
// 607 .. hyphsize - 1 overflow slots reached through hyphlink.
extern str_number* hyphword;  // the word in the slot, 0 when empty
extern pointer* hyphlist;     // one-word nodes: info is a position allowing a hyphen after it
extern uint16_t* hyphlink;    // next slot of the chain plus 1; 0 ends it
extern int hyphcount;         // words stored
extern int hyphnext;          // slot the next chain extension will use, plus 1

// Allocates the dictionary with hyphsize + 1 slots.
void allochyphexceptions();
// Every slot empty, no words, next slot 608.
void inithyphexceptions();

// The word finder at glue curp of the line breaker's sweep: may replace the word after
// curp by a rebuilt one with discretionaries. Assumes curlang, lhyf, rhyf and hyphindex.
void hyphenatefollowingword();

// Hyphenates the word found by the word finder (hc, hu, hn, ha, hb, hf, ...).
void hyphenate();

// Rebuilds hu[j ..] with hf's ligature/kern program after hold_list_head, stopping after
// the first character no ligature joins to its right neighbour; returns its position.
// b follows position n (256 none); h is the hyphen to try after odd positions (256 none).
int reconstitute(int j, int n, int b, int h);

// The exception command: reads the braced list of words for the current language.
void newhyphexceptions();

}  // namespace xryl
