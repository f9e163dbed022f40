// Term stores: one topological function as a polynomial in s whose
// coefficients are sums of symbol products. Every accepted common tree is a
// signed term; equal symbol products are merged as they arrive, and each
// power of s keeps its terms in a sorted index column.
#pragma once

#include <array>
#include <climits>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>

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
// For tests: true gives every store obtained from now on rows of
// limits::symbols counters, whatever it asks for.
void use_widest_rows(bool widest);

// Releases termlist, poly and termvalue (in that order); null blocks are skipped.
void free_term_store(term_store& store);

// Adds one term (power 0..42, symbol_edges are edge numbers of the current
// edge list). 0 = stored, merged or skipped; 1 = growing the store failed.
int insert_term(int sign, int power, int count, const int* symbol_edges, term_store& store);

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

// Collecting on several threads. While the search runs on worker threads,
// the main thread hands the accepted trees' terms over in batches, in the
// order of the search on one thread; each batch is split by hash among
// shards, each shard on a thread of its own finds which terms are new and
// sums the signs of the others, and the main thread then takes the new
// terms one by one in order, growing the store's blocks exactly when
// insert_term would. So every request for memory, every refusal and its
// message come at the same term as on one thread. The rows themselves are
// written when the collection ends, straight into the order that
// finish_collecting gives a store (each column sorted, the rows in column
// order), which then has nothing left to sort; where the scratch for that
// cannot be had, they are written as they come and finish_collecting sorts
// them, with the same result.
//
// A term of a tree: its symbol edges as a set (bit e % 64 of word e / 64),
// the term_hash of those edges folded to 32 bits (fold_hash), the sign and
// the power of s.
struct edge_term {
  std::array<std::uint64_t, limits::edge_words> symbol_edges;
  std::uint32_t hash;
  std::int8_t sign;
  limits::small_number power;
};
inline std::uint32_t fold_hash(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }
// Starts the collection on a collecting store; false (nothing changed) when
// it cannot run, for want of memory or because the store is not being
// collected: the terms then go through insert_term.
bool begin_parallel_collection(term_store& store);
// Takes terms[0 .. n-1] in order. 0 = all taken; 1 = growing the store
// failed at terms[taken - 1] (the terms after it are not taken), as
// insert_term fails; 2 = the collection ran out of memory of its own
// before terms[taken] and has ended, the store holding every term before
// it: the rest go through insert_term.
int collect_in_parallel(term_store& store, const edge_term* terms, int n, int& taken);
// Writes the rows into the store and releases the collection's memory;
// the store then goes on being collected as usual. Also after a failure.
void end_parallel_collection(term_store& store);
// For tests: the collection's own memory is refused after this many more
// requests (-1 = never).
void refuse_collection_memory_after(long requests);

// Exact sort keys for the entries of one column. A layout chooses symbols
// (in order) and, for each that varies among the store's rows, the least
// value and the bits its range needs; the key of a term packs those
// exponents less their least values, first symbol highest. Keys then
// compare as the exponent sequences of the chosen symbols do,
// lexicographically, and are equal exactly when the sequences are.
// key_layout_of returns false when the packing would need more than 128
// bits. The key arrays are scratch memory of the sorts, outside the store's
// blocks; a sort that cannot have them sorts in place, with the same result.
using order_key = unsigned __int128;
struct key_layout {
  int fields = 0;
  int bits = 0;  // the widths' sum
  std::array<int, limits::symbols> symbol{};
  std::array<int, limits::symbols> least{};
  std::array<int, limits::symbols> width{};
};
bool key_layout_of(const term_store& store, const int* symbols, int count, key_layout& layout);
// For tests: false makes key_layout_of refuse, so that every sort takes its
// in-place path, as when the scratch cannot be had.
void allow_packed_keys(bool allowed);
// One entry of a column being sorted by keys: its key, its position in the
// column and the row it lists.
struct sort_entry {
  order_key key;
  std::int32_t position;
  std::int32_t row;
};
// entries[k] = {key, k, poly[k][p]} for the entries k = 0 .. power_count[p]
// - 1 of column p.
void column_order_keys(const term_store& store, int p, const key_layout& layout, sort_entry* entries);

// The sort entries of one pass over all columns of a store, in one block:
// column p has the slice that starts after the entries of the columns
// before it, as their counts stand when the pass begins (a column may only
// shrink during the pass). of(p) is null when the block could not be had.
struct column_scratch {
  std::unique_ptr<sort_entry[]> block;
  std::array<std::int32_t, limits::powers> offset{};
  explicit column_scratch(const term_store& store);
  sort_entry* of(int p) const { return block ? block.get() + offset[static_cast<std::size_t>(p)] : nullptr; }
};

// A 64-bit key that orders exponent vectors like their descending
// lexicographic order wherever it differs: 3 bits per counter from counter
// `from`, the counter plus 1 for 0 to 5; a counter out of that range ends the
// key (0 below, 7 above). Equal keys say nothing; compare the vectors then.
std::uint64_t order_prefix(const exponent_value* exponents, int from, int span);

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

// Back to the program-start state (all slots empty); for tests and the fuzzer.
void reset_term_stores();

}  // namespace trees
