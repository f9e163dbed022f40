// The forms the front end prints its functions in, all made from the terms
// (not from printed text), except the listing, which is the filters' own.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "frontend/engine.h"
#include "frontend/numeric.h"

namespace frontend {

enum class output_format { listing, maxima, latex, sympy, json };

// What a format needs besides the functions: the deck's names for the
// native symbols, and the node labels for the listing's comment.
struct format_context {
  std::string title;
  std::vector<std::string> symbols;                 // deck name of each symbol index of the terms
  std::vector<std::pair<std::string, int>> labels;  // deck node -> native label
};

// The context's symbols: the deck's name of each native symbol of the run,
// the native name itself for those the deck has none for (Y0, Z0, or a
// native netlist's).
std::vector<std::string> deck_symbols(const engine_run& run, const std::map<std::string, std::string>& display_of);

// Writes the functions in the form, one at a time (a large network's forms
// run to hundreds of megabytes).
void write_functions(std::ostream& out, output_format format, const std::vector<const function_result*>& functions,
                     const format_context& context);

// The functions as numeric polynomials; false with a message naming the
// first symbol still in them.
bool numeric_functions(const std::vector<const function_result*>& functions, const format_context& context,
                       std::vector<numeric::named_function>& out, std::string& message);

}  // namespace frontend
