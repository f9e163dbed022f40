// The engine run in this process on a native netlist: the printed text as
// it comes, and each function's terms read from the term stores as they are
// printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace frontend {

// One printed term: its value (sign and numbers included) and the symbols
// left in it, by native name, with their exponents.
struct term {
  double coefficient = 0.0;
  std::vector<std::pair<std::string, int>> symbols;
};

// Terms by power of s: by_power[p] holds the coefficient of s^p.
struct term_polynomial {
  std::vector<std::vector<term>> by_power;
};

struct function_result {
  int row = -1;                // catalogue row
  term_polynomial numerator;
  term_polynomial denominator;
  std::string listing;         // the text the filters print for it, header to "End:"
};

struct engine_run {
  std::vector<function_result> functions;  // of the first netlist, in the order printed
  std::string output;                      // everything the engine printed
  int netlists = 0;                        // netlists that printed a function
};

// Runs the engine on the text (which must hold whole netlists) and collects
// the results. Always returns; functions the engine could not finish are
// missing from run.functions, and run.output says why.
void run_engine(const std::string& native_text, engine_run& run);

// The catalogue row of a function name ("g21", "A21", "s12"), or -1.
int function_row(const std::string& name);
// The name a function goes by in the formats: the "p" name, with F11..F22
// for the scattering chain parameters.
std::string function_label(int row);

}  // namespace frontend
