// The engine run in this process on a native netlist: the printed text as
// it comes, and each function's terms read from the term stores as they are
// printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// A symbol of a term (an index into engine_run::symbols) with its exponent.
struct factor {
  std::uint16_t symbol;
  std::uint16_t exponent;
};

// The printed terms of one polynomial, in order of rising power of s:
// term k is coefficient[k] (sign and numbers included) times s^power[k]
// times factors[first[k]] .. factors[first[k + 1] - 1]. Kept flat: a large
// network's function has millions of terms.
struct term_polynomial {
  std::vector<double> coefficient;
  std::vector<int> power;
  std::vector<std::uint32_t> first{0};
  std::vector<factor> factors;

  std::size_t size() const { return coefficient.size(); }
  const factor* factors_begin(std::size_t k) const { return factors.data() + first[k]; }
  const factor* factors_end(std::size_t k) const { return factors.data() + first[k + 1]; }
};

// Calls group(p, first, end) for each power p of s that has terms, with the
// range [first, end) of its terms, in rising order.
template <class F>
void for_each_power(const term_polynomial& poly, F group) {
  for (std::size_t k = 0; k < poly.size();) {
    std::size_t end = k;
    while (end < poly.size() && poly.power[end] == poly.power[k]) ++end;
    group(poly.power[k], k, end);
    k = end;
  }
}

struct function_result {
  int row = -1;                // catalogue row
  bool defined = true;         // the denominator is not 0
  term_polynomial numerator;
  term_polynomial denominator;
  std::string listing;         // the text the filters print for it, header to "End:" (when kept)
};

struct engine_run {
  std::vector<function_result> functions;  // of the first netlist, in the order printed
  std::vector<std::string> symbols;        // native name of each symbol index the terms use
  std::string output;                      // the engine's printed text since the last function began
  std::string warnings;                    // its warning lines, "PROGRAM: line N: warning: TEXT\n"
  int netlists = 0;                        // netlists that printed a function
  std::string stopped;                     // why the run stopped early (a copy past the memory budget)
  bool budget_reached = false;             // the engine gave a function up at the memory budget
};

// Runs the engine on the text (which must hold whole netlists) and collects
// the results: each function's printed text with keep_listing, its terms
// with keep_terms. Returns but for std::bad_alloc; functions the engine
// could not finish are missing from run.functions, and the end of
// run.output says why. The copies are weighed against the memory budget
// before they are made: one that does not fit stops the run, with the
// message in run.stopped; a function the engine gave up at the budget
// (run.budget_reached) stops it at the next function.
void run_engine(const std::string& native_text, bool keep_listing, bool keep_terms, engine_run& run);

// The catalogue row of a function name ("g21", "A21", "s12"), or -1.
int function_row(const std::string& name);
// The name a function goes by in the formats: the "p" name, with F11..F22
// for the scattering chain parameters.
std::string function_label(int row);

}  // namespace frontend
