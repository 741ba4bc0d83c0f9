// The string pool's operations; the pool file is read by poolfile.cpp.
#include "strings/pool.h"
#include "frame/sizes.h"
#include "frame/lineinput.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// Bytes are appended at poolptr, and makestring closes them into a string by storing the end as
// the next string's start. The string in progress is thus strpool[strstart[strptr] .. poolptr-1].
// Appending checks no bounds, so str_room has to be called first.
unsigned char* strpool = nullptr;
pool_pointer* strstart = nullptr;
pool_pointer poolptr = 0;
str_number strptr = 0;
pool_pointer initpoolptr = 0;
str_number initstrptr = 0;

void str_room(int n) {
  if (poolptr + n > poolsize) overflow(s_overflow_pool_size, poolsize - initpoolptr);
}

str_number makestring() {
  // Tested before the increment because the end goes to index strptr + 1; strstart needs
  // maxstrings + 1 entries.
  if (strptr == maxstrings) overflow(s_overflow_number_of_strings, maxstrings - initstrptr);
  ++strptr;
  strstart[strptr] = poolptr;
  return strptr - 1;
}

bool streqbuf(str_number s, int k) {
  for (pool_pointer j = strstart[s]; j < strstart[s + 1]; ++j, ++k)
    if (strpool[j] != buffer[k]) return false;
  return true;
}

bool streqstr(str_number s, str_number t) {
  if (length(s) != length(t)) return false;
  pool_pointer j = strstart[s], k = strstart[t];
  while (j < strstart[s + 1])
    if (strpool[j++] != strpool[k++]) return false;
  return true;
}

str_number searchstring(str_number s) {
  int len = length(s);
  if (len == 0) return s_empty;
  // Newest first, stopping above the single characters, so 0 can only mean no match.
  for (str_number t = s - 1; t > 255; --t)
    if (length(t) == len && streqstr(s, t)) return t;
  return 0;
}

str_number slowmakestring() {
  str_number s = makestring();
  str_number t = searchstring(s);
  if (t > 0) {
    // Valid only because s is the last string made.
    flush_string();
    return t;
  }
  return s;
}

void printcurrentstring() {
  for (pool_pointer j = strstart[strptr]; j < poolptr; ++j) printchar(strpool[j]);
}

void loadpooltable() {
  poolptr = 0;
  strptr = 0;
  strstart[0] = 0;
  // Makes string k the single byte k, which print relies on below 256.
  for (int k = 0; k < 256; ++k) {
    append_char(k);
    makestring();
  }
  for (auto t : pool_texts) {
    for (char c : t) append_char(static_cast<unsigned char>(c));
    makestring();
  }
}

}  // namespace xryl
