// The bridge to the engine: the console layer reads the native text from
// memory and prints into a string, and the result observer of the output
// layer hands over each function's working stores just before they are
// printed. The printed text is cut back at every function, so that what is
// kept is one function's text, not the whole listing of a large network.
//
// The copies are weighed against the memory budget before they are made: a
// function whose terms do not fit stops the run, since every function
// asked for must be printed. So does a function the engine gave up for
// want of memory, at the next function it prints. The run is stopped by an
// exception from the observer, which print_tree_buf calls on the main
// thread with no worker at work.
#include "frontend/engine.h"

#include <algorithm>
#include <cstring>

#include "app/driver.h"
#include "catalogue/catalogue.h"
#include "frontend/heap_budget.h"
#include "ground/console.h"
#include "ground/memory.h"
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

// Thrown by the observer to end the engine's run early; `why` is the
// message, empty when the engine gave a function up for want of memory.
struct stop_run {
  std::string why;
};

// "N MB" (units of 2^20 bytes, rounded up), or "N KB" below one.
std::string size_words(std::size_t bytes) {
  if (bytes < (std::size_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
  return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

bool has_nonzero_term(const trees::term_store& store) {
  for (int p = 0; p < limits::powers; ++p)
    for (int k = 0; k < store.power_count[p]; ++k)
      if (store.termvalue[store.poly[k][p]] != 0.0) return true;
  return false;
}

// The printed terms of a store, their bytes once copied into a
// term_polynomial, and at most the bytes the engine prints for them: per
// term line 9 blanks, a sign, a "%g" value (at most 13 characters), per
// symbol " * " (in the rational form), a blank, its name and 3 blanks (an
// exponent takes the blanks' place), the newline; per power of s a header
// and a closing line.
struct term_count {
  std::size_t terms = 0;
  std::size_t factors = 0;
  std::size_t printed = 0;
  std::size_t bytes() const {
    return terms * (sizeof(double) + sizeof(int) + sizeof(std::uint32_t)) + sizeof(std::uint32_t) +
           factors * sizeof(factor);
  }
};

term_count count_terms(const trees::term_store& store) {
  std::vector<std::size_t> piece(static_cast<std::size_t>(std::max(store.symbol_span, 0)));
  for (std::size_t m = 0; m < piece.size(); ++m) piece[m] = 7 + std::strlen(netlist::name_of(static_cast<int>(m)));
  term_count count;
  for (int p = 0; p < limits::powers; ++p) {
    if (store.power_count[p] > 0) count.printed += 32;
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      if (store.termvalue[r] == 0.0) continue;
      ++count.terms;
      count.printed += 24;
      const trees::term_row& row = trees::row_of(store, r);
      for (std::size_t m = 0; m < piece.size(); ++m) {
        if (row.exponents[m] <= 0) continue;
        ++count.factors;
        count.printed += piece[m];
      }
    }
  }
  return count;
}

// The vectors are sized exactly: every function of a run is kept until the
// end, with no room to spare in them.
void take_terms(const trees::term_store& store, int lowest_power, const term_count& count, term_polynomial& out) {
  out.coefficient.reserve(count.terms);
  out.power.reserve(count.terms);
  out.first.reserve(count.terms + 1);
  out.factors.reserve(count.factors);
  std::vector<std::string>& symbols = observing.run->symbols;
  const auto span = static_cast<std::size_t>(std::max(store.symbol_span, 0));
  if (symbols.size() < span) symbols.resize(span);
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
        if (symbols[static_cast<std::size_t>(m)].empty()) symbols[static_cast<std::size_t>(m)] = netlist::name_of(m);
        out.factors.push_back({static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(row.exponents[m])});
      }
      out.first.push_back(static_cast<std::uint32_t>(out.factors.size()));
    }
  }
}

// Stops the run when `bytes` more would not fit in the memory budget;
// `what` is the subject of the message with its verb ("the terms of g21
// need").
void weigh(std::size_t bytes, const std::string& what) {
  if (memory::fits(bytes)) return;
  throw stop_run{what + " " + size_words(bytes) + " more than " + budget_words() +
                 " leaves (set BRANTEL_MEMORY_LIMIT to raise it)"};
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
  observing.pending = false;
  if (!observing.keep_listing) return;
  function_result& f = observing.run->functions.back();
  // The output was cut back to the block's header: the block is at most all of it.
  weigh(observing.run->output.size(), "the printed text of " + function_label(f.row) + " needs");
  f.listing = block_at(observing.run->output, observing.pending_position);
}

void observe(int row, const trees::term_store& numerator, const trees::term_store& denominator, int lowest_power) {
  engine_run* run = observing.run;
  if (!run) return;
  const heap_refusal allowed(true);
  run->netlists = std::max(run->netlists, ground::netlist_number);
  if (ground::netlist_number != 1) return;
  // A function given up for want of memory fails the run: no need to
  // compute the others.
  if (memory::budget_reached()) throw stop_run{};
  // The function before this one is printed whole by now.
  take_pending_listing();
  std::size_t header = run->output.rfind("\n Function:\n");
  run->output.erase(0, header == std::string::npos ? 0 : header + 1);
  function_result f;
  f.row = row;
  f.defined = has_nonzero_term(denominator);
  const term_count in_numerator = count_terms(numerator), in_denominator = count_terms(denominator);
  // The engine prints the function into run->output next, where the
  // front end cannot stop it: the room is made here, once, so that the
  // text does not grow by copies.
  const std::size_t printed = in_numerator.printed + in_denominator.printed + 256;
  if (run->output.capacity() < run->output.size() + printed) {
    weigh(printed, "the printed text of " + function_label(row) + " needs");
    run->output.reserve(run->output.size() + printed);
  }
  if (observing.keep_terms) {
    weigh(in_numerator.bytes() + in_denominator.bytes(), "the terms of " + function_label(row) + " need");
    take_terms(numerator, lowest_power, in_numerator, f.numerator);
    take_terms(denominator, lowest_power, in_denominator, f.denominator);
  }
  run->functions.push_back(std::move(f));
  observing.pending = true;
  observing.pending_position = run->output.size();
}

// Puts the console and the engine back as a run found them, however the
// run ended.
struct engine_restored {
  engine_restored() = default;
  engine_restored(const engine_restored&) = delete;
  engine_restored& operator=(const engine_restored&) = delete;
  ~engine_restored() {
    console::capture_warnings(nullptr);
    console::capture_output(nullptr);
    console::read_from_stdin();
    output::observer.finished = nullptr;
    observing = {};
    app::reset_process_state();
  }
};

}  // namespace

void run_engine(const std::string& native_text, bool keep_listing, bool keep_terms, engine_run& run) {
  app::reset_process_state();
  run = {};
  const engine_restored restored;
  observing = {&run, keep_listing, keep_terms, false, 0};
  output::observer.finished = observe;
  console::read_from_memory(native_text.data(), native_text.size());
  console::capture_output(&run.output);
  console::capture_warnings(&run.warnings);
  try {
    {
      // The engine's own code takes no exception; its observer may.
      const heap_refusal engine_code(false);
      app::run_program();
    }
    take_pending_listing();
  } catch (const stop_run& stop) {
    run.stopped = stop.why;
  }
  run.budget_reached = memory::budget_reached();
}

int function_row(const std::string& name) { return catalogue::find_parameter(name.c_str()); }

std::string function_label(int row) {
  std::string name = catalogue::parameter_names[static_cast<std::size_t>(row)];
  if (name[0] == 'f') name[0] = 'F';
  return name;
}

}  // namespace frontend
