// Term stores: one topological function as a polynomial in s whose
// coefficients are sums of symbol products. Every accepted common tree is a
// signed term; equal symbol products are merged as they arrive, and each
// power of s keeps its terms in a sorted index column.
//
// The store is four rooms, each with its header:
//   term_store.h          the store itself: rows, blocks, growth, sorted
//                         insertion, work over columns and parts of rows;
//   sort_keys.h           exact packed keys for sorting a column;
//   term_collection.h     filling one store in arrival order with a hash
//                         table, sorted when the enumeration ends;
//   parallel_collection.h the same on several threads, by shards.
// The collection rooms keep what they know of a store in its `collection`
// member; the store room reads it only to hand a collecting store's terms
// to the collection and to end a collection when the blocks are released.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include "ground/limits.h"

namespace trees {

// A term row: the coefficient, the mark and an exponent counter per symbol.
// The counters are 16 bits wide: a tree contributes at most one per edge
// (at most limits::max_edges), the unit correction maps e to factor - e
// with factor and e in that range, and the cancellation subtracts at most
// as much again, so every value a counter takes fits with room to spare.
//
// A store's rows have as many counters as its network can have symbols
// (row_counters, at most limits::symbols): an RC ladder of 16 sections
// needs 36 where the largest network needs 104, and every pass over the
// rows, every growth and every copy moves that much less memory. So a row
// is not a value of fixed size: it lives in its store's block, is reached
// through row_of, and is never copied as a whole (the copy operations are
// deleted; rows are moved with memcpy of row_bytes).
using exponent_value = std::int16_t;
struct term_row {
  std::int32_t coefficient;   // sum of the signs of the trees of this product
  std::int32_t mark;          // processed mark of the unit correction
  exponent_value exponents[];  // row_counters of them: exponent per symbol index (dbranchmap)
  term_row() = default;
  term_row(const term_row&) = delete;
  term_row& operator=(const term_row&) = delete;
};
static_assert(limits::max_edges * 3 < INT16_MAX);
static_assert(sizeof(term_row) == 8);

// Counters per row are a multiple of 4, so that every row starts on 8 bytes.
inline constexpr int row_counters_for(int symbols) {
  const int counters = (symbols + 3) / 4 * 4;
  return counters < 4 ? 4 : counters > limits::symbols ? limits::symbols : counters;
}
static_assert(limits::symbols % 4 == 0);
inline constexpr std::size_t row_bytes_for(int counters) {
  return sizeof(term_row) + sizeof(exponent_value) * static_cast<std::size_t>(counters);
}

// An index row of poly: one entry per power of s.
using index_row = std::array<std::int32_t, limits::powers>;

// Column p of a store seen as a random-access sequence: entry k is
// poly[k][p]. For sorting a column in place.
class column_iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::int32_t;
  using difference_type = std::ptrdiff_t;
  using pointer = std::int32_t*;
  using reference = std::int32_t&;

  column_iterator() = default;
  column_iterator(index_row* rows, int p, difference_type k) : rows_(rows), p_(p), k_(k) {}
  reference operator*() const { return rows_[k_][p_]; }
  reference operator[](difference_type n) const { return rows_[k_ + n][p_]; }
  column_iterator& operator++() { ++k_; return *this; }
  column_iterator& operator--() { --k_; return *this; }
  column_iterator operator++(int) { column_iterator old = *this; ++k_; return old; }
  column_iterator operator--(int) { column_iterator old = *this; --k_; return old; }
  column_iterator& operator+=(difference_type n) { k_ += n; return *this; }
  column_iterator& operator-=(difference_type n) { k_ -= n; return *this; }
  friend column_iterator operator+(column_iterator i, difference_type n) { return i += n; }
  friend column_iterator operator+(difference_type n, column_iterator i) { return i += n; }
  friend column_iterator operator-(column_iterator i, difference_type n) { return i -= n; }
  friend difference_type operator-(const column_iterator& a, const column_iterator& b) { return a.k_ - b.k_; }
  friend bool operator==(const column_iterator& a, const column_iterator& b) { return a.k_ == b.k_; }
  friend auto operator<=>(const column_iterator& a, const column_iterator& b) { return a.k_ <=> b.k_; }

 private:
  index_row* rows_ = nullptr;
  int p_ = 0;
  difference_type k_ = 0;
};

// What the collection of a store (term_collection.h) knows and has done.
// Meaningful while `active`; begin_collecting sets it up, finish_collecting
// and free_term_store end it. Only one store is collected at a time.
struct collection_state {
  bool active = false;             // insert_term hands this store's terms to the collection
  bool every_term_new = false;     // no term is looked up: each is a new row (begin_collecting)
  bool arriving_in_order = false;  // besides, each column's terms arrive in descending order
  bool table_stale = false;        // the hash table misses rows the parallel collection wrote
  bool placed_in_order = false;    // the parallel collection left the rows in finished order,
                                   // until another term comes
  int reactive_count = 0;          // reactive symbols (powermap 1) of the network collected
  std::array<int, limits::symbols> reactive_symbols{};  // their indices, rising
};

