// The unit correction of the two working stores and the fixed sequence that
// prepares them for printing. The enumeration writes tree-admittance
// products, in which an ohm-unit symbol (L, M, R, Z) stands for the
// reciprocal of its element; multiplying numerator and denominator by each
// such symbol to its largest exponent turns every exponent e into factor - e
// and makes the power of s follow from the corrected reactive exponents.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ground/console.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"
#include "trees/sort_keys.h"

namespace output {

namespace {

using ground::traced;
namespace bit = ground::trace_bit;
using trees::row_of;
using trees::term_row;
using trees::term_store;

// Rows of one store agree beyond its symbol span (all 0 there).
bool same_exponents(const term_row& a, const term_row& b, int span) {
  return std::memcmp(a.exponents, b.exponents, sizeof(trees::exponent_value) * static_cast<std::size_t>(span)) == 0;
}

// Highest symbol index the factor listing covers: the evaluation's own edges.
int listed_symbol_limit() {
  const int last = netlist::passive_count + netlist::active_edge_count;
  return last < limits::symbols - 1 ? last : limits::symbols - 1;
}

void list_ohm_unit_factors() {
  console::write("these ohm-unit factors modify all terms of both num and denom:\n");
  const int last = listed_symbol_limit();
  for (int i = 1; i <= last; ++i) {
    const int factor = netlist::ohm_unit_factors[i];
    if (factor == 1)
      console::print(" %s   ", netlist::name_of(i));
    else if (factor >= 2)
      console::print(" %s^%-2d", netlist::name_of(i), factor);
  }
  console::write("\n");
  for (int i = 1; i <= last; ++i) netlist::ohm_unit_factors[i] = 0;
  console::write("note that s*L, s*M, and R represent s/L, s/M, and 1/R in the following function:\n");
}

// Pass 2's search for an entry equal to entry j among the positions before
// it, which it takes to be in descending order. Returns the position found,
// or -1.
int equal_entry_before(const term_store& store, int j, int p) {
  const term_row& b = row_of(store, store.poly[j][p]);
  int lo = 0, hi = j - 1, mid = (j - 1) / 2;
  while (lo <= hi) {
    const term_row& c = row_of(store, store.poly[mid][p]);
    int l = 0;
    while (l < store.symbol_span && b.exponents[l] == c.exponents[l]) ++l;
    if (l == store.symbol_span) return mid;
    if (b.exponents[l] < c.exponents[l])
      lo = mid + 1;
    else
      hi = mid - 1;
    mid = (lo + hi) / 2;
  }
  return -1;
}

#ifdef BRANTEL_FAITHFUL_ENUMERATION
// Drops the entry at position k of column p; the later entries move up.
void remove_entry(term_store& store, int k, int p) {
  std::int32_t& count = store.power_count[p];
  for (int i = k + 1; i < count; ++i) store.poly[i - 1][p] = store.poly[i][p];
  --count;
}

// Pass 1: corrects every term once (the mark says it is done) and moves it
// to the column of its corrected power, merging it into an equal corrected
// term already there. Moved terms are appended, so columns lose their order.
// Pass 2 may always find terms to merge.
int correct_and_move(term_store& store, bool& merges_left) {
  merges_left = true;
  for (int p = 0; p < limits::powers; ++p) {
    int k = 0;
    while (k < store.power_count[p]) {
      const std::int32_t a = store.poly[k][p];
      term_row& term = row_of(store, a);
      if (term.mark == 1) {
        ++k;
        continue;
      }
      term.mark = 1;
      std::int64_t q = 0;
      for (int l = 0; l < store.symbol_span; ++l) {
        if (netlist::ohm_unit_factors[l] != 0)
          term.exponents[l] = static_cast<trees::exponent_value>(netlist::ohm_unit_factors[l] - term.exponents[l]);
        if (netlist::powermap[l] == 1) q += term.exponents[l];
      }
      if (q == p) {
        ++k;
        continue;
      }
      if (q < 0 || q >= limits::powers) {
        // A cancelled term may get negative exponents (they did not count
        // toward the factors); it contributes nothing, so it is dropped.
        // Any other term has no column to go to.
        if (term.coefficient != 0) return fixup_power_out_of_range;
        remove_entry(store, k, p);
        continue;
      }
      const int column = static_cast<int>(q);
      std::int32_t& count = store.power_count[column];
      if (count == 0) {
        store.poly[0][column] = a;
        count = 1;
      } else {
        bool merged = false;
        for (int i = 0; i < count && !merged; ++i) {
          term_row& other = row_of(store, store.poly[i][column]);
          if (other.mark == 1 && same_exponents(other, term, store.symbol_span)) {
            other.coefficient += term.coefficient;
            merged = true;
          }
        }
        if (!merged) {
          if (count + 1 >= store.poly_size && trees::grow_poly(store)) return fixup_memory_failure;
          store.poly[count][column] = a;
          ++count;
        }
      }
      remove_entry(store, k, p);
    }
  }
  return 0;
}

// Pass 2: merges each entry, from the last up, into an equal entry found by
// a binary search of the positions before it. The search assumes descending
// order, which pass 1 does not keep, so some equal terms stay apart; the
// evaluation's full insertion sort merges them later.
void merge_within_columns(term_store& store) {
  for (int p = 0; p < limits::powers; ++p) {
    if (store.power_count[p] <= 0) continue;
    for (int j = store.power_count[p] - 1; j >= 0; --j) {
      const int at = equal_entry_before(store, j, p);
      if (at < 0) continue;
      row_of(store, store.poly[at][p]).coefficient += row_of(store, store.poly[j][p]).coefficient;
      remove_entry(store, j, p);
    }
  }
}

#else
// The same two passes with the same results, without their quadratic steps:
// the linear scan for an equal corrected term, the shift of a column at
// every removal and the shift at every merge of pass 2.

// Corrects a term and returns its new power of s.
std::int64_t correct_term(term_row& term, int span) {
  std::int64_t q = 0;
  for (int l = 0; l < span; ++l) {
    if (netlist::ohm_unit_factors[l] != 0)
      term.exponents[l] = static_cast<trees::exponent_value>(netlist::ohm_unit_factors[l] - term.exponents[l]);
    if (netlist::powermap[l] == 1) q += term.exponents[l];
  }
  return q;
}

// Pass 1 finds "the first corrected term of column q with equal exponents"
// in a hash table of the corrected terms. A corrected term is always in the
// column of its corrected power, so its exponents name its column. Within
// one column there are at most two corrected terms with the same exponents:
// one that stayed in its own column (corrected while that column was walked,
// without a search) and one that moved in before; the one that stayed comes
// first, being one of the column's own entries, which precede every moved
// term. So the table holds, per exponent vector, the term that stayed if
// there is one, else the term that moved in.
//
// The table lives in the store's termvalue block (unused until the
// evaluation, 0.0 before and after): two 32-bit bucket heads per term row,
// row number plus 1, 0 = empty. Chains run through the mark column, which
// is 0 for a term not yet corrected and otherwise 1 + (next row + 1).
struct corrected_terms {
  term_store& store;
  std::uint32_t mask;

