// The unit correction of the two working stores and the fixed sequence that
// prepares them for printing. The enumeration writes tree-admittance
// products, in which an ohm-unit symbol (L, M, R, Z) stands for the
// reciprocal of its element; multiplying numerator and denominator by each
// such symbol to its largest exponent turns every exponent e into factor - e
// and makes the power of s follow from the corrected reactive exponents.
#include <cstdint>
#include <cstring>

#include "app/console.h"
#include "app/driver.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"

namespace output {

namespace {

using app::traced;
namespace bit = app::trace_bit;
using trees::term_row;
using trees::term_store;

bool same_exponents(const term_row& a, const term_row& b) {
  return std::memcmp(a.exponents, b.exponents, sizeof a.exponents) == 0;
}

// Drops the entry at position k of column p; the later entries move up.
void remove_entry(term_store& store, int k, int p) {
  std::int32_t& count = store.power_count[p];
  for (int i = k + 1; i < count; ++i) store.poly[i - 1][p] = store.poly[i][p];
  --count;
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

// Pass 1: corrects every term once (the mark says it is done) and moves it
// to the column of its corrected power, merging it into an equal corrected
// term already there. Moved terms are appended, so columns lose their order.
int correct_and_move(term_store& store) {
  for (int p = 0; p < limits::powers; ++p) {
    int k = 0;
    while (k < store.power_count[p]) {
      const std::int32_t a = store.poly[k][p];
      term_row& term = store.termlist[a];
      if (term.mark == 1) {
        ++k;
        continue;
      }
      term.mark = 1;
      std::int64_t q = 0;
      for (int l = 0; l < limits::symbols; ++l) {
        if (netlist::ohm_unit_factors[l] != 0) term.exponents[l] = netlist::ohm_unit_factors[l] - term.exponents[l];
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
          term_row& other = store.termlist[store.poly[i][column]];
          if (other.mark == 1 && same_exponents(other, term)) {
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
      term_row& b = store.termlist[store.poly[j][p]];
      int lo = 0, hi = j - 1, mid = (j - 1) / 2;
      while (lo <= hi) {
        term_row& c = store.termlist[store.poly[mid][p]];
        int l = 0;
        while (l < limits::symbols && b.exponents[l] == c.exponents[l]) ++l;
        if (l == limits::symbols) {
          c.coefficient += b.coefficient;
          remove_entry(store, j, p);
          break;
        }
        if (b.exponents[l] < c.exponents[l])
          lo = mid + 1;
        else
          hi = mid - 1;
        mid = (lo + hi) / 2;
      }
    }
  }
}

}  // namespace

void eval_branchtag(term_store& store) {
  if (traced(bit::no_terms)) return;
  for (int p = 0; p < limits::powers; ++p) {
    for (int k = 0; k < store.power_count[p]; ++k) {
      const term_row& term = store.termlist[store.poly[k][p]];
      if (term.coefficient == 0) continue;
      for (int u = 0; u < netlist::ohm_unit_count; ++u) {
        const int x = netlist::ohm_unit_list[u];
        if (term.exponents[x] > netlist::ohm_unit_factors[x]) netlist::ohm_unit_factors[x] = term.exponents[x];
      }
    }
  }
}

int correctunits(term_store& store) {
  if (const int failed = correct_and_move(store)) return failed;
  merge_within_columns(store);
  return 0;
}

int fixup() {
  term_store& numerator = trees::numerator_store();
  term_store& denominator = trees::denominator_store();
  if (traced(bit::entries)) console::write("fixup entered, eval_branchtag for numerator called\n");
  eval_branchtag(numerator);
  if (traced(bit::entries)) console::write("eval_branchtag for denominator called\n");
  eval_branchtag(denominator);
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
