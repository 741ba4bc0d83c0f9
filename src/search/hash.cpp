// Seekwell: the shared hash table, chained buckets with case-blind keys.
// Relies on xfopen.h for allocation and debug output.
#include "search/hash.h"
#include <strings.h>
#include <cstdio>
#include "search/xfopen.h"

namespace xryl {

// Keys that differ only in letter case share a bucket, and each bucket is a linked chain that
// inserts extend at the tail and look-ups scan from the head. Creation must come before any
// insert, because the bucket number is a remainder by the table size, which is zero until then.
// Look-ups test for that zero first and find nothing.
void skw_hash_create(skw_hash_table& t, unsigned size) {
  t.size = size;
  t.buckets = static_cast<skw_hash_entry**>(xmalloc(sizeof(skw_hash_entry*) * size));
  for (unsigned i = 0; i < size; i++) t.buckets[i] = nullptr;
}

void skw_hash_destroy(skw_hash_table& t) {
  for (unsigned i = 0; i < t.size; i++) {
    for (skw_hash_entry* e = t.buckets[i]; e;) {
      // The successor is read before the entry holding it is freed.
      skw_hash_entry* n = e->next;
      std::free(e->key);
      std::free(e->value);
      std::free(e);
      e = n;
    }
  }
  std::free(t.buckets);
  t.buckets = nullptr;
  t.size = 0;
}

unsigned skw_hash_bucket(const skw_hash_table& t, const char* key) {
  unsigned h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; p++) {
    unsigned c = *p;
    // Folding here must agree with strcasecmp in the look-ups, or equal keys would land in
    // different chains. With 751 buckets, "ab" and "AB" both give 65, then 66 + 130 = 196.
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    h = (c + 2 * h) % t.size;
  }
  return h;
}

void skw_hash_insert(skw_hash_table& t, const char* key, const char* value, long number) {
  auto* e = static_cast<skw_hash_entry*>(xmalloc(sizeof(skw_hash_entry)));
  e->key = xstrdup(key);
  // A null value becomes "", so a null in a look-up list can only be its end.
  e->value = xstrdup(value ? value : "");
  e->number = number;
  e->next = nullptr;
  // Walking to the tail keeps duplicates in insertion order; an earlier entry is never replaced.
  skw_hash_entry** slot = &t.buckets[skw_hash_bucket(t, key)];
  while (*slot) slot = &(*slot)->next;
  *slot = e;
}

skw_hash_entry* skw_hash_first(const skw_hash_table& t, const char* key) {
  if (!t.size) return nullptr;
  for (skw_hash_entry* e = t.buckets[skw_hash_bucket(t, key)]; e; e = e->next)
    if (strcasecmp(e->key, key) == 0) return e;
  return nullptr;
}

const char** skw_hash_lookup(const skw_hash_table& t, const char* key) {
  if (!t.size) return nullptr;
  unsigned n = 0;
  skw_hash_entry* chain = t.buckets[skw_hash_bucket(t, key)];
  for (skw_hash_entry* e = chain; e; e = e->next)
    if (strcasecmp(e->key, key) == 0) n++;
  if (skw_debugging(skw_debug_hash)) skw_debug_printf("hash_lookup(%s) => %u\n", key, n);
  if (!n) return nullptr;
  // The pointers still belong to the entries, so they die with skw_hash_destroy.
  auto** list = static_cast<const char**>(xmalloc(sizeof(char*) * (n + 1)));
  unsigned i = 0;
  for (skw_hash_entry* e = chain; e; e = e->next)
    if (strcasecmp(e->key, key) == 0) list[i++] = e->value;
  list[i] = nullptr;
  return list;
}

void skw_hash_print(const skw_hash_table& t) {
  for (unsigned i = 0; i < t.size; i++) {
    if (!t.buckets[i]) continue;
    skw_debug_printf("%4u:", i);
    for (skw_hash_entry* e = t.buckets[i]; e; e = e->next)
      std::fprintf(stderr, " %s=>%s", e->key, e->value);
    std::fputc('\n', stderr);
  }
}

}  // namespace xryl
