#include "trees/term_store.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "ground/settings.h"
#include "ground/workers.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"

namespace trees {

std::array<term_store, limits::store_slots> term_stores{};
std::array<int, limits::topofun_count> topofun_evaluated{};

namespace {

using ground::trace_bit::resources;

#ifdef BRANTEL_FAITHFUL_ENUMERATION
constexpr bool collecting_built = false;
#else
constexpr bool collecting_built = true;
#endif

unsigned address_of(const void* block) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(block));
}

// Resizes one block to n rows of the given width; null when refused (the old
// block is then untouched) or when the byte count does not fit a size_t.
void* resized(void* block, std::int64_t n, std::size_t width) {
  if (n <= 0 || static_cast<std::uint64_t>(n) > SIZE_MAX / width) return nullptr;
  return memory::resize(block, static_cast<std::size_t>(n) * width);
}

// The next, smaller candidate after a refused try at n.
std::int64_t back_off(std::int64_t size, std::int64_t n) { return (size + n) / 2; }

// One block per call, with the messages of the split-growth versions.
int resize_one_block_split(std::int32_t& size, void*& block, std::size_t width) {
  if (ground::traced(resources)) console::print("orig size =%d, orig ptr =0x%08x\n", size, address_of(block));
  std::int64_t n = 2 * static_cast<std::int64_t>(size);
  while (n > size) {
    if (n <= INT32_MAX) {
      if (void* grown = resized(block, n, width)) {
        block = grown;
        size = static_cast<std::int32_t>(n);
        if (ground::traced(resources)) console::print("num of elements =%d, pointer =0x%08x\n", size, address_of(block));
        return 0;
      }
    }
    n = back_off(size, n);
  }
  if (ground::traced(resources) && size >= 2) console::print("resize failed for insufficient memory\n");
  return 1;
}

// Runs task(first, last) over the rows [from, to) in parts of part_rows
// rows, the parts on the worker threads when there is more than one.
void for_row_parts(std::int32_t from, std::int32_t to, std::int32_t part_rows,
                   const std::function<void(std::int32_t, std::int32_t)>& task) {
  if (to <= from) return;
  const int parts = static_cast<int>((static_cast<std::int64_t>(to) - from + part_rows - 1) / part_rows);
  auto part = [&](int k) {
    const std::int32_t first = from + k * part_rows;
    task(first, static_cast<std::int32_t>(std::min<std::int64_t>(to, static_cast<std::int64_t>(first) + part_rows)));
  };
  if (parts == 1 || !collecting_built)
    for (int k = 0; k < parts; ++k) part(k);
  else
    workers::run_parts(parts, part);
}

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
                      key_layout& layout) {
  layout.fields = 0;
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    const int l = symbols[i];
    if (!any_terms || l >= span || b.most[l] == b.least[l]) continue;  // the same in every term
    const auto f = static_cast<std::size_t>(layout.fields++);
    layout.symbol[f] = l;
    layout.least[f] = b.least[l];
    layout.width[f] = std::bit_width(static_cast<unsigned>(b.most[l] - b.least[l]));
    bits += layout.width[f];
    if (bits > 128) return false;
  }
  layout.bits = bits;
  return true;
}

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

// Clears the term rows and values from row `from` up to row `to`. A long
// stretch is cleared in parts on several threads: most of the time goes
// into the first touch of each fresh page, which the system serves on
// every core at once.
void clear_term_rows(term_store& store, std::int32_t from, std::int32_t to) {
  for_row_parts(from, to, 16384, [&store](std::int32_t first, std::int32_t last) {
    std::memset(static_cast<void*>(&row_of(store, first)), 0, store.row_bytes * static_cast<std::size_t>(last - first));
    for (std::int32_t r = first; r < last; ++r) store.termvalue[r] = 0.0;
  });
}

// Every printed value of the store back to 0.0 (as bytes: all zero), in
// parts on several threads for a large store.
void clear_values(term_store& store) {
  for_row_parts(0, store.termlist_size, 1 << 18, [&store](std::int32_t first, std::int32_t last) {
    std::memset(static_cast<void*>(store.termvalue + first), 0, sizeof(double) * static_cast<std::size_t>(last - first));
  });
}

// Makes room after the row just written at term_count when it was the last
// spare row. 0 on success, 1 when growing failed.
int grow_term_rows(term_store& store) {
  if (store.term_count + 1 < store.termlist_size) return 0;
  const std::int32_t old_size = store.termlist_size;
  if (!ground::settings.split_growth) {
    if (ground::traced(resources)) console::print("resizing termlist and termvalue\n");
    void* list = store.termlist;
    void* values = store.termvalue;
    std::int32_t size = old_size;
    int failed = resize_rows(size, list, store.row_bytes, &values, sizeof(double));
    store.termlist = static_cast<std::byte*>(list);
    store.termvalue = static_cast<double*>(values);
    if (failed) return 1;
    store.termlist_size = size;
  } else {
    if (ground::traced(resources)) console::print("resizing termlist ");
    void* list = store.termlist;
    std::int32_t list_size = old_size;
    int list_failed = resize_one_block_split(list_size, list, store.row_bytes);
    store.termlist = static_cast<std::byte*>(list);
    if (ground::traced(resources)) console::print("resizing termvalue ");
    void* values = store.termvalue;
    std::int32_t value_size = old_size;
    int values_failed = resize_one_block_split(value_size, values, sizeof(double));
    store.termvalue = static_cast<double*>(values);
    if (list_failed || values_failed || list_size != value_size) return 1;
    store.termlist_size = list_size;
  }
  clear_term_rows(store, old_size, store.termlist_size);
  return 0;
}