  explicit corrected_terms(term_store& s)
      : store(s), mask(std::bit_ceil(static_cast<std::uint32_t>(s.termlist_size) + 1) - 1) {
    clear();
  }
  ~corrected_terms() { clear(); }
  void clear() {
    std::memset(static_cast<void*>(store.termvalue), 0, sizeof(double) * static_cast<std::size_t>(store.termlist_size));
  }
  std::int32_t* heads() { return reinterpret_cast<std::int32_t*>(store.termvalue); }
  // A sum of one fixed odd key per counter times the counter: independent
  // products that the compiler can vectorize.
  static constexpr std::array<std::uint64_t, limits::symbols> keys = [] {
    std::array<std::uint64_t, limits::symbols> k{};
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& key : k) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      key = x | 1;
    }
    return k;
  }();
  std::uint32_t bucket(const term_row& term) const {
    std::uint64_t h = 0;
    for (int l = 0; l < store.symbol_span; ++l)
      h += static_cast<std::uint64_t>(static_cast<std::uint32_t>(term.exponents[l])) * keys[static_cast<std::size_t>(l)];
    return static_cast<std::uint32_t>(h ^ (h >> 29) ^ (h >> 47)) & mask;
  }
  // Next row plus 1 (0 = end of chain) of a term in the table.
  std::int32_t next_link(std::int32_t r) const { return row_of(store, r).mark - 1; }
  void set_next_link(std::int32_t r, std::int32_t link) { row_of(store, r).mark = 1 + link; }

