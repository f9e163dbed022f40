// The body of a numerator or denominator: one group per power of s (lowered
// by the common power), one line per term with its value and remaining
// symbols. The rational-function form adds explicit "+" signs and " * "
// operators so that the framed function reads as one expression.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/workers.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"

namespace output {

namespace {

bool column_is_printable(const trees::term_store& store, int p) {
  for (int k = 0; k < store.power_count[p]; ++k)
    if (store.termvalue[store.poly[k][p]] != 0.0) return true;
  return false;
}

// The text a symbol adds to a term line, made once per polynomial: " * "
// in the rational form, a blank, the name, and the three blanks that follow
// an exponent of 1 (a larger exponent takes their place). It is copied as
// one block of its full size, which a line always has room for.
struct symbol_piece {
  char text[24];
  std::size_t length;  // with the three blanks
};
using symbol_pieces = std::array<symbol_piece, limits::symbols>;
static_assert(3 + 1 + limits::name_width + 3 <= sizeof(symbol_piece{}.text));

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

// The longest term line: 9 blanks, "+", a "%g" value (at most 13
// characters) and per symbol at most " * ", a blank, 12 name characters,
// "^" and 11 exponent digits, then the newline.
constexpr std::size_t longest_line = 32 + limits::symbols * 28;
// Room for a line: the last symbol's piece is copied whole.
constexpr std::size_t line_room = longest_line + sizeof(symbol_piece{}.text);

// One term line into `line` (longest_line bytes), without a terminating
// 0; its length. The text is that of printing "%g", " %s   " and " %s^%-2d"
// piece by piece.
std::size_t format_term(const trees::term_row& term, int span, const symbol_pieces& pieces, double value,
                        bool rational, char* line) {
  std::size_t n = 0;
  std::memcpy(line, "         ", 9);
  n = 9;
  if (rational && value > 0.0) line[n++] = '+';
  n += format_value(line + n, value);
  for (int m = 0; m < span; ++m) {
    const int exponent = term.exponents[m];
    if (exponent <= 0) continue;
    const symbol_piece& piece = pieces[static_cast<std::size_t>(m)];
    std::memcpy(line + n, piece.text, sizeof piece.text);
    if (exponent == 1) {
      n += piece.length;
      continue;
    }
    n += piece.length - 3;
    if (exponent < 10) {
      line[n++] = '^';
      line[n++] = static_cast<char>('0' + exponent);
      line[n++] = ' ';
    } else {
      char digits[16];
      const int d = std::snprintf(digits, sizeof digits, "^%-2d", exponent);
      std::memcpy(line + n, digits, static_cast<std::size_t>(d));
      n += static_cast<std::size_t>(d);
    }
  }
  line[n++] = '\n';
  return n;
}

// Terms k in [first, end) of column p, each written as it is formatted.
// nonfinite is set when a printed value is inf or nan.
void print_terms(const trees::term_store& store, int p, std::int32_t first, std::int32_t end,
                 const symbol_pieces& pieces, bool rational, bool& nonfinite) {
  char line[line_room];
  for (std::int32_t k = first; k < end; ++k) {
    const std::int32_t r = store.poly[k][p];
    const double value = store.termvalue[r];
    if (value == 0.0) continue;
    if (!std::isfinite(value)) nonfinite = true;
    console::write(line, format_term(trees::row_of(store, r), store.symbol_span, pieces, value, rational, line));
  }
}

// A long column is formatted on the worker threads, a round of parts at a
// time, each part into its own fixed buffer; the main thread writes the
// parts in order. A part whose buffer fills up stops there, and the main
// thread prints the rest of it itself, so the text is always the one the
// terms give in order. Without the buffers the column is printed on the
// calling thread.
constexpr std::int32_t part_terms = 2048;
constexpr std::size_t part_bytes = 512 * 1024;
constexpr int max_round = 32;  // parts formatted at once
static_assert(part_bytes >= 2 * line_room);

void print_column(const trees::term_store& store, int p, const symbol_pieces& pieces, bool rational,
                  bool& nonfinite) {
  const std::int32_t count = store.power_count[p];
  const int threads = workers::count();
  if (threads <= 1 || count < 4 * part_terms) {
    print_terms(store, p, 0, count, pieces, rational, nonfinite);
    return;
  }
  const int round = std::min(2 * threads, max_round);
  std::unique_ptr<char[]> buffers(new (std::nothrow) char[part_bytes * static_cast<std::size_t>(round)]);
  if (!buffers) {
    print_terms(store, p, 0, count, pieces, rational, nonfinite);
    return;
  }
  std::array<std::size_t, max_round> filled{};
  std::array<std::int32_t, max_round> stopped{};
  std::array<bool, max_round> part_nonfinite{};
  for (std::int32_t first = 0; first < count; first += part_terms * round) {
    const int parts = static_cast<int>(std::min<std::int64_t>(round, (count - first + part_terms - 1) / part_terms));
    workers::run_parts(parts, [&](int part) {
      char* text = buffers.get() + part_bytes * static_cast<std::size_t>(part);
      const std::int32_t begin = first + part_terms * part;
      const std::int32_t end = std::min(count, begin + part_terms);
      std::size_t n = 0;
      std::int32_t k = begin;
      for (; k < end && n + line_room <= part_bytes; ++k) {
        const std::int32_t r = store.poly[k][p];
        const double value = store.termvalue[r];
        if (value == 0.0) continue;
        if (!std::isfinite(value)) part_nonfinite[static_cast<std::size_t>(part)] = true;
        n += format_term(trees::row_of(store, r), store.symbol_span, pieces, value, rational, text + n);
      }
      filled[static_cast<std::size_t>(part)] = n;
      stopped[static_cast<std::size_t>(part)] = k;
    });
    for (int part = 0; part < parts; ++part) {
      console::write(buffers.get() + part_bytes * static_cast<std::size_t>(part), filled[static_cast<std::size_t>(part)]);
      const std::int32_t end = std::min(count, first + part_terms * (part + 1));
      print_terms(store, p, stopped[static_cast<std::size_t>(part)], end, pieces, rational, nonfinite);
      if (part_nonfinite[static_cast<std::size_t>(part)]) nonfinite = true;
    }
  }
}

}  // namespace

body_summary print_poly(const trees::term_store& store) {
  const bool rational = ground::rational_output();
  symbol_pieces pieces{};
  for (int m = 0; m < store.symbol_span; ++m) {
    symbol_piece& piece = pieces[static_cast<std::size_t>(m)];
    std::size_t n = 0;
    if (rational) {
      std::memcpy(piece.text, " * ", 3);
      n = 3;
    }
    piece.text[n++] = ' ';
    const std::size_t length = strnlen(netlist::name_of(m), limits::name_width);
    std::memcpy(piece.text + n, netlist::name_of(m), length);
    n += length;
    std::memcpy(piece.text + n, "   ", 3);
    piece.length = n + 3;
  }
  int groups = 0;
  body_summary summary;
  for (int p = 0; p < limits::powers; ++p) {
    if (!column_is_printable(store, p)) continue;
    ++groups;
    console::print(rational ? "\n + s^%-2d * (\n" : "\n + s^%-2d (\n", p - lowest_power);
    print_column(store, p, pieces, rational, summary.nonfinite);
    console::write("        )");
  }
  if (groups == 0) console::write("\n        0");
  console::write("\n");
  summary.zero = groups == 0;
  return summary;
}

}  // namespace output
