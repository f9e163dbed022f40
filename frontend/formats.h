// The forms the front end prints its functions in, all made from the terms
// (not from printed text), except the listing, which is the filters' own.
#pragma once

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
  std::map<std::string, std::string> display_of;    // native symbol -> deck name
  std::vector<std::pair<std::string, int>> labels;  // deck node -> native label
};

std::string format_functions(output_format format, const std::vector<const function_result*>& functions,
                             const format_context& context);

// The functions as numeric polynomials; false with a message naming the
// first symbol still in them.
bool numeric_functions(const std::vector<const function_result*>& functions, const format_context& context,
                       std::vector<numeric::named_function>& out, std::string& message);

}  // namespace frontend
