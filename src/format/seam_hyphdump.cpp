// TEMPORARY stand-ins for the hyphenation part of a format (see seam_hyphdump.h).
#include "format/seam_hyphdump.h"
#include "format/fmtio.h"
#include "frame/sizes.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

namespace {
constexpr int hyph_prime = 607;
constexpr int empty_trie_max = 256;  // an empty packed trie still spans one family
constexpr int trie_op_size = 1501;
}  // namespace

// Items must leave here in the order undumphyphtables reads them; the print calls between them add
// nothing to fmtfile. With a trie maximum of 256 the part takes 1305 bytes: five 4-byte integers,
// 514 two-byte items and 257 single bytes.
void dumphyphtables() {
  dumpint(0);         // no exceptions
  dumpint(hyphsize);  // the next free slot of an empty dictionary
  printnl(s_empty);
  printint(0);
  print(s_fmt_hyph_exc);
  printchar('s');
  dumpint(empty_trie_max);
  dumpint(0);  // no language has stored hyphenation codes
  for (int k = 0; k <= empty_trie_max; ++k) {
    const uint16_t zero16 = 0;
    do_dump(&zero16, 2, 1, fmtfile);
  }
  for (int k = 0; k <= empty_trie_max; ++k) {
    const uint16_t zero16 = 0;
    do_dump(&zero16, 2, 1, fmtfile);
  }
  for (int k = 0; k <= empty_trie_max; ++k) {
    const uint8_t zero8 = 0;
    do_dump(&zero8, 1, 1, fmtfile);
  }
  dumpint(0);  // no operations
  printnl(s_fmt_trie_intro);
  printint(empty_trie_max);
  print(s_fmt_trie_has);
  printint(0);
  print(s_fmt_trie_op);
  printchar('s');
  print(s_fmt_trie_outof);
  printint(trie_op_size);
}

// Checks and discards: values are tested against the limits but stored in no table. False leaves
// fmtfile just after the offending item, while a short read ends the process inside do_undump.
bool undumphyphtables() {
  const int count = undumpint();
  if (count < 0 || count > hyphsize) return false;
  const int nextfree = undumpint();
  if (nextfree < hyph_prime || nextfree > hyphsize) return false;
  for (int k = 0; k < count; ++k) {
    // The slot is the low half and the link the high half, so 131077 means slot 5, link 2.
    const uint32_t slotlink = static_cast<uint32_t>(undumpint());
    if (slotlink % 65536 >= static_cast<uint32_t>(hyphsize)) return false;
    if (slotlink / 65536 > static_cast<uint32_t>(hyphsize)) return false;
    undumpint();
    undumpint();
  }
  const int triemax = undumpint();
  if (triemax < 0 || triemax > triesize) return false;
  const int start = undumpint();
  if (start < 0 || start > triemax) return false;
  // Two consecutive arrays are skipped in pairs; only the total of 2 * (triemax + 1) two-byte
  // items matters.
  for (int k = 0; k <= triemax; ++k) {
    uint16_t x;
    do_undump(&x, 2, 1, fmtfile);
    do_undump(&x, 2, 1, fmtfile);
  }
  for (int k = 0; k <= triemax; ++k) {
    uint8_t c;
    do_undump(&c, 1, 1, fmtfile);
  }
  const int ops = undumpint();
  if (ops < 0 || ops > trie_op_size) return false;
  for (int k = 0; k < ops; ++k) {
    uint8_t b;
    uint16_t n;
    do_undump(&b, 1, 1, fmtfile);
    do_undump(&b, 1, 1, fmtfile);
    do_undump(&n, 2, 1, fmtfile);
  }
  // Languages must strictly descend from at most 255 and their counts add up to ops: for ops 5,
  // the pairs (3, 2) and (0, 3) bring left to 3, then 0. With no operations nothing is read,
  // matching dumphyphtables, which writes no pairs.
  for (int left = ops, last = 256; left > 0;) {
    const int lang = undumpint();
    const int n = undumpint();
    if (lang < 0 || lang >= last || n < 1 || n > left) return false;
    left -= n;
    last = lang;
  }
  return true;
}

}  // namespace xryl
