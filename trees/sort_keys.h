// Exact sort keys for the columns of a term store: the packed keys of
// whole exponent vectors (or of chosen symbols), the scratch blocks that hold
// them for a pass over every column, and the short prefix key of the sorts
// that have no scratch. Reads the store's rows and columns; writes nothing
// of a store but the entries given to it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>

#include "ground/limits.h"
#include "ground/memory.h"
#include "trees/term_store.h"

namespace trees {

// Exact sort keys for the entries of one column. A layout chooses symbols
// (in order) and, for each that varies among the store's rows, the least
// value and the bits its range needs; the key of a term packs
// those exponents less their least values, first symbol highest. Keys then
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

// The sort entries of one pass over all columns of a store, in one block
// (scratch memory): column p has the slice that starts after the entries of
// the columns before it, as their counts stand when the pass begins (a
// column may only shrink during the pass). of(p) is null when the block
// could not be had.
struct column_scratch {
  memory::scratch<sort_entry> block;
  std::array<std::int32_t, limits::powers> offset{};
  explicit column_scratch(const term_store& store);
  sort_entry* of(int p) const { return block ? block.get() + offset[static_cast<std::size_t>(p)] : nullptr; }
};

// A 64-bit key that orders exponent vectors like their descending
// lexicographic order wherever it differs: 3 bits per counter from counter
// `from`, the counter plus 1 for 0 to 5; a counter out of that range ends the
// key (0 below, 7 above). Equal keys say nothing; compare the vectors then.
std::uint64_t order_prefix(const exponent_value* exponents, int from, int span);

// For the collection rooms, which build the keys of terms that are not yet
// rows.

// The least and the largest value of each exponent over a set of terms;
// exponents from `span` on are not looked at.
struct exponent_bounds {
  exponent_value least[limits::symbols];
  exponent_value most[limits::symbols];
  void clear() {
    std::fill(least, least + limits::symbols, INT16_MAX);
    std::fill(most, most + limits::symbols, INT16_MIN);
  }
  // Counters of the row's own width, so that the loop runs on vectors (the
  // row is not one of the bounds).
  void widen(const exponent_value* __restrict e, int span) {
    exponent_value* __restrict low = least;
    exponent_value* __restrict high = most;
    for (int l = 0; l < span; ++l) {
      low[l] = std::min(low[l], e[l]);
      high[l] = std::max(high[l], e[l]);
    }
  }
  void widen(const exponent_bounds& other, int span) {
    for (int l = 0; l < span; ++l) {
      least[l] = std::min(least[l], other.least[l]);
      most[l] = std::max(most[l], other.most[l]);
    }
  }
};

// The key layout of `symbols` over terms within these bounds (none when
// any_terms is false); false when it needs more than 128 bits.
bool layout_of_bounds(const exponent_bounds& b, bool any_terms, int span, const int* symbols, int count,
                      key_layout& layout);

// The packed key of a term's exponents, in a Key of at least layout.bits
// bits (std::uint64_t, cheaper to build, when they fit).
template <typename Key>
Key packed_key(const key_layout& layout, const exponent_value* e) {
  Key key = 0;
  for (int f = 0; f < layout.fields; ++f) {
    const auto i = static_cast<std::size_t>(f);
    key = (key << layout.width[i]) | static_cast<unsigned>(e[layout.symbol[i]] - layout.least[i]);
  }
  return key;
}

}  // namespace trees
