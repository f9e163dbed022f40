// The collection of a term store: while one enumeration fills a store, its
// terms are found by hashing and each column is kept in order of arrival,
// then sorted once when the enumeration ends. Works on the store being
// collected (its blocks and its `collection` member) and on nothing else;
// the parallel collection (parallel_collection.h) shares its hash and the
// power of a row.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "ground/limits.h"

#include "trees/term_store.h"

namespace trees {

// While one enumeration fills a store, its columns may be kept in order of
// arrival and its terms found by hashing: begin_collecting(store) makes
// insert_term work that way on that store, finish_collecting(store) sorts
// every column into the order insert_term keeps and gives back the blocks as
// insert_term leaves them (every mark 0, every termvalue 0.0); the result is
// the same store, row for row. Between the two calls the store's marks and
// termvalue block serve as the hash table. finish_collecting also ends the
// mode for a store that was released meanwhile. The build with the full
// search only keeps insert_term's sorted insertion throughout.
//
// every_term_new: the caller knows that no two terms it will insert have
// the same exponents (each comes from a different tree, and no two trees
// give the same symbol product), so none is looked up: each becomes a new
// row, with the same rows and growth steps as when it is looked up and not
// found, and no hash table is kept. in_column_order: besides, each
// column's terms will come in descending order of their exponents, so
// finish_collecting has no column to sort.
void begin_collecting(term_store& store, bool every_term_new = false, bool in_column_order = false);
void finish_collecting(term_store& store);

// Hints for a run of insert_term calls into a collecting store, given a few
// terms ahead: the hash of a term's symbol edges, the prefetch of the hash
// bucket it will be looked up in, and, once that is in the cache, of the
// row the bucket leads to. They read the store only, change nothing, and
// may be given for any store and any terms.
std::uint64_t term_hash(int count, const int* symbol_edges);
void prefetch_bucket(const term_store& store, std::uint64_t hash);
void prefetch_chain(const term_store& store, std::uint64_t hash);

// For the store room and the parallel collection.

// A hash of the exponent vector that can be summed edge by edge: the sum
// of one fixed pseudo-random key per symbol occurrence.
inline constexpr std::array<std::uint64_t, limits::symbols> symbol_keys = [] {
  std::array<std::uint64_t, limits::symbols> keys{};
  for (int symbol = 0; symbol < limits::symbols; ++symbol) {
    std::uint64_t x = static_cast<std::uint64_t>(symbol + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    keys[static_cast<std::size_t>(symbol)] = x ^ (x >> 29);
  }
  return keys;
}();

// The hash of an exponent vector over its first `span` counters, the sum
// of one fixed pseudo-random key per symbol occurrence (term_hash of the
// edges that give it).
inline std::uint64_t hash_of(const exponent_value* exponents, int span) {
  std::uint64_t h = 0;
  for (int l = 0; l < span; ++l)
    h += static_cast<std::uint64_t>(static_cast<std::uint32_t>(exponents[l])) * symbol_keys[static_cast<std::size_t>(l)];
  return h;
}
// The power of s of a row of a collecting store, from the reactive symbols.
inline int power_of(const term_store& store, const term_row& row) {
  const collection_state& c = store.collection;
  int power = 0;
  for (int i = 0; i < c.reactive_count; ++i) power += row.exponents[c.reactive_symbols[static_cast<std::size_t>(i)]];
  return power;
}

// The hash table and the insertion of a collecting store, inline because
// insert_term takes this path for every tree of an enumeration. The hash
// table of a collecting store: buckets in its termvalue block (as
// 32-bit row numbers plus 1, 0 = empty; a power of two of them, at most two
// per term row), chains through the mark column (next row plus 1, 0 = end).
inline std::int32_t* buckets(term_store& store) { return reinterpret_cast<std::int32_t*>(store.termvalue); }

inline std::uint32_t bucket_count(const term_store& store) {
  return std::bit_ceil(static_cast<std::uint32_t>(store.termlist_size) + 1);  // <= 2 * termlist_size
}

inline std::uint32_t bucket_of(std::uint64_t hash, std::uint32_t count) {
  return static_cast<std::uint32_t>((hash ^ (hash >> 32)) & (count - 1));
}

inline void link_row(term_store& store, std::int32_t r, std::uint64_t hash, std::uint32_t count) {
  std::int32_t* table = buckets(store);
  const std::uint32_t b = bucket_of(hash, count);
  row_of(store, r).mark = table[b];
  table[b] = r + 1;
}

// After the term rows grew: the table built again over the larger block.
void rehash(term_store& store);

// insert_term on a collecting store, the term's exponents counted: the same
// rows, merges and growth steps (and so the same messages) as the sorted
// insertion, but each column in order of arrival.
inline int insert_collected(int sign, int power, const exponent_value* exponent_vector, int span,
                            std::uint64_t hash, term_store& store) {
  collection_state& c = store.collection;
  c.placed_in_order = false;
  if (span > store.symbol_span) store.symbol_span = span;
  if (!c.every_term_new) {
    if (c.table_stale) {
      rehash(store);
      c.table_stale = false;
    }
    const std::size_t compared = sizeof(exponent_value) * static_cast<std::size_t>(store.symbol_span);
    std::int32_t* table = buckets(store);
    for (std::int32_t r = table[bucket_of(hash, bucket_count(store))]; r != 0; r = row_of(store, r - 1).mark) {
      term_row& row = row_of(store, r - 1);
      if (std::memcmp(row.exponents, exponent_vector, compared) == 0 && power_of(store, row) == power) {
        row.coefficient += sign;
        return 0;
      }
    }
  }
  store.poly[store.power_count[power]][power] = store.term_count;
  write_row(store, exponent_vector, sign);
  const std::int32_t old_size = store.termlist_size;
  if (grow_for_new_term(store, power)) return 1;
  // The table takes the new row; after a growth it is built again over
  // the larger block, the new row last, as linking it would put it.
  if (!c.every_term_new) {
    if (store.termlist_size != old_size)
      rehash(store);
    else
      link_row(store, store.term_count - 1, hash, bucket_count(store));
  }
  return 0;
}

}  // namespace trees
