/*
 * Holds the memory of the term stores and the sorted way of adding a term. A term's edges are
 * first counted into an exponent vector; a collecting store then takes it by hash, while in other
 * stores a binary search of the column finds an equal row to merge with or the place for a new
 * one. A new row is written at term_count before room is made for the next, so the code relies on
 * one spare row at any time. A store needs alloc_term_store before its first term.
 */
#include "trees/term_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "ground/settings.h"
#include "ground/workers.h"
#include "formula/edge_list.h"
#include "trees/parallel_collection.h"
#include "trees/term_collection.h"
#include "trees/test_controls.h"

namespace trees {

// Every slot starts with null blocks, and insert_term returns 1 for such a slot until
// alloc_term_store has filled it.
std::array<term_store, limits::store_slots> term_stores{};
std::array<int, limits::topofun_count> topofun_evaluated{};

namespace {

using ground::trace_bit::resources;

// Keeps only the low 32 bits, to suit the %08x of the messages; on a 64-bit platform the result is
// for printing and can't be turned back into a pointer.
unsigned address_of(const void* block) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(block));
}

// Resizes one block to n rows of the given width; null when refused (the old
// block is then untouched) or when the byte count does not fit a size_t.
void* resized(void* block, std::int64_t n, std::size_t width) {
  // The limit is divided rather than n multiplied, so the test itself can't wrap around.
  if (n <= 0 || static_cast<std::uint64_t>(n) > SIZE_MAX / width) return nullptr;
  return memory::resize(block, static_cast<std::size_t>(n) * width);
}

// The next, smaller candidate after a refused try at n.
std::int64_t back_off(std::int64_t size, std::int64_t n) { return (size + n) / 2; }

// One block per call, with the messages of the split-growth versions.
int resize_one_block_split(std::int32_t& size, void*& block, std::size_t width) {
  if (ground::traced(resources)) console::print("orig size =%d, orig ptr =0x%08x\n", size, address_of(block));
  // Doubled in 64 bits, since twice a size above 2^30 doesn't fit 32. Refused candidates close in
  // on the old size: from 100 the tries are 200, 150, 125, 112, 106, 103 and 101, and the next
  // value, 100, ends the loop. A size of 0 gives no try at all and fails.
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
  memory::note_given_up();
  return 1;
}

// Clears the term rows and values from row `from` up to row `to`. A long
// stretch is cleared in parts on several threads: most of the time goes
// into the first touch of each fresh page, which the system serves on
// every core at once.
void clear_term_rows(term_store& store, std::int32_t from, std::int32_t to) {
  for_row_parts(from, to, 16384, [&store](std::int32_t first, std::int32_t last) {
    // One memset covers coefficient, mark and counters, as the rows lie back to back at row_bytes
    // each. The parts don't overlap, so no two threads write the same row.
    std::memset(static_cast<void*>(&row_of(store, first)), 0, store.row_bytes * static_cast<std::size_t>(last - first));
    for (std::int32_t r = first; r < last; ++r) store.termvalue[r] = 0.0;
  });
}

}  // namespace

int grow_term_rows(term_store& store) {
  // Called with the row at term_count written but not yet counted. With 4 rows and term_count 2,
  // row 3 is still spare and nothing happens; with term_count 3 the last row has just been used
  // and the blocks grow.
  if (store.term_count + 1 < store.termlist_size) return 0;
  const std::int32_t old_size = store.termlist_size;
  if (!ground::settings.split_growth) {
    if (ground::traced(resources)) console::print("resizing termlist and termvalue\n");
    void* list = store.termlist;
    void* values = store.termvalue;
    std::int32_t size = old_size;
    int failed = resize_rows(size, list, store.row_bytes, &values, sizeof(double));
    // Both pointers are stored back before the failure is looked at: the first block may have
    // moved even though the second was refused, and the old pointer would then dangle.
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
    // The blocks grow separately here and may settle on different sizes, say 200 and 150 rows from
    // 100. That counts as failure; termlist_size stays at the old value, which both blocks still
    // cover.
    if (list_failed || values_failed || list_size != value_size) return 1;
    store.termlist_size = list_size;
  }
  // Only the added rows are cleared. In a collecting store the older part of termvalue still holds
  // buckets for the old size, which is why insert_collected rebuilds its table when termlist_size
  // has changed.
  clear_term_rows(store, old_size, store.termlist_size);
  return 0;
}