  // The term in the table with the exponents of `term`, or -1.
  std::int32_t find(const term_row& term, std::uint32_t b) {
    for (std::int32_t r = heads()[b] - 1; r >= 0; r = next_link(r) - 1)
      if (same_exponents(row_of(store, r), term, store.symbol_span)) return r;
    return -1;
  }
  void add(std::int32_t a, std::uint32_t b) {
    set_next_link(a, heads()[b]);
    heads()[b] = a + 1;
  }
  // Term `old` leaves the table (it stays corrected, mark 1) and a enters.
  void replace(std::int32_t old, std::int32_t a, std::uint32_t b) {
    std::int32_t previous = -1;
    for (std::int32_t r = heads()[b] - 1; r >= 0; previous = r, r = next_link(r) - 1) {
      if (r != old) continue;
      if (previous < 0)
        heads()[b] = next_link(r);
      else
        set_next_link(previous, next_link(r));
      row_of(store, r).mark = 1;
      break;
    }
    add(a, b);
  }
};

// When the correction leaves every term in its column, pass 1 moves and
// merges nothing: the correction maps distinct exponent vectors to
// distinct ones, and a term that stays is only looked up among the terms
// that moved in. Each column is then corrected on its own, and large
// stores give their columns to several threads. The check reads the power
// each term would get before anything is changed.
bool correct_in_place(term_store& store) {
  const int span = store.symbol_span;
  std::array<int, limits::symbols> reactive{};
  int reactive_count = 0;
  for (int l = 0; l < span; ++l)
    if (netlist::powermap[l] == 1) reactive[static_cast<std::size_t>(reactive_count++)] = l;
  std::atomic<bool> stays{true};
  trees::for_each_column(store, [&](int p) {
    for (std::int32_t k = 0; k < store.power_count[p] && stays.load(std::memory_order_relaxed); ++k) {
      const term_row& term = row_of(store, store.poly[k][p]);
      if (term.mark != 0) continue;
      std::int64_t q = 0;
      for (int i = 0; i < reactive_count; ++i) {
        const int l = reactive[static_cast<std::size_t>(i)];
        const int factor = netlist::ohm_unit_factors[l];
        q += factor != 0 ? static_cast<trees::exponent_value>(factor - term.exponents[l]) : term.exponents[l];
      }
      if (q != p) stays.store(false, std::memory_order_relaxed);
    }
  });
  if (!stays.load()) return false;
  trees::for_each_column(store, [&store, span](int p) {
    for (std::int32_t k = 0; k < store.power_count[p]; ++k) {
      term_row& term = row_of(store, store.poly[k][p]);
      if (term.mark != 0) continue;
      correct_term(term, span);
      term.mark = 1;
    }
  });
  return true;
}

