#include "trees/parallel_collection.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "ground/memory.h"
#include "ground/trace.h"
#include "ground/workers.h"
#include "formula/edge_list.h"
#include "trees/sort_keys.h"
#include "trees/test_controls.h"

namespace trees {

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

// The collection's memory blocks granted since the process reset, counted
// against test_controls::collection_memory_grants.
struct grant_count {
  std::atomic<long> taken{0};
};
grant_count collection_grants;

// Whether the test controls let the collection have one more block: the
// blocks granted in this run are counted from the process reset on.
bool collection_memory_granted() {
  if (controls.collection_memory_grants < 0) return true;
  return collection_grants.taken.fetch_add(1) < controls.collection_memory_grants;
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
    void* grown = memory::resize_scratch(z.entries, sizeof(collection_entry) * static_cast<std::size_t>(room));
    if (!grown) return false;
    z.entries = static_cast<collection_entry*>(grown);
    z.entry_room = static_cast<std::int32_t>(room);
  }
  if (2 * static_cast<std::uint64_t>(needed) > z.slot_count) {
    const std::uint32_t count = std::bit_ceil(static_cast<std::uint32_t>(std::max<std::int64_t>(2 * needed, 1024)));
    if (!collection_memory_granted()) return false;
    // Cleared by writing (the block comes from the allocator's own file,
    // so no compiler turns this into calloc): fresh pages that are read
    // before they are written cost a second fault each, and with it a TLB
    // flush on every core the process runs on.
    auto* slots = static_cast<collection_slot*>(memory::obtain_scratch(sizeof(collection_slot) * count));
    if (!slots) return false;
    std::fill(slots, slots + count, collection_slot{0, 0});
    for (std::uint32_t i = 0; i < z.slot_count; ++i) {
      const collection_slot& old = z.slots[i];
      if (old.entry == 0) continue;
      std::uint32_t k = old.hash & (count - 1);
      while (slots[k].entry != 0) k = (k + 1) & (count - 1);
      slots[k] = old;
    }
    memory::release(z.slots);
    z.slots = slots;
    z.slot_count = count;
  }
  return true;
}

void release_shards() {
  for (shard& z : together.part) {
    memory::release(z.slots);
    memory::release(z.entries);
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
    return power_of(store, row) == term.power &&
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
  if (!controls.packed_keys_allowed || !collection_memory_granted()) return false;
  const int shards = together.shards;
  const std::int32_t before = together.rows_before;
  const std::int32_t n = store.term_count;
  const std::int32_t fresh = n - before;
  // Scratch: a copy of the rows held (they are overwritten), each new
  // term's entry by its provisional row, and the sort entries by column.
  const std::size_t row_bytes = store.row_bytes;
  const int counters = store.row_counters;
  memory::scratch<std::byte> held(row_bytes * static_cast<std::size_t>(std::max(before, 1)));
  auto held_row = [&held, row_bytes](std::int32_t r) -> term_row& {
    return *reinterpret_cast<term_row*>(held.get() + static_cast<std::size_t>(r) * row_bytes);
  };
  memory::scratch<const collection_entry*> source(static_cast<std::size_t>(std::max(fresh, 1)));
  memory::scratch<sort_entry> order(static_cast<std::size_t>(std::max(n, 1)));
  if (!held || !source || !order) return false;

  // The bounds of every exponent, over the rows held and the new terms,
  // each shard on its own.
  struct part_bounds_and_span {
    exponent_bounds bounds;
    int span;
  };
  const auto bound_parts = static_cast<std::size_t>(shards) + 1;
  memory::scratch<part_bounds_and_span> part_bounds(bound_parts);
  if (!part_bounds) return false;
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
  for (std::size_t z = 1; z < bound_parts; ++z) part_bounds[0].bounds.widen(part_bounds[z].bounds, counters);
  for (std::size_t z = 0; z < bound_parts; ++z) widest = std::max(widest, part_bounds[z].span);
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
  if (!collecting_built || !store.collection.active || together.store || ground::traced(ground::trace_bit::no_terms) ||
      !store.termlist || !store.termvalue || !store.poly)
    return false;
  together.store = &store;
  together.shards = std::clamp(workers::count(), 1, shards_at_most);
  together.rows_before = store.term_count;
  together.power_count_before = store.power_count;
  // Room for the store's rows that fall to each shard, from their hashes;
  // none where no term is looked up.
  if (store.collection.every_term_new) return true;
  const std::int32_t rows = together.rows_before;
  memory::scratch<std::uint32_t> row_hash(static_cast<std::size_t>(std::max(rows, 1)));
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
  if (store.collection.every_term_new) return collect_new_terms(store, terms, n, taken);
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
  if (store.termlist && store.poly && !store.collection.every_term_new) {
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
      store.collection.placed_in_order = true;
      store.collection.table_stale = true;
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
      store.collection.table_stale = true;
    }
  }
  release_shards();
}

void release_parallel_collection(const term_store* store) {
  if (!store || together.store == store) release_shards();
  // Without a store this is the process reset: the grants start again.
  if (!store) collection_grants.taken = 0;
}

}  // namespace trees
