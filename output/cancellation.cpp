// Reduction of a quotient by what every term of both stores has in common
// (sign, integer divisor, symbol powers, power of s), and the printed value
// of each term: valued symbols are multiplied into it and leave the term,
// after which terms equal in their remaining symbols are merged.
#include <algorithm>
#include <array>
#include <climits>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <numeric>

#include "ground/console.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"
#include "trees/sort_keys.h"

namespace output {

namespace {

using trees::row_of;
using trees::term_row;
using trees::term_store;

bool has_value(int symbol) { return netlist::numeric_value[symbol] != 0.0; }

bool column_has_nonzero_term(const term_store& store, int p) {
  for (int k = 0; k < store.power_count[p]; ++k)
    if (row_of(store, store.poly[k][p]).coefficient != 0) return true;
  return false;
}

void list_common_factors() {
  console::write("common factors to cancel in all terms of both num and denom:\n");
  console::print("%s%d ", cancel_sign > 0 ? "+" : "-", cancel_gcd);
  // Without any nonzero term the exponents keep their reset value and mean
  // nothing, so no symbol is listed then.
  if (lowest_power != INT32_MAX) {
    for (int l = 0; l < limits::symbols; ++l) {
      if (cancel_exponents[l] == 1)
        console::print(" %s   ", netlist::name_of(l));
      else if (cancel_exponents[l] > 1)
        console::print(" %s^%-2d", netlist::name_of(l), cancel_exponents[l]);
    }
  }
  console::write("\n");
}

// The symbols whose counters the evaluation changes: those with a value
// and those with a common exponent. Every other counter keeps its value
// (it loses 0, and a 0 stays 0).
struct evaluated_symbols {
  std::array<int, limits::symbols> symbol{};
  int count = 0;
};
evaluated_symbols evaluated_symbols_of(int span) {
  evaluated_symbols changed;
  for (int l = 0; l < span; ++l)
    if (has_value(l) || cancel_exponents[l] != 0) changed.symbol[static_cast<std::size_t>(changed.count++)] = l;
  return changed;
}

// The value of one term; its exponents lose the common part and every
// valued symbol. Past `span` every exponent and every common exponent is 0
// (see makecancellationlist), which leaves those counters as they are.
void evaluate_term(term_row& term, double& value, const evaluated_symbols& changed) {
  const std::int64_t reduced = static_cast<std::int64_t>(term.coefficient) * cancel_sign / cancel_gcd;
  value = static_cast<double>(reduced);
  for (int i = 0; i < changed.count; ++i) {
    const int l = changed.symbol[static_cast<std::size_t>(i)];
    const std::int64_t above = static_cast<std::int64_t>(term.exponents[l]) - cancel_exponents[l];
    if (above > 0 && has_value(l)) {
      for (std::int64_t d = 0; d < above; ++d) value *= netlist::numeric_value[l];
    }
    if (term.exponents[l] == cancel_exponents[l] || has_value(l))
      term.exponents[l] = 0;
    else
      term.exponents[l] = static_cast<trees::exponent_value>(term.exponents[l] - cancel_exponents[l]);
  }
}

#ifdef BRANTEL_FAITHFUL_ENUMERATION
// Compares the exponents of the symbols without a value: negative when a
// sorts after b (its first differing exponent is smaller), 0 when equal.
int compare_keys(const term_row& a, const term_row& b, int span) {
  for (int l = 0; l < span; ++l) {
    if (has_value(l) || a.exponents[l] == b.exponents[l]) continue;
    return a.exponents[l] < b.exponents[l] ? -1 : 1;
  }
  return 0;
}

// The insertion sort needs nothing prepared.
struct sort_keys {};
void prepare_sort_keys(const term_store&, sort_keys&) {}

// Insertion sort of column p into descending key order; an entry whose key
// is already in the sorted prefix adds its value there and is dropped.
void sort_and_merge(term_store& store, int p, const sort_keys&, trees::sort_entry*) {
  int n = 1;
  for (int k = 1; k < store.power_count[p]; ++k) {
    const std::int32_t b = store.poly[k][p];
    int lo = 0, hi = n - 1, mid = (n - 1) / 2, pos = 0;
    bool dropped = false;
    while (lo <= hi) {
      const std::int32_t a = store.poly[mid][p];
      const int order = compare_keys(row_of(store, b), row_of(store, a), store.symbol_span);
      if (order == 0) {
        store.termvalue[a] += store.termvalue[b];
        dropped = true;
        break;
      }
      if (order < 0) {
        pos = lo = mid + 1;
      } else {
        hi = mid - 1;
        pos = mid;
      }
      mid = (lo + hi) / 2;
    }
    if (dropped) continue;
    for (int i = n - 1; i >= pos; --i) store.poly[i + 1][p] = store.poly[i][p];
    store.poly[pos][p] = b;
    ++n;
  }
  store.power_count[p] = n;
}

#else
// The same through exact keys of the key symbols (trees::column_order_keys):
// the sort compares keys, and column positions between equal ones, in a
// contiguous array instead of rows all over the store. False when the keys
// cannot be had; the column is then untouched.
// The symbols without a value, and the key layout over them for the whole
// store (keyed false when it cannot be had).
struct sort_keys {
  std::array<int, limits::symbols> symbols{};
  int count = 0;
  bool keyed = false;
  trees::key_layout layout;
};

void prepare_sort_keys(const term_store& store, sort_keys& keys) {
  keys.count = 0;
  for (int l = 0; l < store.symbol_span; ++l)
    if (!has_value(l)) keys.symbols[static_cast<std::size_t>(keys.count++)] = l;
  keys.keyed = trees::key_layout_of(store, keys.symbols.data(), keys.count, keys.layout);
}

bool sort_and_merge_by_keys(term_store& store, int p, const trees::key_layout& layout, trees::sort_entry* entries) {
  if (!entries) return false;
  const std::int32_t n = store.power_count[p];
  trees::column_order_keys(store, p, layout, entries);
  std::sort(entries, entries + n, [](const trees::sort_entry& a, const trees::sort_entry& b) {
    if (a.key != b.key) return a.key > b.key;
    return a.position < b.position;
  });
  std::int32_t kept = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t b = entries[k].row;
    row_of(store, b).mark = 1;
    if (kept > 0 && entries[k].key == entries[k - 1].key) {
      store.termvalue[store.poly[kept - 1][p]] += store.termvalue[b];
      continue;
    }
    store.poly[kept++][p] = b;
  }
  store.power_count[p] = kept;
  return true;
}

// The insertion sort with merging keeps, per key, the entry that came first
// and adds the later ones' values to it in column order; the column ends in
// descending key order. A sort by key that keeps column order among equal
// keys, followed by the additions in that order, gives the same column and
// the same sums. The marks (all 1 after the unit correction) hold each
// entry's column position for the sort and are 1 again afterwards.
void sort_and_merge(term_store& store, int p, const sort_keys& keys, trees::sort_entry* entries) {
  if (keys.keyed && sort_and_merge_by_keys(store, p, keys.layout, entries)) return;
  const std::int32_t n = store.power_count[p];
  auto compare = [&](const term_row& a, const term_row& b) {
    for (int i = 0; i < keys.count; ++i) {
      const int l = keys.symbols[static_cast<std::size_t>(i)];
      if (a.exponents[l] != b.exponents[l]) return a.exponents[l] < b.exponents[l] ? -1 : 1;
    }
    return 0;
  };
  for (std::int32_t k = 0; k < n; ++k) row_of(store, store.poly[k][p]).mark = k;
  const trees::column_iterator first(store.poly, p, 0);
  std::sort(first, first + n, [&](std::int32_t a, std::int32_t b) {
    const int order = compare(row_of(store, a), row_of(store, b));
    if (order != 0) return order > 0;
    return row_of(store, a).mark < row_of(store, b).mark;
  });
  std::int32_t kept = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t b = store.poly[k][p];
    row_of(store, b).mark = 1;
    if (kept > 0) {
      const std::int32_t a = store.poly[kept - 1][p];
      if (compare(row_of(store, b), row_of(store, a)) == 0) {
        store.termvalue[a] += store.termvalue[b];
        continue;
      }
    }
    store.poly[kept++][p] = b;
  }
  store.power_count[p] = kept;
}
#endif