// Where every term stays in its column, pass 2 has nothing to merge: the
// store never holds two terms of equal exponents (they are merged as they
// come), and the correction maps distinct exponent vectors to distinct ones.
int correct_and_move(term_store& store, bool& merges_left) {
  merges_left = !correct_in_place(store);
  if (!merges_left) return 0;
  corrected_terms table(store);
  for (int p = 0; p < limits::powers; ++p) {
    // Column p only loses entries while it is walked (nothing moves into
    // the column being walked), so it is compacted in one pass.
    const std::int32_t n = store.power_count[p];
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t a = store.poly[k][p];
      term_row& term = row_of(store, a);
      if (term.mark != 0) {
        store.poly[kept++][p] = a;
        continue;
      }
      const std::int64_t q = correct_term(term, store.symbol_span);
      const std::uint32_t b = table.bucket(term);
      if (q == p) {
        // Stays: it comes before any equal term that moved into this column.
        const std::int32_t moved = table.find(term, b);
        if (moved >= 0) table.replace(moved, a, b);
        else table.add(a, b);
        store.poly[kept++][p] = a;
        continue;
      }
      if (q < 0 || q >= limits::powers) {
        if (term.coefficient != 0) {
          store.power_count[p] = kept;
          return fixup_power_out_of_range;
        }
        term.mark = 1;
        continue;
      }
      const int column = static_cast<int>(q);
      std::int32_t& count = store.power_count[column];
      const std::int32_t equal = count == 0 ? -1 : table.find(term, b);
      if (equal >= 0) {
        row_of(store, equal).coefficient += term.coefficient;
        term.mark = 1;
      } else {
        if (count + 1 >= store.poly_size && trees::grow_poly(store)) return fixup_memory_failure;
        store.poly[count][column] = a;
        ++count;
        table.add(a, b);
      }
    }
    store.power_count[p] = kept;
  }
  // Every term is corrected; the marks go back to the plain 1.
  for (std::int32_t r = 0; r < store.term_count; ++r)
    if (row_of(store, r).mark != 0) row_of(store, r).mark = 1;
  return 0;
}

// Pass 2. The search for entry j only looks at the positions before j, and
// a merge only removes entry j itself, so no search sees an earlier merge:
// the merges are found first (marked 2 in the mark column) and the column is
// compacted once.
// equal_entry_before on exact keys of the entries (trees::column_order_keys
// over every symbol of the span): the same probes, in an array.
int equal_key_before(const trees::sort_entry* entries, int j) {
  const trees::order_key b = entries[j].key;
  int lo = 0, hi = j - 1, mid = (j - 1) / 2;
  while (lo <= hi) {
    const trees::order_key c = entries[mid].key;
    if (b == c) return mid;
    if (b < c)
      lo = mid + 1;
    else
      hi = mid - 1;
    mid = (lo + hi) / 2;
  }
  return -1;
}

void merge_within_columns(term_store& store) {
  std::array<int, limits::symbols> all_symbols{};
  for (int l = 0; l < store.symbol_span; ++l) all_symbols[static_cast<std::size_t>(l)] = l;
  trees::key_layout layout;
  const bool keyed = trees::key_layout_of(store, all_symbols.data(), store.symbol_span, layout);
  const trees::column_scratch scratch(store);
  trees::for_each_column(store, [&store, keyed, &layout, &scratch](int p) {
    const std::int32_t n = store.power_count[p];
    trees::sort_entry* const entries = keyed ? scratch.of(p) : nullptr;
    if (entries) trees::column_order_keys(store, p, layout, entries);
    bool merged_any = false;
    for (std::int32_t j = n - 1; j >= 0; --j) {
      const int at = entries ? equal_key_before(entries, j) : equal_entry_before(store, j, p);
      if (at < 0) continue;
      term_row& b = row_of(store, store.poly[j][p]);
      row_of(store, store.poly[at][p]).coefficient += b.coefficient;
      b.mark = 2;
      merged_any = true;
    }
    if (!merged_any) return;
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t r = store.poly[k][p];
      if (row_of(store, r).mark == 2) {
        row_of(store, r).mark = 1;
        continue;
      }
      store.poly[kept++][p] = r;
    }
    store.power_count[p] = kept;
  });
}
#endif

// Per column, the largest exponent of each ohm-unit symbol among the
// column's nonzero terms. The columns are scanned on their own threads; the
// largest of all is the same in any order.
struct unit_scan_scratch {
  std::array<std::array<int, limits::symbols>, limits::powers> column_maxima;
};
unit_scan_scratch unit_scan;