struct term_store {
  std::byte* termlist = nullptr;  // owned block of termlist_size term rows, row_bytes each
  double* termvalue = nullptr;   // owned block of termlist_size printed values
  index_row* poly = nullptr;     // owned block of poly_size index rows: poly[k][p]
  std::array<std::int32_t, limits::powers> power_count{};  // terms per power of s
  std::int32_t termlist_size = 0;  // rows of termlist and of termvalue
  std::int32_t poly_size = 0;      // rows of poly
  std::int32_t term_count = 0;     // term rows in use
  // Every exponent at this symbol index or beyond is 0 in every row, so
  // scans of a row stop here. A store filled by collection starts at 1 and
  // follows the terms as they come; otherwise it covers every symbol.
  std::int32_t symbol_span = limits::symbols;
  // Counters per row and bytes per row (row_bytes_for(row_counters)); set
  // when the blocks are obtained, symbol_span never exceeds row_counters.
  std::int32_t row_counters = limits::symbols;
  std::size_t row_bytes = row_bytes_for(limits::symbols);
  collection_state collection;     // of the collection rooms; see collection_state
};

// Row r of a store's block.
inline term_row& row_of(const term_store& store, std::int32_t r) {
  return *reinterpret_cast<term_row*>(store.termlist + static_cast<std::size_t>(r) * store.row_bytes);
}

// Slots 0..7 belong to the topological functions, 8 and 9 are the working
// copies of the function being printed.
inline constexpr int numerator_slot = 8;
inline constexpr int denominator_slot = 9;
extern std::array<term_store, limits::store_slots> term_stores;
extern std::array<int, limits::topofun_count> topofun_evaluated;  // slot holds this phase's evaluation

inline term_store& numerator_store() { return term_stores[numerator_slot]; }
inline term_store& denominator_store() { return term_stores[denominator_slot]; }

// Obtains and clears the three blocks at their initial sizes, for rows of
// row_counters_for(symbols) counters: every symbol index the store's terms
// can have must be below `symbols`. Returns 0, or 1 (with a message,
// nothing held) when a block cannot be obtained.
int alloc_term_store(term_store& store, int symbols = limits::symbols);

// Releases termlist, poly and termvalue (in that order); null blocks are skipped.
void free_term_store(term_store& store);

// Adds one term (power 0..42, symbol_edges are edge numbers of the current
// edge list). 0 = stored, merged or skipped; 1 = growing the store failed.
// The terms of a store being collected go to the collection
// (term_collection.h); the others are inserted in sorted place.
int insert_term(int sign, int power, int count, const int* symbol_edges, term_store& store);

// Runs task(p) once for every column p of the store that lists a term.
// Columns are independent: task(p) may change only column p, the rows it
// lists and their values. A large store's columns go to several worker
// threads, the longest first; the build with the full search runs them in
// order on the calling thread.
void for_each_column(const term_store& store, const std::function<void(int)>& task);

// Grows poly when a column has filled it, as insert_term and the unit
// correction both do: the "resizing poly" message under bit 64, resize_rows in
// its one-block form, and every new index row cleared. 0 on success, 1 on
// failure (poly_size unchanged, the store still names a valid block).
int grow_poly(term_store& store);

// Geometric growth of one block, or of two blocks sharing a row count
// (block2 null and width2 0 for one block): candidates 2*size, then
// (size + n) / 2 while above size. Updates size and the block pointers in
// place; 0 on success, 1 on failure. Prints the growth messages of the version.
int resize_rows(std::int32_t& size, void*& block1, std::size_t width1, void** block2, std::size_t width2);

// Back to the program-start state (all slots empty, no collection); for
// tests and the fuzzer.
void reset_term_stores();

// The build with the full search keeps insert_term's sorted insertion and
// does all work on the calling thread; the other builds collect.
#ifdef BRANTEL_FAITHFUL_ENUMERATION
inline constexpr bool collecting_built = false;
#else
inline constexpr bool collecting_built = true;
#endif

// For the collection rooms: the steps of the store's growth and the work
// over its rows that a collection shares with the sorted insertion.

// Writes the row term_count with the given exponents (row_counters of
// them) and sign.
inline void write_row(term_store& store, const exponent_value* exponents, int sign) {
  term_row& row = row_of(store, store.term_count);
  std::memcpy(row.exponents, exponents, sizeof(exponent_value) * static_cast<std::size_t>(store.row_counters));
  row.coefficient = sign;
  row.mark = 0;
}
// Makes room after the row just written at term_count when it was the last
// spare row (the rows, with the growth messages of the version). 0 on
// success, 1 when growing failed.
int grow_term_rows(term_store& store);
// The steps after writing a new term's row at term_count in column `power`:
// the growth of the rows, the counts, and the growth of poly when the
// column has filled it. 0, or 1 when a growth failed.
inline int grow_for_new_term(term_store& store, int power) {
  std::int32_t& column_count = store.power_count[power];
  const bool first_of_column = column_count == 0;
  if (store.term_count + 1 >= store.termlist_size && grow_term_rows(store)) return 1;
  ++store.term_count;
  ++column_count;
  if (!first_of_column && column_count + 1 >= store.poly_size && grow_poly(store)) return 1;
  return 0;
}
// Every printed value of the store back to 0.0, in parts on several
// threads for a large store.
void clear_values(term_store& store);
// Runs task(first, last) over the rows [from, to) in parts of part_rows
// rows, the parts on the worker threads when there is more than one.
void for_row_parts(std::int32_t from, std::int32_t to, std::int32_t part_rows,
                   const std::function<void(std::int32_t, std::int32_t)>& task);


}  // namespace trees
