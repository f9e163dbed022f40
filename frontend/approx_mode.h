// --approx: each function reduced to its largest terms at the design point,
// printed in the chosen form with a summary of what was kept and of the
// error measured over the band, and its numeric polynomials for --ac,
// --poles, --zeros and --plot.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/formats.h"
#include "frontend/numeric.h"
#include "frontend/options.h"

namespace frontend {

struct approx_input {
  std::string native_text;                        // the netlist, every element symbolic (values given)
  std::string file_name;                          // for the messages
  std::vector<int> rows;                          // catalogue rows, in the order asked for
  std::map<std::string, std::string> display_of;  // native symbol -> name in the deck
  std::set<std::string> symbolic;                 // lower-case deck names kept symbolic with --symbolic
  format_context context;                         // title and labels (symbols are filled in here)
};

// Runs the approximation and prints its results (functions, summaries,
// sweeps, roots, plot) as the options ask. Returns the exit status, with
// any message already on standard error.
int run_approx(const options& opts, approx_input& input);

}  // namespace frontend
