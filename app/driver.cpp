/*
 * Alternates reading and evaluating: a netlist is evaluated when its read returns 0, and the first
 * nonzero result ends the loop, after which the elapsed time is printed. The reset goes through
 * the subsystems one by one, since each holds its own state.
 */
#include "app/driver.h"

#include <ctime>

#include "ground/console.h"
#include "ground/settings.h"
#include "ground/trace.h"
#include "formula/edge_list.h"
#include "evaluation/evaluate.h"
#include "netlist/circuit_tables.h"
#include "netlist/lexer.h"
#include "netlist/reader.h"
#include "output/results.h"
#include "sparam/embedding.h"
#include "trees/enumeration.h"
#include "trees/test_controls.h"

namespace app {

namespace {
long milliseconds_now() {
  // The monotonic clock does not jump when the system time is set, so the difference of two
  // readings is a true duration.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}
}  // namespace

int run_program() {
  long start = milliseconds_now();
  console::print("{program file name %s}\n", ground::settings.program_name);
  ground::netlist_number = 0;
  while (netlist::read_netlist() == 0) evaluation::evaluate_functions();
  long elapsed = milliseconds_now() - start;
  // Whole milliseconds are shown as a fraction: 2345 ms prints as 2345/1000 sec.
  console::print("{elapsed time: %d/%d sec.}\n", static_cast<int>(elapsed), 1000);
  console::flush();
  return 0;
}

void reset_process_state() {
  ground::reset_trace_state();
  netlist::reset_lexer();
  netlist::clear_circuit_tables();
  formula::clear_edge_list();
  trees::reset_enumeration();
  trees::controls = {};
  output::clear_cancellation_list();
  sparam::norm_branch_list = {};
  // Releases every term-store block still held and clears the evaluated flags.
  evaluation::reset_evaluation_state();
}

}  // namespace app
