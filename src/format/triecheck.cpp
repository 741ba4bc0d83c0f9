// The loaded trie's lookup check and the family table a format carries for it
// (format/triecheck.h). A lookup for language L starts in L's root family and follows, from
// each entry it matches, the family at that entry's link; it gives up past the depth a
// word of 63 letters and its two edges reach.
#include "format/triecheck.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "typeset/hyphenate.h"
#include "typeset/trie.h"

namespace xryl {

namespace {

constexpr int max_depth = max_hyph_letters + 2;

// reach[g]: how far left the chain starting at the operation in global place g raises a
// value. Assumes each operation's successor is an earlier one of its own language.
std::vector<int> operationreach() {
  std::vector<int> reach(static_cast<std::size_t>(trieopptr) + 1);
  for (int l = 0; l <= 255; ++l)
    for (int v = 1; v <= trieused[l]; ++v) {
      const int g = opstart[l] + v;
      reach[g] = std::max<int>(hyfdistance[g], hyfnext[g] == 0 ? 0 : reach[opstart[l] + hyfnext[g]]);
    }
  return reach;
}

// Whether operation v may stand at an entry of language l reached at depth d: one of l's
// numbers whose chain raises values at most d places to the left (a value d places left of
// an entry at depth d lands on the left edge at the furthest).
bool operationfits(const std::vector<int>& reach, int l, int64_t v, int d) {
  return v <= trieused[l] && (v == 0 || reach[static_cast<std::size_t>(opstart[l] + v)] <= d);
}

// The families of the packed trie, as chains of their members, and the breadth-first walk
// of the families a language's lookups reach. Position z belongs to base z - trietrc[z];
// family b's first member is b + firstchar[b] when that position's character is
// firstchar[b] (else the family has none), and each member's next lies nextmember[z]
// positions further (0 for the last). A member lies within 255 positions of its base, so a
// byte holds each link: the walk adds three bytes a position to the run's memory, since
// fresh pages cost a production run more than the walk itself.
struct familywalk {
  std::size_t n = static_cast<std::size_t>(triemax) + 1;
  std::vector<uint8_t> firstchar, nextmember;
  std::vector<uint32_t> level, nextlevel;  // bases at the depth being walked, at the next

  // depth: n entries, used as scratch here.
  explicit familywalk(std::vector<uint8_t>& depth) : firstchar(n), nextmember(n) {
    depth.assign(n, trie_family_unreached);
    for (std::size_t z = n; z-- > 0;) {
      const uint8_t c = trietrc[z];
      if (c > z) continue;
      const std::size_t b = z - c;
      nextmember[z] = depth[b] == trie_family_unreached ? 0 : static_cast<uint8_t>(firstchar[b] - c);
      firstchar[b] = c;
      depth[b] = 0;  // the family has members
    }
  }

  // Calls f on each member of the family at base b.
  template <class F>
  void members(std::size_t b, F f) const {
    std::size_t z = b + firstchar[b];
    if (trietrc[z] != firstchar[b]) return;
    for (;; z += nextmember[z]) {
      f(z);
      if (nextmember[z] == 0) return;
    }
  }

