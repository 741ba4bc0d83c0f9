// The hash of multi-letter control-sequence names: lookup with insertion, and the entry of
// primitives. Relies on eqtb.h (slots are eqtb locations), the string pool and the line buffer.
#pragma once
#include "memory/eqtb.h"

namespace xryl {

constexpr int hash_prime = 8501;  // the hash function's modulus; chains start at 514 + h

extern int hashused;    // lowest main-area slot handed out so far; starts at 10514
extern int hashhigh;    // extra slots above 16024 in use, 0 .. hashextra
extern int cscount;     // multi-letter names created (statistics)
extern bool nonewcontrolsequence;  // true: unknown names give undefined_control_sequence

// The hash value of the l >= 1 bytes at buffer[j ..], 0 .. hash_prime - 1.
int hashcode(int j, int l);

// The location of the name buffer[j .. j+l-1] (l >= 2), entered as a new name unless
// nonewcontrolsequence is set (then undefined_control_sequence). A string under
// construction in the pool survives the creation intact. Ends the run with the capacity
// overflow when the hash or the pool is full.
int idlookup(int j, int l);

// Enters the primitive named by pool string s with command c and modifier o at level 1 and
// returns its location. Multi-letter names keep s as their text (no second copy in the pool).
// Assumes names may be created (nonewcontrolsequence false) and no string is under
// construction.
int primitive(str_number s, int c, halfword o);

}  // namespace xryl