// Per column with a nonzero term, what the cancellation list takes from
// those terms: the smallest exponent of each symbol, whether one is
// positive, and the gcd of the coefficients. The columns are scanned on
// their own threads; minima, gcds and the sign come out the same in any
// order, and the columns are joined in their order.
struct column_cancellation {
  std::array<std::int32_t, limits::symbols> least;
  bool positive;
  std::int64_t gcd;
};
// The scratch of makecancellationlist: one entry per column, written on the
// column's thread and joined on the main thread.
struct cancellation_scratch {
  std::array<column_cancellation, limits::powers> columns;
};
cancellation_scratch scratch;

// The gcd step of the list: g joined to the gcd so far (0 = none yet).
std::int64_t gcd_step(std::int64_t common, std::int64_t g) { return (common == 0 || common == g) ? g : std::gcd(common, g); }

}  // namespace

void makecancellationlist(term_store& store) {
  std::array<bool, limits::powers> counted{};
  for (int p = 0; p < limits::powers; ++p) {
    if (!column_has_nonzero_term(store, p)) continue;
    counted[static_cast<std::size_t>(p)] = true;
    if (p < lowest_power) lowest_power = p;
  }
  const int span = store.symbol_span;
  trees::for_each_column(store, [&store, &counted, span](int p) {
    if (!counted[static_cast<std::size_t>(p)]) return;
    column_cancellation& part = scratch.columns[static_cast<std::size_t>(p)];
    part.positive = false;
    part.gcd = 0;
    std::fill_n(part.least.begin(), span, INT32_MAX);
    for (int k = 0; k < store.power_count[p]; ++k) {
      const term_row& term = row_of(store, store.poly[k][p]);
      const std::int32_t c = term.coefficient;
      if (c == 0) continue;
      for (int l = 0; l < span; ++l)
        if (term.exponents[l] < part.least[static_cast<std::size_t>(l)]) part.least[static_cast<std::size_t>(l)] = term.exponents[l];
      if (c > 0) part.positive = true;
      part.gcd = gcd_step(part.gcd, c < 0 ? -static_cast<std::int64_t>(c) : c);
    }
  });
  bool any_term = false;
  for (int p = 0; p < limits::powers; ++p) {
    if (!counted[static_cast<std::size_t>(p)]) continue;
    const column_cancellation& part = scratch.columns[static_cast<std::size_t>(p)];
    any_term = true;
    for (int l = 0; l < span; ++l)
      if (part.least[static_cast<std::size_t>(l)] < cancel_exponents[l]) cancel_exponents[l] = part.least[static_cast<std::size_t>(l)];
    if (part.positive) cancel_sign = +1;
    cancel_gcd = static_cast<std::int32_t>(gcd_step(cancel_gcd, part.gcd));
  }
  // The terms have 0 past the span, so that is the smallest exponent there.
  if (any_term)
    for (int l = span; l < limits::symbols; ++l)
      if (cancel_exponents[l] > 0) cancel_exponents[l] = 0;
}

void evaluateliterals(term_store& store) {
  if (cancel_gcd == 0) cancel_gcd = 1;
  if (ground::traced(ground::trace_bit::common_factors)) list_common_factors();
  // Only columns with a nonzero term are evaluated, so the common exponents
  // are those of real terms: every one lies between 0 and the corrected
  // exponents' bound, and a reduced exponent, even of a cancelled term,
  // stays well inside the 16-bit counters.
  const evaluated_symbols changed = evaluated_symbols_of(store.symbol_span);
  trees::for_each_column(store, [&store, &changed](int p) {
    if (!column_has_nonzero_term(store, p)) return;
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      evaluate_term(row_of(store, r), store.termvalue[r], changed);
    }
  });
  sort_keys keys;
  prepare_sort_keys(store, keys);
  const trees::column_scratch scratch(store);
  trees::for_each_column(store, [&store, &keys, &scratch](int p) {
    if (store.power_count[p] > 1) sort_and_merge(store, p, keys, scratch.of(p));
  });
}

}  // namespace output