  // Fills depth (n entries) with the least depth at which language l's lookups reach the
  // family at each base, up to max_depth, or trie_family_unreached. All members of a
  // family lie at the same depth, one more than the first entry met that leads to it, so
  // each family is walked once, from both starts at once: the root family's edge member
  // (depth 0, whose family is the next level) and its other members (depth 1).
  void walk(int l, std::vector<uint8_t>& depth) {
    std::fill(depth.begin(), depth.end(), trie_family_unreached);
    auto meet = [&](uint32_t b, int d) {
      if (depth[b] != trie_family_unreached) return;
      depth[b] = static_cast<uint8_t>(d);
      nextlevel.push_back(b);
    };
    const uint32_t root = trietrl[1 + l];
    depth[root] = 1;
    nextlevel.clear();
    const bool edge = trietrc[root] == 0;
    if (edge) meet(trietrl[root], 1);
    for (int d = 1; d < max_depth; ++d) {
      level.swap(nextlevel);
      nextlevel.clear();
      if (d == 1)
        members(root, [&](std::size_t z) {
          if (z != root || !edge) meet(trietrl[z], 2);
        });
      if (level.empty() && nextlevel.empty()) break;
      // A family's words are fetched a few families ahead: the walk jumps about the trie.
      constexpr std::size_t ahead = 8;
      for (std::size_t i = 0; i < level.size(); ++i) {
        if (i + ahead < level.size()) __builtin_prefetch(&firstchar[level[i + ahead]]);
        if (i + ahead / 2 < level.size()) {
          const std::size_t z = level[i + ahead / 2] + firstchar[level[i + ahead / 2]];
          __builtin_prefetch(&trietrl[z]);
          __builtin_prefetch(&nextmember[z]);
        }
        members(level[i], [&](std::size_t z) { meet(trietrl[z], d + 1); });
      }
    }
  }
};

bool haslanguage(int l) { return trietrc[1 + l] == l; }

// The lookups' check without a table: each language's walk, then a pass along the trie
// checking the operations of the families it met.
bool walksfit() {
  std::vector<uint8_t> depth;
  familywalk families(depth);
  const std::vector<int> reach = operationreach();
  for (int l = 0; l <= 255; ++l) {
    if (!haslanguage(l)) continue;
    families.walk(l, depth);
    const std::size_t root = trietrl[1 + l];
    for (std::size_t z = 0; z < families.n; ++z) {
      if (z < trietrc[z]) continue;
      const std::size_t b = z - trietrc[z];
      if (depth[b] == trie_family_unreached) continue;
      const int d = b == root && trietrc[z] == 0 ? 0 : depth[b];
      if (!operationfits(reach, l, trietro[z], d)) return false;
    }
  }
  return true;
}

// The shared families' pairs by base: an open hash of the bases, each with where its
// pairs start and end in the ordered list (many entries link to a few shared families).
struct sharedindex {
  struct slot {
    uint32_t base = UINT32_MAX, from = 0, to = 0;
  };
  std::vector<slot> slots;
  explicit sharedindex(const triefamilies& t) {
    std::size_t size = 16;
    while (size < 2 * t.sharedcount) size *= 2;
    slots.resize(size);
    for (std::size_t i = 0; i < t.sharedcount;) {
      const uint32_t base = static_cast<uint32_t>(t.shared[i] >> 16);
      std::size_t j = i;
      while (j < t.sharedcount && t.shared[j] >> 16 == base) ++j;
      slot& s = find(base);
      s = {base, static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
      i = j;
    }
  }
  // The slot of base, or the free slot where it would go.
  slot& find(uint32_t base) {
    std::size_t h = (base * 2654435761u) & (slots.size() - 1);
    while (slots[h].base != base && slots[h].base != UINT32_MAX) h = (h + 1) & (slots.size() - 1);
    return slots[h];
  }
};

// The lookups' check with a table, in one pass: every language's root family is given to
// it at depth 1, and every entry of a family the table gives to language L at depth d (one of
// several, for a shared family) carries an operation that fits there and links to a family
// the table gives to L at depth d + 1 or less. Along any lookup of L, then, each family
// met is given to L at no more than the depth it is met at, so its operations fit where
// the lookup meets them.
bool tablefits(const triefamilies& t) {
  const std::size_t n = static_cast<std::size_t>(triemax) + 1;
  // The pairs: in order, one per language of a shared family, with a depth a lookup gets to.
  for (std::size_t i = 0; i < t.sharedcount; ++i) {
    const uint64_t p = t.shared[i], base = p >> 16;
    const int l = static_cast<int>((p >> 8) & 0xFF), d = static_cast<int>(p & 0xFF);
    if (base >= n || t.depth[base] != trie_family_shared || !haslanguage(l) || d > max_depth ||
        (i > 0 && p >> 8 <= t.shared[i - 1] >> 8))
      return false;
  }
  sharedindex index(t);
  const std::vector<int> reach = operationreach();
  // Per language, the shared family it last asked about and the depth it is given there
  // (unreached when none): the entries of a language's leaves mostly link to one.
  struct asked {
    uint32_t base = UINT32_MAX;
    int depth = trie_family_unreached;
  };
  asked last[256];
  // Whether the family at base k is given to language l at depth d or less.
  auto given = [&](uint32_t k, int l, int d) {
    if (t.depth[k] == trie_family_empty) return true;
    if (t.depth[k] != trie_family_shared) return t.depth[k] <= d && t.language[k] == l;
    asked& a = last[l];
    if (a.base != k) {
      a = {k, trie_family_unreached};
      const sharedindex::slot& s = index.find(k);
      for (uint32_t i = s.from; i < s.to; ++i)
        if (((t.shared[i] >> 8) & 0xFF) == static_cast<uint64_t>(l)) a.depth = t.shared[i] & 0xFF;
    }
    return a.depth <= d;
  };
  // The entry at z of the family at base b, given to language l at depth d: the edge
  // member of l's root family is met at depth 0.
  auto entryfits = [&](std::size_t z, std::size_t b, int l, int d) {
    const int e = trietrc[z] == 0 && b == trietrl[1 + l] ? 0 : d;
    return operationfits(reach, l, trietro[z], e) && (e >= max_depth || given(trietrl[z], l, e + 1));
  };
  // The pass also holds every link to a base inside the trie, as packedtrieissound does.
  const uint32_t lastbase = static_cast<uint32_t>(triemax - 256);
  if (hyphstart > static_cast<int>(lastbase)) return false;
  // The common entry (of a family given to one language, linking to a family given to
  // one or to none) is checked with few branches: the pass meets every entry, and
  // waiting on mispredicted branches was most of its time.
  // (What the loop reads is held in locals: the compiler cannot tell the arrays behind
  // the shared pointers apart from what a call may change.)
  uint32_t rootof[256];
  int64_t usedof[256];
  int startof[256];
  for (int l = 0; l <= 255; ++l) {
    rootof[l] = haslanguage(l) ? trietrl[1 + l] : UINT32_MAX;
    usedof[l] = trieused[l];
    startof[l] = opstart[l];
  }
  const uint32_t* const trl = trietrl;
  const uint32_t* const tro = trietro;
  const uint8_t* const trc = trietrc;
  const uint8_t* const depth = t.depth;
  const uint8_t* const language = t.language;
  const int* const chains = reach.data();
  bool outside = false;
  for (std::size_t z = 0; z < n; ++z) {
    const uint32_t k = trl[z];
    outside |= k > lastbase;
    const uint8_t c = trc[z];
    if (c > z) continue;
    const std::size_t b = z - c;
    const int d = depth[b];
    if (d >= trie_family_empty) {
      if (d == trie_family_unreached) continue;
      if (d == trie_family_empty || outside) return false;  // a member after all
      const sharedindex::slot& s = index.find(static_cast<uint32_t>(b));
      for (uint32_t i = s.from; i < s.to; ++i)
        if (!entryfits(z, b, static_cast<int>((t.shared[i] >> 8) & 0xFF),
                       static_cast<int>(t.shared[i] & 0xFF)))
          return false;
      continue;
    }
    const int l = language[b];
    const int64_t v = tro[z];
    const int e = c == 0 && b == rootof[l] ? 0 : d;  // the edge member is met at depth 0
    const bool used = v <= usedof[l];
    const int chain = chains[startof[l] + (used ? v : 0)];
    bool fits = (rootof[l] != UINT32_MAX) & (d <= max_depth) & used & ((v == 0) | (chain <= e));
    if (e < max_depth && !outside) {
      const int dk = depth[k];
      fits &= dk == trie_family_shared ? given(k, l, e + 1)
                                       : (dk == trie_family_empty) | ((dk <= e + 1) & (language[k] == l));
    }
    if (!fits) return false;
  }
  if (outside) return false;
  for (int l = 0; l <= 255; ++l)  // (the links of 1 + l were among those checked above)
    if (haslanguage(l) && !given(trietrl[1 + l], l, 1)) return false;
  return true;
}

}  // namespace

bool triefamilytable(std::vector<uint8_t>& depth, std::vector<uint8_t>& language,
                     std::vector<uint64_t>& shared) {
  std::vector<uint8_t> met;
  familywalk families(met);
  depth.assign(families.n, trie_family_unreached);
  language.assign(families.n, 0);
  shared.clear();
  auto pair = [](std::size_t b, int l, int d) {
    return uint64_t{b} << 16 | uint64_t(l) << 8 | uint64_t(d);
  };
  for (int l = 0; l <= 255; ++l) {
    if (!haslanguage(l)) continue;
    families.walk(l, met);
    for (std::size_t b = 0; b < families.n; ++b) {
      if (met[b] == trie_family_unreached) continue;
      if (depth[b] == trie_family_unreached) {
        depth[b] = met[b];
        language[b] = static_cast<uint8_t>(l);
        continue;
      }
      if (depth[b] != trie_family_shared) {
        shared.push_back(pair(b, language[b], depth[b]));
        depth[b] = trie_family_shared;
        language[b] = 0;
      }
      shared.push_back(pair(b, l, met[b]));
    }
  }
  // Bases without members are only marked, whoever reaches them.
  for (std::size_t b = 0; b < families.n; ++b) {
    bool empty = depth[b] != trie_family_unreached;
    families.members(b, [&](std::size_t) { empty = false; });
    if (empty) {
      depth[b] = trie_family_empty;
      language[b] = 0;
    }
  }
  std::erase_if(shared, [&](uint64_t p) { return depth[p >> 16] == trie_family_empty; });
  std::sort(shared.begin(), shared.end());
  return shared.size() <= trie_shared_per_position * families.n;
}

bool trielookupsfit(const triefamilies& table) {
  if (!(table.depth != nullptr ? tablefits(table) : packedtrieissound() && walksfit()))
    return false;
  for (int l = 0; l <= 255; ++l) {
    if (trietrc[hyphstart + l] != l) continue;
    const int b = trietrl[hyphstart + l];
    for (int c = 0; c <= 255; ++c)
      if (trietrc[b + c] == c && trietro[b + c] > 255) return false;
  }
  return true;
}

}  // namespace xryl
