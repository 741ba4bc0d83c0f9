// The hyphenation pattern trie: the linked trie that the pattern command fills (initialising
// variant only), the operations shared between patterns, and the packed trie that the
// hyphenator reads. inittrie turns the first into the last; a format file carries the packed
// arrays, hyphstart, the operations and the per-language counts.
// Relies on the equivalents (lowercase codes, current_language), the scanners and errors.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// The capacities of the trie, configured (trie_size, trie_op_size, trie_op_lang_size in
// rylzo.cnf) and clamped by readsizes: the linked and packed tries hold triesize + 1
// entries, the operations of all languages number at most trieopsize, those of one
// language at most trieoplangsize. Positions and operation numbers are 32-bit.
extern int trieopsize;      // operations of all languages together
extern int trieoplangsize;  // operations of one language

// ---- The packed trie (entries 0 .. triemax; triesize + 1 when built here, triemax + 2
// when loaded; an empty trie of 257 positions before either). Family with base b: the entry
// for character c sits at b + c and is present exactly when trietrc[b + c] == c. Every base
// b in use satisfies b + 256 <= triemax.
// While packing, free positions form a doubly linked list: trietrl next, trietro previous.
// The entry of language L in the languages' family (position 1 + L) has no operation; its
// value says how L's patterns are read (the trie_how_* fields below, 0 for the plain way).
extern uint32_t* trietrl;  // base of the entry's child family, 0 for none
extern uint8_t* trietrc;   // the entry's character; trietrc[0] is '?' once packed
extern uint32_t* trietro;  // first operation (per-language number) or a hyphenation code

// How a language's patterns are read, packed into its entry's value:
//   bit 0: prepared patterns: at each place only the longest pattern ending there counts;
//   bits 1-9: the compound level's language plus 1 (0: none): a word is first split where
//     that language's patterns allow a hyphen, then each part is hyphenated alone;
//   bits 10-15 and 16-21: the letters kept after and before each such split (1 .. 63).
constexpr uint32_t trie_how_prepared = 1;
inline uint32_t trie_how_compound(uint32_t how) { return (how >> 1) & 0x1FF; }
inline int trie_how_left(uint32_t how) { return static_cast<int>((how >> 10) & 63); }
inline int trie_how_right(uint32_t how) { return static_cast<int>((how >> 16) & 63); }
inline uint32_t trie_how(bool prepared, int compound, int left, int right) {
  return (prepared ? trie_how_prepared : 0) | static_cast<uint32_t>(compound + 1) << 1 |
         static_cast<uint32_t>(left) << 10 | static_cast<uint32_t>(right) << 16;
}
extern int triemax;        // highest packed position in use
extern int hyphstart;      // base of the family of languages with stored codes, 0 for none
extern int hyphindex;      // base of curlang's stored codes, 0: use the lowercase codes

// ---- Operations, 1 .. trieopsize (arrays of trieopsize + 1, allocated by allocops).
// Operation k raises the value hyfdistance[k] places left of the current letter to at
// least hyfnum[k] and goes on with hyfnext[k] (a per-language number, 0 ends). After
// inittrie, language L's operations sit at global places opstart[L] + 1 ..
// opstart[L] + trieused[L] in per-language order.
extern uint8_t* hyfdistance;
extern uint8_t* hyfnum;
extern uint32_t* hyfnext;
extern uint8_t* trieoplang;   // the operation's language (before sorting)
extern uint32_t* trieopval;   // its per-language number (before sorting)
extern int trieused[256];     // operations of each language, 0 .. trieoplangsize
extern int triepatterns[256]; // patterns loaded for each language (this run only)
extern int trieopptr;         // operations in use, 0 .. trieopsize
extern int maxopused;         // the largest trieused entry so far
extern int opstart[256];      // global place just before L's operations
// Open hash of operations over -trieopsize .. trieopsize (global indices, 0 empty);
// inittrie reuses it for sorting.
extern int* ophashstore;
inline int& ophashtable(int h) { return ophashstore[h + trieopsize]; }

// ---- The linked trie (initialising variant, before packing; triesize + 1 entries each).
// Node 0 is the root: triel[0] starts the pattern tree (one node per language), trier[0]
// the tree of stored hyphenation codes. Siblings are in increasing order of character.
extern uint8_t* triec;     // the node's character
extern uint32_t* trieo;    // operation number, a language's trie_how (pattern tree) or code
extern uint32_t* triel;    // first child, 0 for none
extern uint32_t* trier;    // next sibling, 0 for none
extern uint32_t* triehash; // distinct-node hash while compressing; then each family's base
extern bool* trietaken;    // the base position is used by a family
extern int trieptr;        // the last node allocated
extern int triemin[256];   // first-fit search start for a family whose smallest char is c
extern bool trienotready;  // true until the trie is packed (patterns may still be loaded)

// Allocates the operations' arrays for trieopsize operations (once; later calls keep them).
void allocops();
// Allocates the linked trie and the packed arrays with triesize + 1 entries each (zeroed),
// and the operations.
void alloctrie();
// Allocates only the three packed arrays with n entries each (zeroed).
void allocpackedtrie(int n);
// The same for arrays that are filled at once and kept (the format loader's): one block.
void allocfilledtrie(int n);
// The initialising variant's starting values: no operations, trie not ready.
void init_trie_ini();
// Empties the linked trie (start-up when no format was loaded).
void emptytrie();

// opstart from trieused: language L's operations follow those of the languages below it.
void setopstarts();

// hyphindex for curlang: the stored codes' family when curlang has one, else 0.
void sethyphindex();

// The hyphenation code of character c under hyphindex: 0 means c is not a letter.
uint16_t hyphcode(int c);

// True when the packed trie and the operations can be read without leaving their arrays:
// every base plus 256 within triemax, operation distances within a word, every operation
// number within its language. For a trie that came from a file.
bool packedtrieissound();

// The pattern commands: read patterns for the current language (initialising variant);
// prepared patterns also mark the language as read the prepared way.
void newpatterns(bool prepared = false);

// The compound-level command: the current language's words are first split by the patterns
// of another language (read as three numbers: language, letters after, letters before).
void newcompoundlevel();

// Inserts into the linked trie the pattern hc[1 .. k] with values hyf[0 .. k] for curlang.
void insertpattern(int k);

// Stores the current lowercase codes as curlang's hyphenation codes.
void storehyphcodes();

// The operation with value n at distance d followed by v, for curlang; made when new.
int newtrieop(int d, int n, int v);

// Merging identical subtries: the representative of node p (and of its subtrie).
int trienode(int p);
int compresstrie(int p);

// Packing: choose a base for the family starting at p, place its descendants, write them.
void firstfit(int p);
void triepack(int p);
void triefix(int p);

// Finishes the trie: sorts the operations by language, merges, packs, marks it ready.
void inittrie();

}  // namespace xryl