void for_row_parts(std::int32_t from, std::int32_t to, std::int32_t part_rows,
                   const std::function<void(std::int32_t, std::int32_t)>& task) {
  if (to <= from) return;
  // Rounded up, in 64 bits: 40000 rows in parts of 16384 give 3 parts, the last from 32768 to
  // 40000.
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

// Covers all termlist_size values, not just those of the rows in use, because the hash table of a
// collection may have spread over the whole block.
void clear_values(term_store& store) {
  for_row_parts(0, store.termlist_size, 1 << 18, [&store](std::int32_t first, std::int32_t last) {
    std::memset(static_cast<void*>(store.termvalue + first), 0, sizeof(double) * static_cast<std::size_t>(last - first));
  });
}

void for_each_column(const term_store& store, const std::function<void(int)>& task) {
  std::array<int, limits::powers> columns{};
  int listed = 0;
  for (int p = 0; p < limits::powers; ++p)
    if (store.power_count[p] > 0) columns[static_cast<std::size_t>(listed++)] = p;
  // On this path the columns run in rising order of their power, on the calling thread.
  if (!collecting_built || listed < 2 || store.term_count < limits::parallel_column_terms) {
    for (int i = 0; i < listed; ++i) task(columns[static_cast<std::size_t>(i)]);
    return;
  }
  // The longest columns first, so that no thread is left with a long one
  // at the end.
  std::stable_sort(columns.begin(), columns.begin() + listed,
                   [&store](int a, int b) { return store.power_count[a] > store.power_count[b]; });
  // The tasks may run at the same time. Columns of equal length keep their rising order: lengths
  // 5, 9 and 5 for powers 0, 1 and 2 are handed out as 1, 0, 2.
  workers::run_parts(listed, [&columns, &task](int i) { task(columns[static_cast<std::size_t>(i)]); });
}

int resize_rows(std::int32_t& size, void*& block1, std::size_t width1, void** block2, std::size_t width2) {
  // With split growth only block1 is resized and block2 is left alone, so grow_term_rows resizes
  // its two blocks itself in that mode.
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
        // Stored at once, since the old address is no longer valid. If the second block is then
        // refused, size stays as it was and the next round resizes this block again, to the
        // smaller candidate.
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
  memory::note_given_up();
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
  // One more index row adds an entry to every power's column, not only to the one that was full.
  for (std::int32_t r = old_size; r < size; ++r) store.poly[r].fill(0);
  return 0;
}

int alloc_term_store(term_store& store, int symbols) {
  // Row width is settled first, because the size of termlist and every later row_of depend on
  // row_bytes. The block pointers are overwritten below, so the store must not own blocks when
  // this is called.
  store.row_counters = controls.widest_rows ? limits::symbols : row_counters_for(symbols);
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
    memory::note_given_up();
    free_term_store(store);
    // free_term_store leaves the sizes alone, so they are set to 0 here to match the null blocks.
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
  store.collection.active = false;
  release_parallel_collection(&store);
  // The pointers are cleared so that a released store can never be used or
  // released a second time; the sizes and counts keep their values.
  memory::release(store.termlist);
  memory::release(store.poly);
  memory::release(store.termvalue);
  store.termlist = nullptr;
  store.poly = nullptr;
  store.termvalue = nullptr;
}


int insert_term(int sign, int power, int count, const int* symbol_edges, term_store& store) {
  exponent_value exponent_vector[limits::symbols] = {};
  const int counters = store.row_counters;
  // Summing the keys edge by edge gives the same value as hash_of on the finished vector, whatever
  // the order of the edges.
  std::uint64_t hash = 0;
  int span = 1;
  for (int e = 0; e < count; ++e) {
    const int symbol = formula::dbranchmap[symbol_edges[e]];
    // An edge whose symbol index is outside the row's counters adds nothing to the product. With
    // no symbols at all, span stays 1 and the hash 0.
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
  // Tested before the collection is reached, since insert_collected uses power as an index without
  // a check of its own.
  if (power < 0 || power >= limits::powers || !store.termlist || !store.poly) return 1;
  if (store.collection.active) return insert_collected(sign, power, exponent_vector, span, hash, store);

  std::int32_t& column_count = store.power_count[power];
  if (column_count == 0) {
    store.poly[0][power] = store.term_count;
    write_row(store, exponent_vector, sign);
    if (grow_term_rows(store)) return 1;
    // Counted only after the growth has succeeded, so a row whose growth failed is never part of
    // the store.
    ++store.term_count;
    column_count = 1;
    return 0;
  }

  // The column is in descending order, compared from symbol 0 upwards. If the first counters are
  // 3, 2, 0 and the new term has 1, the probe at 1 sets pos to 2, the probe at 2 keeps it there,
  // and the term goes between 2 and 0. A pos of -1 means an equal row was found.
  int lo = 0, hi = column_count - 1, mid = hi / 2, pos = 0;
  while (lo <= hi && pos >= 0) {
    term_row& row = row_of(store, store.poly[mid][power]);
    int l = 0;
    while (l < counters && row.exponents[l] == exponent_vector[l]) ++l;
    if (l == counters) {
      pos = -1;
      // A row whose signs cancel to 0 stays in the store and can still be merged with later.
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

  // Moved from the end down, so that no entry is overwritten before it is copied. Only row numbers
  // move; the term rows stay where they were written.
  for (int k = column_count - 1; k >= pos; --k) store.poly[k + 1][power] = store.poly[k][power];
  store.poly[pos][power] = store.term_count;
  write_row(store, exponent_vector, sign);
  if (grow_term_rows(store)) return 1;
  ++store.term_count;
  ++column_count;
  // Keeps a free entry at the end of the column for the next shift: with 8 index rows, poly grows
  // as soon as a column holds 7 terms.
  if (column_count + 1 >= store.poly_size) {
    if (grow_poly(store)) return 1;
  }
  return 0;
}

void reset_term_stores() {
  release_parallel_collection();
  for (term_store& store : term_stores) {
    free_term_store(store);
    // Resets the sizes, counts and row width that free_term_store keeps; the blocks must be
    // released first, or their pointers would be lost.
    store = term_store{};
  }
  topofun_evaluated.fill(0);
}

}  // namespace trees
