// One parameter function from two evaluated topological functions: working
// copies of both stores (the sign goes into the numerator), the unit
// correction and cancellation, and the frame of the output form around the
// two polynomial bodies. The source stores are only read, so one evaluation
// serves every function of its batch.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "catalogue/catalogue.h"
#include "output/results.h"

namespace output {

std::array<std::int32_t, limits::symbols> cancel_exponents{};
std::int32_t cancel_sign = -1;
std::int32_t cancel_gcd = 0;
std::int32_t lowest_power = INT32_MAX;
printed_function last_printed;
result_observer observer;

namespace {

using ground::traced;
namespace bit = ground::trace_bit;

bool is_topofun(int topofun) { return topofun >= 0 && topofun < limits::topofun_count; }

void release_working_stores() {
  trees::free_term_store(trees::numerator_store());
  trees::free_term_store(trees::denominator_store());
}

// The frame printed when the function cannot be finished: the default form
// with empty bodies, whatever the output form.
void print_empty_frame() {
  console::write("\n Numerator:\n");
  console::write("\n Denominator:\n");
  console::write("\n End:\n\n");
}

}  // namespace

void clear_cancellation_list() {
  last_printed = {};
  cancel_exponents = {};
  cancel_sign = -1;
  cancel_gcd = 0;
  lowest_power = INT32_MAX;
}

void combineinit() {
  cancel_exponents.fill(INT32_MAX);
  cancel_gcd = 0;
  cancel_sign = -1;
  lowest_power = INT32_MAX;
}

int copy_term_store(int sign, int destination_slot, int source_topofun, bool take_over) {
  if (!is_topofun(source_topofun) ||
      (destination_slot != trees::numerator_slot && destination_slot != trees::denominator_slot))
    return 1;
  trees::term_store& source = trees::term_stores[source_topofun];
  trees::term_store& copy = trees::term_stores[destination_slot];
  // A slot whose evaluation was given up holds no blocks; there is nothing to copy.
  if (!source.termlist || !source.termvalue || !source.poly) return 1;

  const auto rows = static_cast<std::size_t>(source.termlist_size);
  const auto index_rows = static_cast<std::size_t>(source.poly_size);
  copy.termlist = static_cast<std::byte*>(memory::obtain(rows * source.row_bytes));
  if (!copy.termlist) {
    console::print("can't allocate space for termlist\n");
    memory::note_given_up();
    return 1;
  }
  copy.termvalue = static_cast<double*>(memory::obtain(rows * sizeof(double)));
  if (!copy.termvalue) {
    memory::release(copy.termlist);
    copy.termlist = nullptr;
    console::print("can't allocate space for termvalue\n");
    memory::note_given_up();
    return 1;
  }
  copy.poly = static_cast<trees::index_row*>(memory::obtain(index_rows * sizeof(trees::index_row)));
  if (!copy.poly) {
    memory::release(copy.termlist);
    memory::release(copy.termvalue);
    copy.termlist = nullptr;
    copy.termvalue = nullptr;
    console::print("can't allocate space for poly\n");
    memory::note_given_up();
    return 1;
  }

  // The copy has the capacities of its source; only the rows in use are
  // copied (the rows past term_count and the index rows past the longest
  // column are never read from a working store before they are written).
  const auto used = static_cast<std::size_t>(source.term_count);
  if (take_over) {
    std::swap(copy.termlist, source.termlist);
    std::swap(copy.termvalue, source.termvalue);
    std::swap(copy.poly, source.poly);
  } else {
    std::size_t used_index_rows = 0;
    for (const std::int32_t count : source.power_count)
      used_index_rows = std::max(used_index_rows, static_cast<std::size_t>(count));
    used_index_rows = std::min(used_index_rows, index_rows);
    std::memcpy(static_cast<void*>(copy.poly), source.poly, used_index_rows * sizeof(trees::index_row));
    std::memcpy(copy.termvalue, source.termvalue, used * sizeof(double));
    std::memcpy(copy.termlist, source.termlist, used * source.row_bytes);
  }
  // Past its rows in use a copy's termvalue reads 0.
  std::memset(static_cast<void*>(copy.termvalue + used), 0, (rows - used) * sizeof(double));
  copy.row_counters = source.row_counters;
  copy.row_bytes = source.row_bytes;
  if (sign < 0) {
    for (std::int32_t r = 0; r < source.term_count; ++r) {
      trees::term_row& row = trees::row_of(copy, r);
      row.coefficient = -row.coefficient;
    }
  }
  copy.poly_size = source.poly_size;
  copy.symbol_span = source.symbol_span;
  copy.termlist_size = source.termlist_size;
  copy.power_count = source.power_count;
  copy.term_count = source.term_count;
  if (take_over) {
    // The source keeps the fresh blocks, with no terms in them.
    source.term_count = 0;
    source.power_count = {};
  }
  return 0;
}

int print_tree_buf(int sign, int num_topofun, int den_topofun, bool num_last, bool den_last, int row) {
  last_printed = printed_function{};
  if (!is_topofun(num_topofun) || !is_topofun(den_topofun)) return 1;
  if (traced(bit::entries)) console::write("print_tree_buf entered\n");
  if (traced(bit::mask_fa))
    console::print("Topological formula: %c(%s, %1d-trees) / (%s, %1d-trees)\n", sign > 0 ? ' ' : '-',
                   catalogue::topofun_names[num_topofun], catalogue::tree_kind(num_topofun),
                   catalogue::topofun_names[den_topofun], catalogue::tree_kind(den_topofun));

  if (traced(bit::entries)) console::write("copy numerator called\n");
  // A formula serving as both numerator and denominator is read twice.
  if (copy_term_store(sign, trees::numerator_slot, num_topofun, num_last && num_topofun != den_topofun)) return 1;
  if (traced(bit::entries)) console::write("copy denominator called\n");
  if (copy_term_store(+1, trees::denominator_slot, den_topofun, den_last)) {
    trees::free_term_store(trees::numerator_store());
    return 1;
  }

  if (traced(bit::no_terms)) {
    release_working_stores();
    console::write("\n End:\n\n");
    return 0;
  }

  if (traced(bit::entries)) console::write("combineinit called\n");
  combineinit();
  if (traced(bit::entries)) console::write("fixup called\n");
  const int fixed = fixup();
  if (fixed != 0) {
    if (fixed == fixup_power_out_of_range)
      console::write("power of s out of range; function not printed\n");
    else
      console::write("insufficient memory to complete processing\n");
    print_empty_frame();
    release_working_stores();
    return 1;
  }

  if (observer.finished) observer.finished(row, trees::numerator_store(), trees::denominator_store(), lowest_power);
  const bool rational = ground::rational_output();
  console::write(rational ? "\n Function =\n  ((\n" : "\n Numerator:\n");
  const body_summary numerator = print_poly(trees::numerator_store());
  console::write(rational ? "\n )/(\n" : "\n Denominator:\n");
  const body_summary denominator = print_poly(trees::denominator_store());
  last_printed = {true, numerator.zero && denominator.zero, numerator.nonfinite || denominator.nonfinite};
  if (rational) console::write("\n ))\n\n");
  release_working_stores();
  console::write("\n End:\n\n");
  return 0;
}

}  // namespace output