// Writes the row term_count with the given exponents (row_counters of
// them) and sign.
void write_row(term_store& store, const exponent_value* exponents, int sign) {
  term_row& row = row_of(store, store.term_count);
  std::memcpy(row.exponents, exponents, sizeof(exponent_value) * static_cast<std::size_t>(store.row_counters));
  row.coefficient = sign;
  row.mark = 0;
}

// The store being filled in arrival order, or null.
term_store* collecting = nullptr;

// The hash table of a collecting store: buckets in its termvalue block (as
// 32-bit row numbers plus 1, 0 = empty; a power of two of them, at most two
// per term row), chains through the mark column (next row plus 1, 0 = end).
std::int32_t* buckets(term_store& store) { return reinterpret_cast<std::int32_t*>(store.termvalue); }

std::uint32_t bucket_count(const term_store& store) {
  return std::bit_ceil(static_cast<std::uint32_t>(store.termlist_size) + 1);  // <= 2 * termlist_size
}

// A hash of the exponent vector that can be summed edge by edge: the sum
// of one fixed pseudo-random key per symbol occurrence.
constexpr std::array<std::uint64_t, limits::symbols> symbol_keys = [] {
  std::array<std::uint64_t, limits::symbols> keys{};
  for (int symbol = 0; symbol < limits::symbols; ++symbol) {
    std::uint64_t x = static_cast<std::uint64_t>(symbol + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    keys[static_cast<std::size_t>(symbol)] = x ^ (x >> 29);
  }
  return keys;
}();

std::uint64_t hash_of(const exponent_value* exponents, int span) {
  std::uint64_t h = 0;
  for (int l = 0; l < span; ++l)
    h += static_cast<std::uint64_t>(static_cast<std::uint32_t>(exponents[l])) * symbol_keys[static_cast<std::size_t>(l)];
  return h;
}

// The reactive symbols (powermap 1) of the network being collected.
std::array<int, limits::symbols> reactive_symbols{};
int reactive_count = 0;

std::uint32_t bucket_of(std::uint64_t hash, std::uint32_t count) {
  return static_cast<std::uint32_t>((hash ^ (hash >> 32)) & (count - 1));
}

// The power of s of a stored row, from its reactive symbols.
int power_of(const term_row& row) {
  int power = 0;
  for (int i = 0; i < reactive_count; ++i) power += row.exponents[reactive_symbols[static_cast<std::size_t>(i)]];
  return power;
}

void link_row(term_store& store, std::int32_t r, std::uint64_t hash, std::uint32_t count) {
  std::int32_t* table = buckets(store);
  const std::uint32_t b = bucket_of(hash, count);
  row_of(store, r).mark = table[b];
  table[b] = r + 1;
}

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

// False: every sort takes its in-place path (allow_packed_keys).
bool packed_keys_allowed = true;

// True: every store's rows have limits::symbols counters (use_widest_rows).
bool widest_rows = false;

// The collecting store's table misses the rows a parallel collection
// wrote; it is built again before the next lookup.
bool table_stale = false;
// No term of the collecting store is looked up (begin_collecting).
bool every_term_new = false;
// Every term is looked up all the same (look_up_every_term).
bool lookups_forced = false;
// The collecting store's terms come in the order of their columns.
bool arriving_in_order = false;
// The parallel collection left the collecting store's rows in the order
// finish_collecting gives them; until another term comes.
bool placed_in_order = false;

// The steps insert_collected takes after writing a new term's row at
// term_count in column `power`: the growth of the rows, the counts, and the
// growth of poly when the column has filled it. 0, or 1 when a growth failed.
int grow_for_new_term(term_store& store, int power) {
  std::int32_t& column_count = store.power_count[power];
  const bool first_of_column = column_count == 0;
  if (grow_term_rows(store)) return 1;
  ++store.term_count;
  ++column_count;
  if (!first_of_column && column_count + 1 >= store.poly_size && grow_poly(store)) return 1;
  return 0;
}

// insert_term on a collecting store: the same rows, merges and growth steps
// (and so the same messages) as the sorted insertion, but each column in
// order of arrival.
int insert_collected(int sign, int power, const exponent_value* exponent_vector, int span, std::uint64_t hash,
                     term_store& store) {
  placed_in_order = false;
  if (span > store.symbol_span) store.symbol_span = span;
  if (!every_term_new) {
    if (table_stale) {
      rehash(store);
      table_stale = false;
    }
    const std::size_t compared = sizeof(exponent_value) * static_cast<std::size_t>(store.symbol_span);
    std::int32_t* table = buckets(store);
    for (std::int32_t r = table[bucket_of(hash, bucket_count(store))]; r != 0; r = row_of(store, r - 1).mark) {
      term_row& row = row_of(store, r - 1);
      if (std::memcmp(row.exponents, exponent_vector, compared) == 0 && power_of(row) == power) {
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
  if (!every_term_new) {
    if (store.termlist_size != old_size)
      rehash(store);
    else
      link_row(store, store.term_count - 1, hash, bucket_count(store));
  }
  return 0;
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

void begin_collecting(term_store& store, bool every_term_new_here, bool in_column_order) {
  if (!collecting_built || !store.termlist || !store.termvalue || !store.poly) return;
  collecting = &store;
  every_term_new = every_term_new_here && !lookups_forced;
  arriving_in_order = every_term_new && in_column_order;
  table_stale = false;
  placed_in_order = false;
  if (store.term_count == 0) store.symbol_span = 1;
  reactive_count = 0;
  // Only symbols the rows have: powermap keeps stale entries past the
  // names of the network.
  for (int l = 0; l < store.row_counters; ++l)
    if (netlist::powermap[l] == 1) reactive_symbols[static_cast<std::size_t>(reactive_count++)] = l;
  std::memset(static_cast<void*>(store.termvalue), 0, sizeof(double) * static_cast<std::size_t>(store.termlist_size));
}

void finish_collecting(term_store& store) {
  if (collecting != &store) return;
  collecting = nullptr;
  every_term_new = false;
  const bool arrived_in_order = arriving_in_order;
  arriving_in_order = false;
  table_stale = false;
  const bool in_order = placed_in_order;
  placed_in_order = false;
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

namespace {

// The parallel collection. Each shard has the terms whose hash falls to it:
// an open-addressing table of slots over its entries, an entry for each
// distinct term seen (a row the store held when the collection began, or a
// new term with the symbol edges of its first tree).
struct collection_slot {
  std::uint32_t hash;
  std::int32_t entry;  // entry number + 1; 0 = empty
};
struct collection_entry {
  std::array<std::uint64_t, limits::edge_words> symbol_edges;  // of a new term
  std::int32_t row;          // the store's row, or -1 for a new term
  std::int32_t coefficient;  // a new term's coefficient, or what the row's gains
  limits::small_number power;
};
struct shard {
  collection_slot* slots = nullptr;
  std::uint32_t slot_count = 0;  // a power of two, at least twice the entries
  collection_entry* entries = nullptr;
  std::int32_t entry_count = 0;
  std::int32_t entry_room = 0;
};

constexpr int shards_at_most = 64;
constexpr int batch_at_most = 1 << 16;

struct parallel_collection {
  term_store* store = nullptr;
  int shards = 0;
  std::array<shard, shards_at_most> part{};
  std::int32_t rows_before = 0;  // the store's rows when the collection began
  std::array<std::int32_t, limits::powers> power_count_before{};
  std::array<std::uint8_t, batch_at_most> is_new{};  // of the batch in hand
};
parallel_collection together;

std::atomic<long> collection_requests_left{-1};

bool collection_memory_granted() {
  long left = collection_requests_left.load();
  while (left > 0 && !collection_requests_left.compare_exchange_weak(left, left - 1)) {
  }
  return left != 0;
}

// The shard of a term from the high bits of its hash; the slot within it
// comes from the low bits.
int shard_of(std::uint32_t hash, int shards) {
  return static_cast<int>((static_cast<std::uint64_t>(hash) * static_cast<std::uint64_t>(shards)) >> 32);
}

// The exponents of a set of symbol edges, as insert_term counts them, in
// `counters` counters; their span.
int exponents_of(const std::array<std::uint64_t, limits::edge_words>& edges, exponent_value* exponents, int counters) {
  std::fill(exponents, exponents + counters, exponent_value{0});
  int span = 1;
  for (int word = 0; word < limits::edge_words; ++word)
    for (std::uint64_t bits = edges[static_cast<std::size_t>(word)]; bits != 0; bits &= bits - 1) {
      const int edge = 64 * word + std::countr_zero(bits);
      if (edge >= limits::edge_slots) continue;
      const int symbol = formula::dbranchmap[static_cast<std::size_t>(edge)];
      if (symbol >= 0 && symbol < counters) {
        ++exponents[symbol];
        if (symbol >= span) span = symbol + 1;
      }
    }
  return span;
}

// Room in shard z for `more` entries beyond its own; false (the shard as
// it was, still consistent) when the memory cannot be had.
bool make_room(shard& z, std::int32_t more) {
  const std::int64_t needed = static_cast<std::int64_t>(z.entry_count) + more;
  if (needed > INT32_MAX / 4) return false;
  if (needed > z.entry_room) {
    const std::int64_t room = std::max<std::int64_t>(needed, 2 * static_cast<std::int64_t>(z.entry_room));
    if (!collection_memory_granted()) return false;
    void* grown = std::realloc(z.entries, sizeof(collection_entry) * static_cast<std::size_t>(room));
    if (!grown) return false;
    z.entries = static_cast<collection_entry*>(grown);
    z.entry_room = static_cast<std::int32_t>(room);
  }
  if (2 * static_cast<std::uint64_t>(needed) > z.slot_count) {
    const std::uint32_t count = std::bit_ceil(static_cast<std::uint32_t>(std::max<std::int64_t>(2 * needed, 1024)));
    if (!collection_memory_granted()) return false;
    // Cleared by writing (new[] with value initialisation, which is never
    // turned into calloc): fresh pages that are read before they are
    // written cost a second fault each, and with it a TLB flush on every
    // core the process runs on.
    auto* slots = new (std::nothrow) collection_slot[count]{};
    if (!slots) return false;
    for (std::uint32_t i = 0; i < z.slot_count; ++i) {
      const collection_slot& old = z.slots[i];
      if (old.entry == 0) continue;
      std::uint32_t k = old.hash & (count - 1);
      while (slots[k].entry != 0) k = (k + 1) & (count - 1);
      slots[k] = old;
    }
    delete[] z.slots;
    z.slots = slots;
    z.slot_count = count;
  }
  return true;
}

void release_shards() {
  for (shard& z : together.part) {
    delete[] z.slots;
    std::free(z.entries);
    z = shard{};
  }
  together.store = nullptr;
  together.shards = 0;
}

// Whether entry x of a shard is the term with these exponents and power.
bool same_term(const collection_entry& x, const edge_term& term, const exponent_value* exponents,
               const term_store& store) {
  if (x.row >= 0) {
    const term_row& row = row_of(store, x.row);
    return power_of(row) == term.power &&
           std::memcmp(row.exponents, exponents, sizeof(exponent_value) * static_cast<std::size_t>(store.row_counters)) == 0;
  }
  if (x.power != term.power) return false;
  if (x.symbol_edges == term.symbol_edges) return true;
  exponent_value theirs[limits::symbols];
  exponents_of(x.symbol_edges, theirs, store.row_counters);
  return std::memcmp(theirs, exponents, sizeof(exponent_value) * static_cast<std::size_t>(store.row_counters)) == 0;
}

// Shard z's part of a batch: each of its terms merged into the entry of an
// equal term, or made a new entry (is_new set). Room was made beforehand.
void collect_shard(int z, const edge_term* terms, int n) {
  shard& part = together.part[static_cast<std::size_t>(z)];
  const term_store& store = *together.store;
  const std::uint32_t mask = part.slot_count - 1;
  for (int i = 0; i < n; ++i) {
    const edge_term& term = terms[i];
    if (shard_of(term.hash, together.shards) != z) continue;
    exponent_value exponents[limits::symbols];
    bool known = false;
    std::uint32_t k = term.hash & mask;
    bool merged = false;
    for (; part.slots[k].entry != 0; k = (k + 1) & mask) {
      if (part.slots[k].hash != term.hash) continue;
      collection_entry& x = part.entries[part.slots[k].entry - 1];
      if (!known) {
        exponents_of(term.symbol_edges, exponents, store.row_counters);
        known = true;
      }
      if (same_term(x, term, exponents, store)) {
        x.coefficient += term.sign;
        merged = true;
        break;
      }
    }
    together.is_new[static_cast<std::size_t>(i)] = merged ? 0 : 1;
    if (merged) continue;
    part.entries[part.entry_count] = {term.symbol_edges, -1, term.sign, term.power};
    part.slots[k] = {term.hash, ++part.entry_count};
  }
}

// Runs task(0 .. parts - 1) on the worker threads when `work` items are
// enough to pay for waking them, otherwise in order on this thread.
void run_parts_for(std::int64_t work, int parts, const std::function<void(int)>& task) {
  if (work >= limits::parallel_column_terms)
    workers::run_parts(parts, task);
  else
    for (int i = 0; i < parts; ++i) task(i);
}

// The store's own rows as entries of their shards, by their hashes.
void enter_store_rows(int z, const std::uint32_t* row_hash) {
  shard& part = together.part[static_cast<std::size_t>(z)];
  const std::uint32_t mask = part.slot_count - 1;
  for (std::int32_t r = 0; r < together.rows_before; ++r) {
    const std::uint32_t hash = row_hash[r];
    if (shard_of(hash, together.shards) != z) continue;
    std::uint32_t k = hash & mask;
    while (part.slots[k].entry != 0) k = (k + 1) & mask;
    part.entries[part.entry_count] = {{0, 0}, r, 0, 0};
    part.slots[k] = {hash, ++part.entry_count};
  }
}

// Gives every shard room for `more` entries (of `work` in all); false when
// one could not have it.
bool make_room_everywhere(std::int64_t work, const std::function<std::int32_t(int)>& more) {
  std::array<bool, shards_at_most> refused{};
  run_parts_for(work, together.shards, [&more, &refused](int z) {
    refused[static_cast<std::size_t>(z)] = !make_room(together.part[static_cast<std::size_t>(z)], more(z));
  });
  return std::none_of(refused.begin(), refused.begin() + together.shards, [](bool r) { return r; });
}

// The store's terms, the rows it held and the new ones, written straight
// into the order finish_collecting gives them: each column sorted by its
// terms' exponents, largest first, and the rows in column order with the
// marks cleared. Every term is distinct, so that order is the only one.
// False, nothing changed, when the scratch memory cannot be had or the
// exponents do not pack into exact keys; the rows are then written as they
// come, and finish_collecting sorts and moves them.
bool write_rows_in_column_order(term_store& store, const std::array<std::int32_t, shards_at_most>& row_from,
                                const std::array<std::array<std::int32_t, limits::powers>, shards_at_most>& column_from) {
  if (!packed_keys_allowed || !collection_memory_granted()) return false;
  const int shards = together.shards;
  const std::int32_t before = together.rows_before;
  const std::int32_t n = store.term_count;
  const std::int32_t fresh = n - before;
  // Scratch: a copy of the rows held (they are overwritten), each new
  // term's entry by its provisional row, and the sort entries by column.
  const std::size_t row_bytes = store.row_bytes;
  const int counters = store.row_counters;
  std::unique_ptr<std::byte[]> held(new (std::nothrow) std::byte[row_bytes * static_cast<std::size_t>(std::max(before, 1))]);
  auto held_row = [&held, row_bytes](std::int32_t r) -> term_row& {
    return *reinterpret_cast<term_row*>(held.get() + static_cast<std::size_t>(r) * row_bytes);
  };
  std::unique_ptr<const collection_entry*[]> source(
      new (std::nothrow) const collection_entry*[static_cast<std::size_t>(std::max(fresh, 1))]);
  std::unique_ptr<sort_entry[]> order(new (std::nothrow) sort_entry[static_cast<std::size_t>(std::max(n, 1))]);
  if (!held || !source || !order) return false;

  // The bounds of every exponent, over the rows held and the new terms,
  // each shard on its own.
  struct part_bounds_and_span {
    exponent_bounds bounds;
    int span;
  };
  std::vector<part_bounds_and_span> part_bounds;
  try {
    part_bounds.resize(static_cast<std::size_t>(shards) + 1);
  } catch (...) {
    return false;
  }
  run_parts_for(n, shards + 1, [&](int z) {
    part_bounds_and_span& b = part_bounds[static_cast<std::size_t>(z)];
    b.bounds.clear();
    b.span = 1;
    if (z == shards) {
      std::memcpy(held.get(), store.termlist, row_bytes * static_cast<std::size_t>(before));
      for (std::int32_t r = 0; r < before; ++r) b.bounds.widen(held_row(r).exponents, counters);
      b.span = store.symbol_span;
      return;
    }
    const shard& part = together.part[static_cast<std::size_t>(z)];
    std::int32_t r = row_from[static_cast<std::size_t>(z)] - before;
    exponent_value e[limits::symbols];
    for (std::int32_t x = 0; x < part.entry_count; ++x) {
      const collection_entry& entry = part.entries[x];
      if (entry.row >= 0) continue;
      b.span = std::max(b.span, exponents_of(entry.symbol_edges, e, counters));
      b.bounds.widen(e, counters);
      source[static_cast<std::size_t>(r++)] = &entry;
    }
  });
  int widest = 1;
  for (std::size_t z = 1; z < part_bounds.size(); ++z) part_bounds[0].bounds.widen(part_bounds[z].bounds, counters);
  for (const part_bounds_and_span& b : part_bounds) widest = std::max(widest, b.span);
  std::array<int, limits::symbols> all_symbols{};
  for (int l = 0; l < widest; ++l) all_symbols[static_cast<std::size_t>(l)] = l;
  key_layout layout;
  if (!layout_of_bounds(part_bounds[0].bounds, n > 0, widest, all_symbols.data(), widest, layout)) return false;
  auto key_of = [&layout](const exponent_value* e) { return packed_key<order_key>(layout, e); };
  std::array<std::int32_t, limits::powers> first{};
  std::int32_t listed = 0;
  for (int p = 0; p < limits::powers; ++p) {
    first[static_cast<std::size_t>(p)] = listed;
    listed += store.power_count[p];
  }
  // The sort entries of column p from order + first[p]: the rows held
  // where the column lists them, then each shard's new terms (row: the
  // provisional row, before + the place in source). The rows held gain
  // the signs their shards summed.
  run_parts_for(n, shards + 1, [&](int z) {
    if (z == shards) {
      for (int p = 0; p < limits::powers; ++p)
        for (std::int32_t k = 0; k < together.power_count_before[p]; ++k) {
          const std::int32_t r = store.poly[k][p];
          order[static_cast<std::size_t>(first[static_cast<std::size_t>(p)] + k)] = {key_of(held_row(r).exponents), k, r};
        }
      return;
    }
    const shard& part = together.part[static_cast<std::size_t>(z)];
    std::int32_t r = row_from[static_cast<std::size_t>(z)];
    std::array<std::int32_t, limits::powers> at = column_from[static_cast<std::size_t>(z)];
    exponent_value e[limits::symbols];
    for (std::int32_t x = 0; x < part.entry_count; ++x) {
      const collection_entry& entry = part.entries[x];
      if (entry.row >= 0) {
        held_row(entry.row).coefficient += entry.coefficient;
        continue;
      }
      if (entry.power < 0 || entry.power >= limits::powers) continue;  // only in a store given up
      exponents_of(entry.symbol_edges, e, counters);
      const auto p = static_cast<std::size_t>(entry.power);
      const std::int32_t k = at[p]++;
      order[static_cast<std::size_t>(first[p] + k)] = {key_of(e), k, r++};
    }
  });
  // Each column sorted and written: row first[p] + k is the column's k-th.
  std::array<int, limits::powers> columns{};
  int listed_columns = 0;
  for (int p = 0; p < limits::powers; ++p)
    if (store.power_count[p] > 0) columns[static_cast<std::size_t>(listed_columns++)] = p;
  std::stable_sort(columns.begin(), columns.begin() + listed_columns,
                   [&store](int a, int b) { return store.power_count[a] > store.power_count[b]; });
  run_parts_for(n, listed_columns, [&](int i) {
    const int p = columns[static_cast<std::size_t>(i)];
    sort_entry* entries = order.get() + first[static_cast<std::size_t>(p)];
    const std::int32_t count = store.power_count[p];
    std::sort(entries, entries + count, [](const sort_entry& a, const sort_entry& b) { return a.key > b.key; });
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t target = first[static_cast<std::size_t>(p)] + k;
      term_row& row = row_of(store, target);
      const std::int32_t r = entries[k].row;
      if (r < before) {
        std::memcpy(static_cast<void*>(&row), &held_row(r), row_bytes);
      } else {
        const collection_entry& entry = *source[static_cast<std::size_t>(r - before)];
        exponents_of(entry.symbol_edges, row.exponents, counters);
        row.coefficient = entry.coefficient;
      }
      row.mark = 0;
      store.poly[k][p] = target;
    }
  });
  store.symbol_span = widest;
  return true;
}

// One batch of collect_new_terms.
int collect_new_batch(term_store& store, const edge_term* terms, int n, int& taken) {
  const std::int32_t first_row = store.term_count;
  int failed = 0;
  std::int32_t rows = 0;  // terms[0 .. rows - 1] have the rows from first_row on
  for (int i = 0; i < n && !failed; ++i) {
    const edge_term& term = terms[i];
    ++taken;
    if (term.power < 0 || term.power >= limits::powers) {
      failed = 1;
      break;
    }
    store.poly[store.power_count[term.power]][term.power] = store.term_count;
    ++rows;
    failed = grow_for_new_term(store, term.power);
  }
  constexpr std::int32_t part_rows = 4096;
  std::array<int, batch_at_most / part_rows + 1> span_of{};
  for_row_parts(first_row, first_row + rows, part_rows, [&](std::int32_t from, std::int32_t to) {
    int span = 1;
    for (std::int32_t r = from; r < to; ++r) {
      const edge_term& term = terms[r - first_row];
      term_row& row = row_of(store, r);
      span = std::max(span, exponents_of(term.symbol_edges, row.exponents, store.row_counters));
      row.coefficient = term.sign;
      row.mark = 0;
    }
    span_of[static_cast<std::size_t>((from - first_row) / part_rows)] = span;
  });
  for (const int span : span_of) store.symbol_span = std::max(store.symbol_span, span);
  return failed;
}

// The collection where every term is new: each takes the row and the
// column place insert_collected gives it, with the same growth steps, in
// order on this thread; the rows of a batch are then written in parts on
// several threads. No shard is needed, and the rows are left for
// finish_collecting to put in order.
int collect_new_terms(term_store& store, const edge_term* terms, int n, int& taken) {
  int failed = 0;
  while (taken < n && !failed) {
    const int batch = std::min(n - taken, batch_at_most);
    failed = collect_new_batch(store, terms + taken, batch, taken);
  }
  return failed;
}

}  // namespace

bool begin_parallel_collection(term_store& store) {
  if (!collecting_built || &store != collecting || together.store || ground::traced(ground::trace_bit::no_terms) ||
      !store.termlist || !store.termvalue || !store.poly)
    return false;
  together.store = &store;
  together.shards = std::clamp(workers::count(), 1, shards_at_most);
  together.rows_before = store.term_count;
  together.power_count_before = store.power_count;
  // Room for the store's rows that fall to each shard, from their hashes;
  // none where no term is looked up.
  if (every_term_new) return true;
  const std::int32_t rows = together.rows_before;
  std::unique_ptr<std::uint32_t[]> row_hash(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(std::max(rows, 1))]);
  if (row_hash)
    for_row_parts(0, rows, limits::parallel_column_terms, [&store, &row_hash](std::int32_t first, std::int32_t last) {
      for (std::int32_t r = first; r < last; ++r)
        row_hash[static_cast<std::size_t>(r)] = fold_hash(hash_of(row_of(store, r).exponents, store.symbol_span));
    });
  std::array<std::int32_t, shards_at_most> mine{};
  if (row_hash)
    for (std::int32_t r = 0; r < rows; ++r) ++mine[static_cast<std::size_t>(shard_of(row_hash[static_cast<std::size_t>(r)], together.shards))];
  if (!row_hash || !make_room_everywhere(rows, [&mine](int z) { return mine[static_cast<std::size_t>(z)]; })) {
    release_shards();
    return false;
  }
  run_parts_for(rows, together.shards, [&row_hash](int z) { enter_store_rows(z, row_hash.get()); });
  return true;
}

int collect_in_parallel(term_store& store, const edge_term* terms, int n, int& taken) {
  taken = 0;
  if (&store != together.store) return 2;
  if (every_term_new) return collect_new_terms(store, terms, n, taken);
  while (taken < n) {
    const int batch = std::min(n - taken, batch_at_most);
    const edge_term* first = terms + taken;
    // Room in every shard for all of the batch's terms.
    std::array<std::int32_t, shards_at_most> mine{};
    for (int i = 0; i < batch; ++i) ++mine[static_cast<std::size_t>(shard_of(first[i].hash, together.shards))];
    if (!make_room_everywhere(batch, [&mine](int z) { return mine[static_cast<std::size_t>(z)]; })) {
      end_parallel_collection(store);
      return 2;
    }
    run_parts_for(batch, together.shards, [first, batch](int z) { collect_shard(z, first, batch); });
    // The new terms in order, with the growth steps of insert_collected.
    for (int i = 0; i < batch; ++i) {
      ++taken;
      if (!together.is_new[static_cast<std::size_t>(i)]) continue;
      const int power = first[i].power;
      if (power < 0 || power >= limits::powers || grow_for_new_term(store, power)) return 1;
    }
  }
  return 0;
}

void end_parallel_collection(term_store& store) {
  if (&store != together.store) return;
  if (store.termlist && store.poly && !every_term_new) {
    // Shard z's new rows follow those of the shards before it, and so do
    // its entries in each column.
    const int shards = together.shards;
    std::array<std::array<std::int32_t, limits::powers>, shards_at_most> column_from{};
    std::array<std::int32_t, shards_at_most> row_from{};
    std::array<std::int32_t, limits::powers> column = together.power_count_before;
    std::int32_t row = together.rows_before;
    for (int z = 0; z < shards; ++z) {
      const shard& part = together.part[static_cast<std::size_t>(z)];
      row_from[static_cast<std::size_t>(z)] = row;
      column_from[static_cast<std::size_t>(z)] = column;
      for (std::int32_t x = 0; x < part.entry_count; ++x) {
        const collection_entry& entry = part.entries[x];
        if (entry.row >= 0) continue;
        ++row;
        if (entry.power >= 0 && entry.power < limits::powers) ++column[static_cast<std::size_t>(entry.power)];
      }
    }
    // The replay grew the store for exactly these rows, unless it stopped at
    // a failure, when the store is given up and its rows do not matter.
    const bool complete = row == store.term_count && column == store.power_count;
    if (complete && write_rows_in_column_order(store, row_from, column_from)) {
      placed_in_order = true;
      table_stale = true;
    } else if (complete) {
      int widest = store.symbol_span;
      std::array<int, shards_at_most> span_of{};
      run_parts_for(row - together.rows_before, shards, [&](int z) {
        const shard& part = together.part[static_cast<std::size_t>(z)];
        std::int32_t r = row_from[static_cast<std::size_t>(z)];
        std::array<std::int32_t, limits::powers> at = column_from[static_cast<std::size_t>(z)];
        int span_here = 1;
        for (std::int32_t x = 0; x < part.entry_count; ++x) {
          const collection_entry& entry = part.entries[x];
          if (entry.row >= 0) {
            row_of(store, entry.row).coefficient += entry.coefficient;
            continue;
          }
          if (entry.power < 0 || entry.power >= limits::powers) continue;
          term_row& target = row_of(store, r);
          span_here = std::max(span_here, exponents_of(entry.symbol_edges, target.exponents, store.row_counters));
          target.coefficient = entry.coefficient;
          target.mark = 0;
          store.poly[at[static_cast<std::size_t>(entry.power)]++][entry.power] = r++;
        }
        span_of[static_cast<std::size_t>(z)] = span_here;
      });
      for (int z = 0; z < shards; ++z) widest = std::max(widest, span_of[static_cast<std::size_t>(z)]);
      store.symbol_span = widest;
      table_stale = true;
    }
  }
  release_shards();
}

void refuse_collection_memory_after(long requests) { collection_requests_left.store(requests); }

void allow_packed_keys(bool allowed) { packed_keys_allowed = allowed; }

void use_widest_rows(bool widest) { widest_rows = widest; }

void look_up_every_term(bool always) { lookups_forced = always; }

bool key_layout_of(const term_store& store, const int* symbols, int count, key_layout& layout) {
  if (!packed_keys_allowed) return false;
  // The bounds are taken over every row in memory order, a cheap stream;
  // rows a column does not list only widen them, and the keys stay exact.
  // A large store is scanned in parts on several threads, each with bounds
  // of its own, which are then combined.
  constexpr int parts_at_most = 16;
  std::array<exponent_bounds, parts_at_most> part_bounds;
  const int span = store.symbol_span;
  const std::int32_t n = store.term_count;
  const int parts = n < limits::parallel_column_terms ? 1 : parts_at_most;
  auto scan = [&](int part) {
    exponent_bounds& b = part_bounds[static_cast<std::size_t>(part)];
    b.clear();
    const std::int32_t from = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * part / parts);
    const std::int32_t to = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * (part + 1) / parts);
    for (std::int32_t r = from; r < to; ++r) b.widen(row_of(store, r).exponents, span);
  };
  if (parts == 1)
    scan(0);
  else
    workers::run_parts(parts, scan);
  for (int part = 1; part < parts; ++part) part_bounds[0].widen(part_bounds[static_cast<std::size_t>(part)], span);
  return layout_of_bounds(part_bounds[0], n > 0, span, symbols, count, layout);
}

namespace {

// The keys of a column; rows are fetched ahead, being scattered.
template <typename Key>
void pack_keys(const term_store& store, int p, const key_layout& layout, sort_entry* entries) {
  constexpr std::int32_t ahead = 8;
  const std::int32_t n = store.power_count[p];
  for (std::int32_t k = 0; k < n; ++k) {
    if (k + ahead < n) __builtin_prefetch(row_of(store, store.poly[k + ahead][p]).exponents);
    entries[k] = {packed_key<Key>(layout, row_of(store, store.poly[k][p]).exponents), k, store.poly[k][p]};
  }
}

}  // namespace

void column_order_keys(const term_store& store, int p, const key_layout& layout, sort_entry* entries) {
  if (layout.bits <= 64)
    pack_keys<std::uint64_t>(store, p, layout, entries);
  else
    pack_keys<order_key>(store, p, layout, entries);
}

column_scratch::column_scratch(const term_store& store) {
  std::size_t total = 0;
  for (int p = 0; p < limits::powers; ++p) {
    offset[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(total);
    total += static_cast<std::size_t>(std::max(store.power_count[p], 0));
  }
  if (total > 0 && collecting_built) block.reset(new (std::nothrow) sort_entry[total]);
}

void for_each_column(const term_store& store, const std::function<void(int)>& task) {
  std::array<int, limits::powers> columns{};
  int listed = 0;
  for (int p = 0; p < limits::powers; ++p)
    if (store.power_count[p] > 0) columns[static_cast<std::size_t>(listed++)] = p;
  if (!collecting_built || listed < 2 || store.term_count < limits::parallel_column_terms) {
    for (int i = 0; i < listed; ++i) task(columns[static_cast<std::size_t>(i)]);
    return;
  }
  // The longest columns first, so that no thread is left with a long one
  // at the end.
  std::stable_sort(columns.begin(), columns.begin() + listed,
                   [&store](int a, int b) { return store.power_count[a] > store.power_count[b]; });
  workers::run_parts(listed, [&columns, &task](int i) { task(columns[static_cast<std::size_t>(i)]); });
}

std::uint64_t order_prefix(const exponent_value* exponents, int from, int span) {
  std::uint64_t key = 0;
  int shift = 63;
  for (int l = from; l < span && shift >= 3; ++l) {
    shift -= 3;
    const std::int32_t c = exponents[l];
    if (c < 0) break;  // 0 in this place, and nothing after it
    if (c > 5) {
      key |= std::uint64_t{7} << shift;
      break;
    }
    key |= static_cast<std::uint64_t>(c + 1) << shift;
  }
  return key;
}

int resize_rows(std::int32_t& size, void*& block1, std::size_t width1, void** block2, std::size_t width2) {
  if (ground::settings.split_growth) return resize_one_block_split(size, block1, width1);
  const bool two = block2 != nullptr && width2 != 0;
  if (ground::traced(resources)) {
    if (two)
      console::print("  orig size =%d, orig ptr1 =0x%08x, orig ptr2 =0x%08x\n", size, address_of(block1),
                     address_of(*block2));
    else
      console::print("  orig size =%d, orig  ptr =0x%08x\n", size, address_of(block1));
  }
  std::int64_t n = 2 * static_cast<std::int64_t>(size);
  while (n > size) {
    if (n <= INT32_MAX) {
      if (void* first = resized(block1, n, width1)) {
        block1 = first;
        if (!two) {
          size = static_cast<std::int32_t>(n);
          if (ground::traced(resources)) console::print("  new size =%d, pointer  =0x%08x\n", size, address_of(block1));
          return 0;
        }
        if (void* second = resized(*block2, n, width2)) {
          *block2 = second;
          size = static_cast<std::int32_t>(n);
          if (ground::traced(resources))
            console::print("  new  size =%d, pointer1 =0x%08x, pointer2 =0x%08x\n", size, address_of(block1),
                           address_of(*block2));
          return 0;
        }
      }
    }
    n = back_off(size, n);
  }
  console::print("resize failed for insufficient memory\n");
  return 1;
}

int grow_poly(term_store& store) {
  if (ground::traced(resources)) console::write(ground::settings.split_growth ? "resizing poly " : "resizing poly\n");
  const std::int32_t old_size = store.poly_size;
  void* block = store.poly;
  std::int32_t size = old_size;
  int failed = resize_rows(size, block, sizeof(index_row), nullptr, 0);
  store.poly = static_cast<index_row*>(block);
  if (failed) return 1;
  store.poly_size = size;
  for (std::int32_t r = old_size; r < size; ++r) store.poly[r].fill(0);
  return 0;
}

int alloc_term_store(term_store& store, int symbols) {
  store.row_counters = widest_rows ? limits::symbols : row_counters_for(symbols);
  store.row_bytes = row_bytes_for(store.row_counters);
  store.termlist = static_cast<std::byte*>(memory::obtain(store.row_bytes * limits::initial_termlist_rows));
  store.termvalue = static_cast<double*>(memory::obtain(sizeof(double) * limits::initial_termlist_rows));
  store.poly = static_cast<index_row*>(memory::obtain(sizeof(index_row) * limits::initial_poly_rows));
  store.power_count.fill(0);
  store.term_count = 0;
  store.symbol_span = store.row_counters;
  if (!store.termlist || !store.termvalue || !store.poly) {
    if (!store.termlist) console::print("can't allocate space for termlist\n");
    else if (!store.termvalue) console::print("can't allocate space for termvalue\n");
    else console::print("can't allocate space for poly\n");
    free_term_store(store);
    store.termlist_size = store.poly_size = 0;
    return 1;
  }
  store.termlist_size = limits::initial_termlist_rows;
  store.poly_size = limits::initial_poly_rows;
  clear_term_rows(store, 0, store.termlist_size);
  for (std::int32_t r = 0; r < store.poly_size; ++r) store.poly[r].fill(0);
  return 0;
}

void free_term_store(term_store& store) {
  if (collecting == &store) collecting = nullptr;
  if (together.store == &store) release_shards();
  // The pointers are cleared so that a released store can never be used or
  // released a second time; the sizes and counts keep their values.
  memory::release(store.termlist);
  memory::release(store.poly);
  memory::release(store.termvalue);
  store.termlist = nullptr;
  store.poly = nullptr;
  store.termvalue = nullptr;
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
  if (&store != collecting || !store.termvalue) return;
  const auto* table = reinterpret_cast<const std::int32_t*>(store.termvalue);
  __builtin_prefetch(table + bucket_of(hash, bucket_count(store)));
}

void prefetch_chain(const term_store& store, std::uint64_t hash) {
  if (&store != collecting || !store.termvalue || !store.termlist) return;
  const auto* table = reinterpret_cast<const std::int32_t*>(store.termvalue);
  const std::int32_t r = table[bucket_of(hash, bucket_count(store))];
  if (r > 0 && r <= store.term_count) __builtin_prefetch(&row_of(store, r - 1));
}

int insert_term(int sign, int power, int count, const int* symbol_edges, term_store& store) {
  exponent_value exponent_vector[limits::symbols] = {};
  const int counters = store.row_counters;
  std::uint64_t hash = 0;
  int span = 1;
  for (int e = 0; e < count; ++e) {
    const int symbol = formula::dbranchmap[symbol_edges[e]];
    if (symbol >= 0 && symbol < counters) {
      ++exponent_vector[symbol];
      hash += symbol_keys[static_cast<std::size_t>(symbol)];
      if (symbol >= span) span = symbol + 1;
    }
  }
  if (ground::traced(ground::trace_bit::term_lines)) {
    console::print("%2d,%2d,%2d,%2d,%2d,%2d:", ground::netlist_number, ground::formula_tag, 0, 0, power, sign);
    for (int e = 0; e < count; ++e) console::print(",%3d", symbol_edges[e]);
    console::print("\n");
  }
  if (ground::traced(ground::trace_bit::no_terms)) return 0;
  if (power < 0 || power >= limits::powers || !store.termlist || !store.poly) return 1;
  if (&store == collecting) return insert_collected(sign, power, exponent_vector, span, hash, store);

  std::int32_t& column_count = store.power_count[power];
  if (column_count == 0) {
    store.poly[0][power] = store.term_count;
    write_row(store, exponent_vector, sign);
    if (grow_term_rows(store)) return 1;
    ++store.term_count;
    column_count = 1;
    return 0;
  }

  int lo = 0, hi = column_count - 1, mid = hi / 2, pos = 0;
  while (lo <= hi && pos >= 0) {
    term_row& row = row_of(store, store.poly[mid][power]);
    int l = 0;
    while (l < counters && row.exponents[l] == exponent_vector[l]) ++l;
    if (l == counters) {
      pos = -1;
      row.coefficient += sign;
    } else if (row.exponents[l] < exponent_vector[l]) {
      hi = mid - 1;
      pos = mid;
    } else {
      lo = mid + 1;
      pos = mid + 1;
    }
    mid = (lo + hi) / 2;
  }
  if (pos < 0) return 0;

  for (int k = column_count - 1; k >= pos; --k) store.poly[k + 1][power] = store.poly[k][power];
  store.poly[pos][power] = store.term_count;
  write_row(store, exponent_vector, sign);
  if (grow_term_rows(store)) return 1;
  ++store.term_count;
  ++column_count;
  if (column_count + 1 >= store.poly_size) {
    if (grow_poly(store)) return 1;
  }
  return 0;
}

void reset_term_stores() {
  collecting = nullptr;
  release_shards();
  for (term_store& store : term_stores) {
    free_term_store(store);
    store = term_store{};
  }
  topofun_evaluated.fill(0);
}

}  // namespace trees
