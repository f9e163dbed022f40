// The bridge to the engine: the console layer reads the native text from
// memory and prints into a string, and the result observer of the output
// layer hands over each function's working stores just before they are
// printed.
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
  engine_run* run = nullptr;           // where the results go
  std::string* printed = nullptr;      // the engine's output so far
  std::vector<std::size_t> positions;  // length of the output at each observed function
} observing;

term_polynomial terms_of(const trees::term_store& store, int lowest_power) {
  term_polynomial out;
  for (int p = 0; p < limits::powers; ++p) {
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      const double value = store.termvalue[r];
      if (value == 0.0) continue;
      term t;
      t.coefficient = value;
      const trees::term_row& row = trees::row_of(store, r);
      for (int m = 0; m < store.symbol_span; ++m)
        if (row.exponents[m] > 0) t.symbols.emplace_back(netlist::name_of(m), row.exponents[m]);
      const auto power = static_cast<std::size_t>(p - lowest_power);
      if (out.by_power.size() <= power) out.by_power.resize(power + 1);
      out.by_power[power].push_back(std::move(t));
    }
  }
  return out;
}

void observe(int row, const trees::term_store& numerator, const trees::term_store& denominator, int lowest_power) {
  if (!observing.run) return;
  observing.run->netlists = std::max(observing.run->netlists, ground::netlist_number);
  if (ground::netlist_number != 1) return;
  function_result f;
  f.row = row;
  f.numerator = terms_of(numerator, lowest_power);
  f.denominator = terms_of(denominator, lowest_power);
  observing.run->functions.push_back(std::move(f));
  observing.positions.push_back(observing.printed->size());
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

}  // namespace

void run_engine(const std::string& native_text, engine_run& run) {
  app::reset_process_state();
  run = {};
  observing = {&run, &run.output, {}};
  output::observer.finished = observe;
  console::read_from_memory(native_text.data(), native_text.size());
  console::capture_output(&run.output);
  app::run_program();
  console::capture_output(nullptr);
  console::read_from_stdin();
  output::observer.finished = nullptr;
  for (std::size_t k = 0; k < run.functions.size(); ++k)
    run.functions[k].listing = block_at(run.output, observing.positions[k]);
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
