// The collection of a term store: while one enumeration fills a store, its
// terms are found by hashing and each column is kept in order of arrival,
// then sorted once when the enumeration ends. Works on the store being
// collected (its blocks and its `collection` member) and on nothing else;
// the parallel collection (parallel_collection.h) shares its hash and the
// power of a row.
#pragma once

#include <array>
#include <cstdint>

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
// For tests: true makes every collection look its terms up and check its
// columns' order, whatever its caller knows.
void look_up_every_term(bool always);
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

// insert_term on a collecting store, the term's exponents counted: the same
// rows, merges and growth steps (and so the same messages) as the sorted
// insertion, but each column in order of arrival.
int insert_collected(int sign, int power, const exponent_value* exponent_vector, int span, std::uint64_t hash,
                     term_store& store);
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

}  // namespace trees
