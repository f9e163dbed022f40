#include "trees/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "ground/workers.h"
#include "trees/test_controls.h"

namespace trees {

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



bool key_layout_of(const term_store& store, const int* symbols, int count, key_layout& layout) {
  if (!controls.packed_keys_allowed) return false;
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
  if (total > 0 && collecting_built) block.obtain(total);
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

}  // namespace trees
