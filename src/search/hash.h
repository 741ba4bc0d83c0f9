// Seekwell: the string-keyed hash table shared by the whole library (configuration,
// directory database, aliases, font-name map, directory-link cache). Relies on xfopen.h.
#pragma once

namespace xryl {

// The bucket counts the library uses.
constexpr unsigned skw_cnf_hash_size = 751;
constexpr unsigned skw_db_hash_size = 15991;
constexpr unsigned skw_alias_hash_size = 1009;
constexpr unsigned skw_map_hash_size = 4001;
constexpr unsigned skw_link_hash_size = 457;

// One entry of a chain; key and value are owned by the table.
struct skw_hash_entry {
  char* key;
  char* value;
  long number;           // a numeric value (the directory-link cache uses it)
  skw_hash_entry* next;  // next entry of the same bucket, in insertion order
};

struct skw_hash_table {
  skw_hash_entry** buckets = nullptr;  // size chains; null until skw_hash_create
  unsigned size = 0;
};

// Makes an empty table of size buckets.
void skw_hash_create(skw_hash_table& t, unsigned size);

// Frees every entry and the bucket array; the table is empty and uncreated afterwards.
void skw_hash_destroy(skw_hash_table& t);

// The bucket of key: h := (byte + 2h) mod size over the key's bytes, letters upper-cased.
unsigned skw_hash_bucket(const skw_hash_table& t, const char* key);

// Appends (key, value, number) at the end of key's chain; both strings are copied.
void skw_hash_insert(skw_hash_table& t, const char* key, const char* value, long number = 0);

// Every value stored under key (compared without regard to case), in insertion order,
// as a malloc'd null-terminated list that the caller frees (not the strings); null when
// there is none.
const char** skw_hash_lookup(const skw_hash_table& t, const char* key);

// The first entry under key, or null.
skw_hash_entry* skw_hash_first(const skw_hash_table& t, const char* key);

// Writes every chain of the table to standard error as "kdebug:" lines.
void skw_hash_print(const skw_hash_table& t);

}  // namespace xryl
