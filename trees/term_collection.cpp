#include "trees/term_collection.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "ground/memory.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/sort_keys.h"
#include "trees/test_controls.h"

namespace trees {

namespace {

// Sorts column p into descending order of the exponents of the layout's
// symbols through exact keys (see column_order_keys); false when the keys
// cannot be had, the column untouched. The entries of a collected column
// are distinct, so the order is the one any sort gives.
bool sort_column_by_keys(term_store& store, int p, const key_layout& layout, sort_entry* entries) {
  if (!entries) return false;
  const std::int32_t n = store.power_count[p];
  column_order_keys(store, p, layout, entries);
  std::sort(entries, entries + n, [](const sort_entry& a, const sort_entry& b) { return a.key > b.key; });
  for (std::int32_t k = 0; k < n; ++k) store.poly[k][p] = entries[k].row;
  return true;
}

// Exchanges rows a and b of a store.
void swap_rows(term_store& store, std::int32_t a, std::int32_t b) {
  alignas(term_row) std::byte spare[row_bytes_for(limits::symbols)];
  std::memcpy(spare, &row_of(store, a), store.row_bytes);
  std::memcpy(static_cast<void*>(&row_of(store, a)), &row_of(store, b), store.row_bytes);
  std::memcpy(static_cast<void*>(&row_of(store, b)), spare, store.row_bytes);
}

// Moves the rows of a collected store into column order (column 0 first,
// each column in its order), so that the later walks over the columns read
// the rows one after the other: column p's rows become the rows from
// first[p] on, the columns before it taking the rows before. Row numbers
// are the store's own business: only poly refers to them. Every row of a
// collected store is listed exactly once; a store where that does not hold
// is left as it is. The termvalue block (free at this point) holds each
// row's new number. True when the rows were gathered into a fresh block,
// with every mark cleared on the way.
bool place_rows_in_column_order(term_store& store) {
  const std::int32_t n = store.term_count;
  std::array<std::int32_t, limits::powers> first{};
  std::int64_t listed = 0;
  for (int p = 0; p < limits::powers; ++p) {
    first[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(std::min<std::int64_t>(listed, INT32_MAX));
    listed += std::max(store.power_count[p], 0);
  }
  if (listed != n) return false;
  std::int32_t* target = reinterpret_cast<std::int32_t*>(store.termvalue);
  std::fill(target, target + n, -1);
  // Each column numbers its rows; a row that two columns list is numbered
  // by both (atomically), and then fails the check that follows.
  std::atomic<bool> valid{true};
  for_each_column(store, [&store, &first, &valid, target, n](int p) {
    const std::int32_t from = first[static_cast<std::size_t>(p)];
    for (std::int32_t k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      if (r < 0 || r >= n) {
        valid.store(false);
        return;
      }
      std::atomic_ref<std::int32_t>(target[r]).store(from + k, std::memory_order_relaxed);
    }
  });
  if (!valid.load()) return false;
  for_each_column(store, [&store, &first, &valid, target](int p) {
    const std::int32_t from = first[static_cast<std::size_t>(p)];
    for (std::int32_t k = 0; k < store.power_count[p]; ++k)
      if (target[store.poly[k][p]] != from + k) {
        valid.store(false);
        return;
      }
  });
  if (!valid.load()) return false;
  // On a large store the columns gather their rows on several threads into
  // a fresh block of the same capacity, which then replaces the old one (a
  // cleared scratch block, which then is the store's own: released and
  // resized like the one it replaces; its rows past the count are cleared,
  // as growth does, mostly without touching them). Without it, or when the
  // memory is refused, each swap puts one row in its place.
  std::byte* gathered =
      n >= limits::parallel_column_terms
          ? static_cast<std::byte*>(memory::obtain_cleared_scratch(static_cast<std::size_t>(store.termlist_size) * store.row_bytes))
          : nullptr;
  if (gathered) {
    for_each_column(store, [&store, &first, gathered](int p) {
      constexpr std::int32_t ahead = 8;
      const std::int32_t count = store.power_count[p];
      std::byte* to = gathered + static_cast<std::size_t>(first[static_cast<std::size_t>(p)]) * store.row_bytes;
      for (std::int32_t k = 0; k < count; ++k, to += store.row_bytes) {
        if (k + ahead < count) __builtin_prefetch(&row_of(store, store.poly[k + ahead][p]));
        std::memcpy(to, &row_of(store, store.poly[k][p]), store.row_bytes);
        reinterpret_cast<term_row*>(to)->mark = 0;
      }
    });
    memory::release(store.termlist);
    store.termlist = gathered;
  }
  for_each_column(store, [&store, &first](int p) {
    const std::int32_t from = first[static_cast<std::size_t>(p)];
    for (std::int32_t k = 0; k < store.power_count[p]; ++k) store.poly[k][p] = from + k;
  });
  if (gathered) return true;
  for (std::int32_t r = 0; r < n; ++r)
    while (target[r] != r) {
      const std::int32_t t = target[r];
      swap_rows(store, r, t);
      std::swap(target[r], target[t]);
    }
  return false;
}

// Whether exponents a come before b in a column: lexicographically larger
// over the first `span` counters.
bool exponents_above(const exponent_value* a, const exponent_value* b, int span) {
  for (int l = 0; l < span; ++l)
    if (a[l] != b[l]) return a[l] > b[l];
  return false;
}

// Whether column p lists its rows in strictly descending order of their
// exponents, the order the sorted insertion keeps.
bool column_in_order(const term_store& store, int p) {
  for (std::int32_t k = 1; k < store.power_count[p]; ++k)
    if (!exponents_above(row_of(store, store.poly[k - 1][p]).exponents, row_of(store, store.poly[k][p]).exponents,
                         store.symbol_span))
      return false;
  return true;
}

// Sorts the columns marked out of order (see finish_collecting).
void sort_columns(term_store& store, const std::array<bool, limits::powers>& out_of_order) {
  const int span = store.symbol_span;
  std::uint64_t* key = reinterpret_cast<std::uint64_t*>(store.termvalue);
  std::array<int, limits::symbols> all_symbols{};
  for (int l = 0; l < span; ++l) all_symbols[static_cast<std::size_t>(l)] = l;
  key_layout layout;
  const bool keyed = key_layout_of(store, all_symbols.data(), span, layout);
  const column_scratch scratch(store);
  for_each_column(store, [&store, &out_of_order, key, span, keyed, &layout, &scratch](int p) {
    const std::int32_t n = store.power_count[p];
    if (n < 2 || !out_of_order[static_cast<std::size_t>(p)]) return;
    if (keyed && sort_column_by_keys(store, p, layout, scratch.of(p))) return;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t r = store.poly[k][p];
      key[r] = order_prefix(row_of(store, r).exponents, 0, span);
    }
    const column_iterator first(store.poly, p, 0);
    std::sort(first, first + n, [&store, key, span](std::int32_t a, std::int32_t b) {
      if (key[a] != key[b]) return key[a] > key[b];
      return exponents_above(row_of(store, a).exponents, row_of(store, b).exponents, span);
    });
  });
}

}  // namespace

// After the term rows grew: the table is built again over the larger block.
// The buckets are reached at random, so each is fetched some rows ahead of
// the row that is linked into it.
void rehash(term_store& store) {
  const std::uint32_t count = bucket_count(store);
  std::memset(static_cast<void*>(store.termvalue), 0, sizeof(double) * static_cast<std::size_t>(store.termlist_size));
  constexpr std::int32_t ahead = 16;
  std::array<std::uint64_t, ahead> hashes{};
  const std::int32_t n = store.term_count;
  const std::int32_t* table = buckets(store);
  for (std::int32_t r = 0; r < std::min(ahead, n); ++r) {
    hashes[static_cast<std::size_t>(r)] = hash_of(row_of(store, r).exponents, store.symbol_span);
    __builtin_prefetch(table + bucket_of(hashes[static_cast<std::size_t>(r)], count));
  }
  for (std::int32_t r = 0; r < n; ++r) {
    const auto slot = static_cast<std::size_t>(r % ahead);
    const std::uint64_t hash = hashes[slot];
    if (r + ahead < n) {
      hashes[slot] = hash_of(row_of(store, r + ahead).exponents, store.symbol_span);
      __builtin_prefetch(table + bucket_of(hashes[slot], count));
    }
    link_row(store, r, hash, count);
  }
}

void begin_collecting(term_store& store, bool every_term_new_here, bool in_column_order) {
  if (!collecting_built || !store.termlist || !store.termvalue || !store.poly) return;
  collection_state& c = store.collection;
  c.active = true;
  c.every_term_new = every_term_new_here && !controls.lookups_forced;
  c.arriving_in_order = c.every_term_new && in_column_order;
  c.table_stale = false;
  c.placed_in_order = false;
  if (store.term_count == 0) store.symbol_span = 1;
  c.reactive_count = 0;
  // Only symbols the rows have: powermap keeps stale entries past the
  // names of the network.
  for (int l = 0; l < store.row_counters; ++l)
    if (netlist::powermap[l] == 1) c.reactive_symbols[static_cast<std::size_t>(c.reactive_count++)] = l;
  std::memset(static_cast<void*>(store.termvalue), 0, sizeof(double) * static_cast<std::size_t>(store.termlist_size));
}

void finish_collecting(term_store& store) {
  collection_state& c = store.collection;
  if (!c.active) return;
  const bool arrived_in_order = c.arriving_in_order;
  const bool in_order = c.placed_in_order;
  c = collection_state{};
  if (!store.termlist || !store.termvalue || !store.poly) return;
  if (in_order) {
    clear_values(store);
    return;
  }
  // Terms often arrive in order (the search contracts an edge before it
  // deletes it, and where the edges come in the order of their symbols a
  // column's trees come in descending order of their exponents). The
  // columns that are not in order are sorted through packed keys, or,
  // where those cannot be had, in place, with a prefix key per row (in the
  // termvalue block, 8 bytes per row) that settles most comparisons
  // without the rows.
  std::array<bool, limits::powers> out_of_order{};
  if (!arrived_in_order)
    for_each_column(store, [&store, &out_of_order](int p) {
      out_of_order[static_cast<std::size_t>(p)] = !column_in_order(store, p);
    });
  else
    for (int p = 0; p < limits::powers; ++p) assert(column_in_order(store, p));  // what the caller knew
  if (std::find(out_of_order.begin(), out_of_order.end(), true) != out_of_order.end())
    sort_columns(store, out_of_order);
  const bool marks_cleared = place_rows_in_column_order(store);
  clear_values(store);
  if (!marks_cleared)
    for (std::int32_t r = 0; r < store.term_count; ++r) row_of(store, r).mark = 0;
}


std::uint64_t term_hash(int count, const int* symbol_edges) {
  std::uint64_t hash = 0;
  for (int e = 0; e < count; ++e) {
    const int symbol = formula::dbranchmap[symbol_edges[e]];
    if (symbol >= 0 && symbol < limits::symbols) hash += symbol_keys[static_cast<std::size_t>(symbol)];
  }
  return hash;
}

void prefetch_bucket(const term_store& store, std::uint64_t hash) {
  if (!store.collection.active || !store.termvalue) return;
  const auto* table = reinterpret_cast<const std::int32_t*>(store.termvalue);
  __builtin_prefetch(table + bucket_of(hash, bucket_count(store)));
}

void prefetch_chain(const term_store& store, std::uint64_t hash) {
  if (!store.collection.active || !store.termvalue || !store.termlist) return;
  const auto* table = reinterpret_cast<const std::int32_t*>(store.termvalue);
  const std::int32_t r = table[bucket_of(hash, bucket_count(store))];
  if (r > 0 && r <= store.term_count) __builtin_prefetch(&row_of(store, r - 1));
}

}  // namespace trees
