// The bridge to the engine: the console layer reads the native text from
// memory and prints into a string, and the result observer of the output
// layer hands over each function's working stores just before they are
// printed. The printed text is cut back at every function, so that what is
// kept is one function's text, not the whole listing of a large network.
#include "frontend/engine.h"

#include <algorithm>
#include <cstring>

#include "app/driver.h"
#include "catalogue/catalogue.h"
#include "ground/console.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"
#include "trees/term_store.h"

namespace frontend {

namespace {

// The run being observed, while run_engine is on.
struct observation {
  engine_run* run = nullptr;         // where the results go
  bool keep_listing = false;         // keep each function's printed text
  bool keep_terms = false;           // and its terms
  bool pending = false;              // the last function's text is not taken yet
  std::size_t pending_position = 0;  // where the output stood when it was observed
} observing;

bool has_nonzero_term(const trees::term_store& store) {
  for (int p = 0; p < limits::powers; ++p)
    for (int k = 0; k < store.power_count[p]; ++k)
      if (store.termvalue[store.poly[k][p]] != 0.0) return true;
  return false;
}

void take_terms(const trees::term_store& store, int lowest_power, term_polynomial& out) {
  std::vector<std::string>& symbols = observing.run->symbols;
  for (int p = 0; p < limits::powers; ++p) {
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      const double value = store.termvalue[r];
      if (value == 0.0) continue;
      out.coefficient.push_back(value);
      out.power.push_back(p - lowest_power);
      const trees::term_row& row = trees::row_of(store, r);
      for (int m = 0; m < store.symbol_span; ++m) {
        if (row.exponents[m] <= 0) continue;
        if (symbols.size() <= static_cast<std::size_t>(m)) symbols.resize(static_cast<std::size_t>(m) + 1);
        if (symbols[static_cast<std::size_t>(m)].empty()) symbols[static_cast<std::size_t>(m)] = netlist::name_of(m);
        out.factors.push_back({static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(row.exponents[m])});
      }
      out.first.push_back(static_cast<std::uint32_t>(out.factors.size()));
    }
  }
  // Every function of a run is kept until the end: no room to spare in them.
  out.coefficient.shrink_to_fit();
  out.power.shrink_to_fit();
  out.first.shrink_to_fit();
  out.factors.shrink_to_fit();
}

// The printed block of the function observed at `position`: from its
// header to the blank line after "End:".
std::string block_at(const std::string& text, std::size_t position) {
  std::size_t start = text.rfind("\n Function:\n", position);
  start = start == std::string::npos ? 0 : start + 1;
  const char* end_mark = " End:\n\n";
  std::size_t end = text.find(end_mark, position);
  end = end == std::string::npos ? text.size() : end + std::strlen(end_mark);
  return text.substr(start, end - start);
}

void take_pending_listing() {
  if (!observing.pending) return;
  if (observing.keep_listing)
    observing.run->functions.back().listing = block_at(observing.run->output, observing.pending_position);
  observing.pending = false;
}

void observe(int row, const trees::term_store& numerator, const trees::term_store& denominator, int lowest_power) {
  engine_run* run = observing.run;
  if (!run) return;
  run->netlists = std::max(run->netlists, ground::netlist_number);
  if (ground::netlist_number != 1) return;
  // The function before this one is printed whole by now.
  take_pending_listing();
  std::size_t header = run->output.rfind("\n Function:\n");
  run->output.erase(0, header == std::string::npos ? 0 : header + 1);
  function_result f;
  f.row = row;
  f.defined = has_nonzero_term(denominator);
  if (observing.keep_terms) {
    take_terms(numerator, lowest_power, f.numerator);
    take_terms(denominator, lowest_power, f.denominator);
  }
  run->functions.push_back(std::move(f));
  observing.pending = true;
  observing.pending_position = run->output.size();
}

}  // namespace

void run_engine(const std::string& native_text, bool keep_listing, bool keep_terms, engine_run& run) {
  app::reset_process_state();
  run = {};
  observing = {&run, keep_listing, keep_terms, false, 0};
  output::observer.finished = observe;
  console::read_from_memory(native_text.data(), native_text.size());
  console::capture_output(&run.output);
  console::capture_warnings(&run.warnings);
  app::run_program();
  console::capture_warnings(nullptr);
  console::capture_output(nullptr);
  console::read_from_stdin();
  output::observer.finished = nullptr;
  take_pending_listing();
  observing = {};
  app::reset_process_state();
}

int function_row(const std::string& name) { return catalogue::find_parameter(name.c_str()); }

std::string function_label(int row) {
  std::string name = catalogue::parameter_names[static_cast<std::size_t>(row)];
  if (name[0] == 'f') name[0] = 'F';
  return name;
}

}  // namespace frontend
