// The hash of control-sequence names. Relies on eqtb.h for the slots, the string pool
// (strings/pool.h), the line buffer (frame/lineinput.h) and the capacity overflow.
#include "memory/hash.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"

namespace xryl {

int hashused = frozen_control_sequence;
int hashhigh = 0;
int cscount = 0;
bool nonewcontrolsequence = true;

int hashcode(int j, int l) {
  int h = buffer[j];
  for (int k = j + 1; k < j + l; ++k) {
    h = h + h + buffer[k];
    while (h >= hash_prime) h -= hash_prime;
  }
  return h;
}

namespace {

// True when slot p holds exactly the name buffer[j .. j+l-1].
bool slot_holds(int p, int j, int l) {
  const str_number s = text(p);
  if (s <= 0 || length(s) != l) return false;
  const unsigned char* a = strpool + strstart[s];
  for (int k = 0; k < l; ++k)
    if (a[k] != buffer[j + k]) return false;
  return true;
}

// A free slot for a new chain member: the extra area first, then the main area downwards.
int free_slot() {
  if (hashhigh < hashextra) {
    ++hashhigh;
    return eqtb_fixed_top + hashhigh;
  }
  do {
    if (hashused == hash_base) overflow(s_overflow_hash_size, hash_size + hashextra);
    --hashused;
  } while (text(hashused) != 0);
  return hashused;
}

// Makes buffer[j .. j+l-1] a string placed below the string under construction, which is
// moved up by l and continues undisturbed after it; returns the new string.
str_number store_name(int j, int l) {
  str_room(l);
  const int d = cur_length();
  const pool_pointer start = strstart[strptr];
  for (pool_pointer k = poolptr - 1; k >= start; --k) strpool[k + l] = strpool[k];
  for (int k = 0; k < l; ++k) strpool[start + k] = buffer[j + k];
  poolptr = start + l;
  const str_number s = makestring();
  poolptr += d;
  return s;
}

}  // namespace

int idlookup(int j, int l) {
  int p = hash_base + hashcode(j, l);
  for (;;) {
    if (slot_holds(p, j, l)) return p;
    if (next(p) == 0) break;
    p = next(p);
  }
  if (nonewcontrolsequence) return undefined_control_sequence;
  if (text(p) > 0) {
    const int q = free_slot();
    next(p) = q;
    p = q;
  }
  text(p) = store_name(j, l);
  ++cscount;
  return p;
}

int primitive(str_number s, int c, halfword o) {
  int loc;
  if (s < 256) {
    loc = single_base + s;
  } else {
    const int l = length(s);
    if (first + l > bufsize + 1) overflow(s_overflow_buffer_size, bufsize);
    for (int k = 0; k < l; ++k) buffer[first + k] = strpool[strstart[s] + k];
    const str_number before = strptr;
    loc = idlookup(first, l);
    // The lookup stored a second copy of the name; give it back and point at s. A name
    // that already existed made no copy, so nothing is flushed then.
    if (strptr > before) {
      flush_string();
      text(loc) = s;
    }
  }
  eq_level(loc) = 1;
  eq_type(loc) = static_cast<quarterword>(c);
  equiv(loc) = o;
  return loc;
}

}  // namespace xryl
