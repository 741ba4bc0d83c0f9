// The check of a loaded packed trie's lookups, and the table of the trie's families that a
// format carries so that the check is one pass along the trie. Relies on the packed trie
// and its operations (typeset/trie.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xryl {

// The family table: per base of the packed trie, the language whose lookups reach the
// family there and the least depth they reach it at (depths count from the word's first
// letter; the left edge stands at 0, so the members of a language's root family lie at 1
// but its edge member at 0). A family no lookup reaches is marked unreached; a family
// that several languages reach (equal parts of their patterns' trees, packed once) is
// marked shared, and the table lists a language and depth for each of them. A base with
// no members (that of every leaf's empty family among them) is marked empty: a lookup
// finds nothing there.
constexpr uint8_t trie_family_unreached = 255;
constexpr uint8_t trie_family_shared = 254;
constexpr uint8_t trie_family_empty = 253;
struct triefamilies {
  const uint8_t* depth = nullptr;     // per base: a depth or one of the marks
  const uint8_t* language = nullptr;  // per base not shared
  // The shared families' languages and depths, ordered by base and then language: each
  // pair is base * 65536 + language * 256 + depth, as a format stores it.
  const uint64_t* shared = nullptr;
  std::size_t sharedcount = 0;
};
// The pairs listed for shared families are at most this many per position of the trie.
constexpr int trie_shared_per_position = 4;

// Makes the table for the packed trie as it stands (triemax + 1 entries in depth and
// language); false when it has more shared pairs than a format may list.
bool triefamilytable(std::vector<uint8_t>& depth, std::vector<uint8_t>& language,
                     std::vector<uint64_t>& shared);

// Whether the hyphenator's lookups in the loaded trie stay inside the word and the
// operations: every entry a lookup can reach for language L carries an operation number of
// L whose chain raises values no further left than the word's start, and every stored
// hyphenation code is a character code. With a family table (table.depth not null) one
// pass checks the table and the entries against it; without one, each language's families
// are walked. Either way every link leads to a base inside the trie (packedtrieissound).
// Assumes the operations' own checks.
bool trielookupsfit(const triefamilies& table);

}  // namespace xryl
