// The body of a numerator or denominator: one group per power of s (lowered
// by the common power), one line per term with its value and remaining
// symbols. The rational-function form adds explicit "+" signs and " * "
// operators so that the framed function reads as one expression.
#include "app/console.h"
#include "app/driver.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"

namespace output {

namespace {

bool column_is_printable(const trees::term_store& store, int p) {
  for (int k = 0; k < store.power_count[p]; ++k)
    if (store.termvalue[store.poly[k][p]] != 0.0) return true;
  return false;
}

void print_term(const trees::term_row& term, double value, bool rational) {
  console::write("         ");
  if (rational && value > 0.0) console::write("+");
  console::print("%g", value);
  for (int m = 0; m < limits::symbols; ++m) {
    const int exponent = term.exponents[m];
    if (exponent <= 0) continue;
    if (rational) console::write(" * ");
    if (exponent == 1)
      console::print(" %s   ", netlist::name_of(m));
    else
      console::print(" %s^%-2d", netlist::name_of(m), exponent);
  }
  console::write("\n");
}

}  // namespace

void print_poly(const trees::term_store& store) {
  const bool rational = app::rational_output();
  int groups = 0;
  for (int p = 0; p < limits::powers; ++p) {
    if (!column_is_printable(store, p)) continue;
    ++groups;
    console::print(rational ? "\n + s^%-2d * (\n" : "\n + s^%-2d (\n", p - lowest_power);
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      if (store.termvalue[r] != 0.0) print_term(store.termlist[r], store.termvalue[r], rational);
    }
    console::write("        )");
  }
  if (groups == 0) console::write("\n        0");
  console::write("\n");
}

}  // namespace output