// Entry u of the unit list as a symbol of the store's rows, or -1.
int unit_symbol(const term_store& store, int u) {
  const int x = netlist::ohm_unit_list[static_cast<std::size_t>(u)];
  return x >= 0 && x < store.row_counters ? x : -1;
}

}  // namespace

void eval_branchtag(term_store& store) {
  if (traced(bit::no_terms)) return;
  const int units = std::min(netlist::ohm_unit_count, limits::name_slots);
  trees::for_each_column(store, [&store, units](int p) {
    std::array<int, limits::symbols>& most = unit_scan.column_maxima[static_cast<std::size_t>(p)];
    for (int u = 0; u < units; ++u)
      if (const int x = unit_symbol(store, u); x >= 0) most[static_cast<std::size_t>(x)] = INT32_MIN;
    for (int k = 0; k < store.power_count[p]; ++k) {
      const term_row& term = row_of(store, store.poly[k][p]);
      if (term.coefficient == 0) continue;
      for (int u = 0; u < units; ++u)
        if (const int x = unit_symbol(store, u); x >= 0 && term.exponents[x] > most[static_cast<std::size_t>(x)])
          most[static_cast<std::size_t>(x)] = term.exponents[x];
    }
  });
  for (int p = 0; p < limits::powers; ++p) {
    if (store.power_count[p] <= 0) continue;
    const std::array<int, limits::symbols>& most = unit_scan.column_maxima[static_cast<std::size_t>(p)];
    for (int u = 0; u < units; ++u)
      if (const int x = unit_symbol(store, u); x >= 0 && most[static_cast<std::size_t>(x)] > netlist::ohm_unit_factors[x])
        netlist::ohm_unit_factors[x] = most[static_cast<std::size_t>(x)];
  }
}

int correctunits(term_store& store) {
  bool merges_left = true;
  if (const int failed = correct_and_move(store, merges_left)) return failed;
  if (merges_left) merge_within_columns(store);
  return 0;
}

int fixup() {
  term_store& numerator = trees::numerator_store();
  term_store& denominator = trees::denominator_store();
  if (traced(bit::entries)) console::write("fixup entered, eval_branchtag for numerator called\n");
  eval_branchtag(numerator);
  if (traced(bit::entries)) console::write("eval_branchtag for denominator called\n");
  eval_branchtag(denominator);
  // The correction reaches every symbol either store has and every symbol
  // with a factor (factors stay from earlier functions), so both stores are
  // scanned that far from here on.
  std::int32_t span = std::max(numerator.symbol_span, denominator.symbol_span);
  for (int l = limits::symbols - 1; l >= span; --l)
    if (netlist::ohm_unit_factors[l] != 0) {
      span = l + 1;
      break;
    }
  // A store's rows hold no symbol beyond their counters, and no factor
  // lies there either (the rows were sized for the ohm-unit symbols).
  numerator.symbol_span = std::min(span, numerator.row_counters);
  denominator.symbol_span = std::min(span, denominator.row_counters);
  if (traced(bit::ohm_units)) list_ohm_unit_factors();
  if (traced(bit::entries)) console::write("correctunits for numerator called\n");
  if (const int failed = correctunits(numerator)) return failed;
  if (traced(bit::entries)) console::write("correctunits for denominator called\n");
  if (const int failed = correctunits(denominator)) return failed;
  if (traced(bit::entries)) console::write("makecancellationlist for numerator called\n");
  makecancellationlist(numerator);
  if (traced(bit::entries)) console::write("makecancellationlist for denominator called\n");
  makecancellationlist(denominator);
  if (traced(bit::entries)) console::write("evaluateliterals for numerator called\n");
  evaluateliterals(numerator);
  if (traced(bit::entries)) console::write("evaluateliterals for denominator called\n");
  evaluateliterals(denominator);
  return 0;
}

}  // namespace output
