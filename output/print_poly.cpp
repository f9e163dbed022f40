// The body of a numerator or denominator: one group per power of s (lowered
// by the common power), one line per term with its value and remaining
// symbols. The rational-function form adds explicit "+" signs and " * "
// operators so that the framed function reads as one expression.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The lengths of the symbol names, taken once per polynomial.
using name_lengths = std::array<std::uint8_t, limits::symbols>;

// "%g" of a value: an integer below a million in magnitude prints as its
// digits, which is most coefficients; anything else goes to snprintf.
std::size_t format_value(char* out, double value) {
  if (value > -1e6 && value < 1e6 && value != 0.0 && value == static_cast<double>(static_cast<long>(value))) {
    long v = static_cast<long>(value);
    std::size_t n = 0;
    if (v < 0) {
      out[n++] = '-';
      v = -v;
    }
    char digits[8];
    std::size_t d = 0;
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d > 0) out[n++] = digits[--d];
    return n;
  }
  return static_cast<std::size_t>(std::snprintf(out, 24, "%g", value));
}

// One term line, formatted into one buffer and written at once: the text
// is that of printing "%g", " %s   " and " %s^%-2d" piece by piece.
void print_term(const trees::term_row& term, int span, const name_lengths& lengths, double value, bool rational) {
  // 9 blanks, "+", a "%g" value (at most 13 characters) and per symbol at
  // most " * ", a blank, 12 name characters, "^" and 11 exponent digits.
  char line[32 + limits::symbols * 28];
  std::size_t n = 0;
  std::memcpy(line, "         ", 9);
  n = 9;
  if (rational && value > 0.0) line[n++] = '+';
  n += format_value(line + n, value);
  for (int m = 0; m < span; ++m) {
    const int exponent = term.exponents[m];
    if (exponent <= 0) continue;
    if (rational) {
      std::memcpy(line + n, " * ", 3);
      n += 3;
    }
    line[n++] = ' ';
    const std::size_t length = lengths[static_cast<std::size_t>(m)];
    std::memcpy(line + n, netlist::name_of(m), length);
    n += length;
    if (exponent == 1) {
      std::memcpy(line + n, "   ", 3);
      n += 3;
    } else if (exponent < 10) {
      line[n++] = '^';
      line[n++] = static_cast<char>('0' + exponent);
      line[n++] = ' ';
    } else {
      n += static_cast<std::size_t>(std::snprintf(line + n, 16, "^%-2d", exponent));
    }
  }
  line[n++] = '\n';
  line[n] = '\0';
  console::write(line);
}

}  // namespace

void print_poly(const trees::term_store& store) {
  const bool rational = app::rational_output();
  name_lengths lengths{};
  for (int m = 0; m < store.symbol_span; ++m)
    lengths[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(strnlen(netlist::name_of(m), limits::name_width));
  int groups = 0;
  for (int p = 0; p < limits::powers; ++p) {
    if (!column_is_printable(store, p)) continue;
    ++groups;
    console::print(rational ? "\n + s^%-2d * (\n" : "\n + s^%-2d (\n", p - lowest_power);
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      if (store.termvalue[r] != 0.0) print_term(store.termlist[r], store.symbol_span, lengths, store.termvalue[r], rational);
    }
    console::write("        )");
  }
  if (groups == 0) console::write("\n        0");
  console::write("\n");
}

}  // namespace output
