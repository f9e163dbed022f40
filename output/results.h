// Printing one parameter function from two evaluated topological functions:
// the working copies, the unit correction, the cancellation of common
// factors, numeric evaluation and the polynomial listing.
#pragma once

#include <array>
#include <cstdint>

#include "ground/limits.h"
#include "trees/term_store.h"

namespace output {

// The cancellation list, reset by combineinit for every function.
extern std::array<std::int32_t, limits::symbols> cancel_exponents;  // smallest exponent per symbol
extern std::int32_t cancel_sign;   // +1 when some nonzero coefficient is positive, else -1
extern std::int32_t cancel_gcd;    // gcd of the absolute nonzero coefficients, 0 = none
extern std::int32_t lowest_power;  // lowest power of s holding a nonzero coefficient

// Result assembly. print_tree_buf returns 0 on success, 1 on failure.
// num_last and den_last tell it that no later function of the phase reads
// that formula's store: its working copy then takes the store's blocks
// over instead of copying them (see copy_term_store).
// row is the catalogue row being printed (-1 when the caller has none); it
// only reaches the result observer below.
int print_tree_buf(int sign, int num_topofun, int den_topofun, bool num_last = false, bool den_last = false,
                   int row = -1);

// A program that runs the engine in-process reads its results here instead
// of from the printed text: when `finished` is set, print_tree_buf calls it
// for every function it prints, with the catalogue row and the two working
// stores as they are printed (corrected, cancelled and evaluated: a term
// shows iff its termvalue is not 0, at power p - lowest_power, with the
// symbols m < symbol_span of nonzero exponent). The stores are released
// right after the call. The filters never set it.
struct result_observer {
  void (*finished)(int row, const trees::term_store& numerator, const trees::term_store& denominator,
                   int lowest_power) = nullptr;
};
extern result_observer observer;

// With take_over the copy still obtains its three blocks, so the requests
// and their failures are those of a copy, but it swaps them with the
// source's: the copy gets the source's rows, and the source is left empty
// (no terms) in the fresh blocks until it is released.
int copy_term_store(int sign, int destination_slot, int source_topofun, bool take_over = false);
void combineinit();

// The cancellation list as the program starts; for a new run in the same process.
void clear_cancellation_list();

// Fixup and correctunits: 0 on success, fixup_memory_failure when growing a
// poly block failed, fixup_power_out_of_range when a term with a nonzero
// coefficient would need a power of s beyond the last column.
inline constexpr int fixup_memory_failure = 1;
inline constexpr int fixup_power_out_of_range = 2;
int fixup();
void eval_branchtag(trees::term_store& store);
int correctunits(trees::term_store& store);

// Cancellation and numeric evaluation.
void makecancellationlist(trees::term_store& store);
void evaluateliterals(trees::term_store& store);

// Polynomial body of one working store, and what the warnings need to know
// of what it printed.
struct body_summary {
  bool zero = false;       // no term was printed: the body reads 0
  bool nonfinite = false;  // a printed value is inf or nan
};
body_summary print_poly(const trees::term_store& store);

// What the last print_tree_buf call printed, for the warnings of the
// evaluation driver; cleared at each call.
struct printed_function {
  bool printed = false;    // both bodies were printed
  bool zero_over_zero = false;  // numerator and denominator both read 0
  bool nonfinite = false;  // a printed coefficient of either body is inf or nan
};
extern printed_function last_printed;

}  // namespace output
