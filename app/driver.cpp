#include "app/driver.h"

#include <climits>
#include <ctime>

#include "app/console.h"
#include "app/settings.h"
#include "evaluation/edge_list.h"
#include "evaluation/evaluate.h"
#include "netlist/circuit_tables.h"
#include "netlist/lexer.h"
#include "netlist/reader.h"
#include "output/results.h"
#include "sparam/embedding.h"
#include "trees/enumeration.h"

namespace app {

std::uint32_t trace_bitmap = 0;
int netlist_number = 0;

bool rational_output() { return settings.rational_form && traced(trace_bit::rational); }

namespace {
long milliseconds_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}
}  // namespace

int run_program() {
  long start = milliseconds_now();
  console::print("{program file name %s}\n", settings.program_name);
  netlist_number = 0;
  while (netlist::read_netlist() == 0) evaluation::evaluate_functions();
  long elapsed = milliseconds_now() - start;
  console::print("{elapsed time: %d/%d sec.}\n", static_cast<int>(elapsed), 1000);
  console::flush();
  return 0;
}

namespace {

// The circuit tables as the program starts. The per-netlist reset leaves
// names, edge rows, ports and the per-name maps alone (entries beyond the
// counts are never read there); a new run in the same process must not even
// have them to read.
void reset_circuit_tables_fully() {
  using namespace netlist;
  branch_name_list = {};
  name_count = 1;
  numeric_value = {};
  node_list = {};
  node_count = 0;
  last_generated_label = 999;
  passive_edges = {};
  passive_edge_count = 1;
  passive_count = 1;
  active_edges = {};
  active_edge_count = 0;
  mutual_flag = {};
  port_labels = {};
  port_nodes = {};
  normalization = 0;
  n1_network = {};
  n2_network = {};
  selection_flags = {};
  negate_next = 0;
  opampcnt = 0;
  actual_nodes = 0;
  branchmap = {};
  fmap = {};
  powermap = {};
  ohm_unit_factors = {};
  ohm_unit_list = {};
  ohm_unit_count = 0;
}

void reset_edge_list() {
  using namespace evaluation;
  for (edge_column* column : {&d0, &i_node1, &i_node2, &v_node1, &v_node2, &dmap, &dpowermap, &dbranchmap})
    *column = {};
}

void reset_enumeration() {
  using namespace trees;
  enum_state = 0;
  edge_status = {};
  node_label = {};
  next_label = 1;
  stack_depth = 0;
  raw_tree_count = 0;
  common_tree_count = 0;
  tree_edges = {};
  tree_edge_count = 0;
  search_minty_nodes = 0;
  search_edges = 0;
  search_form = 0;
  real_node_count = 0;
  saved_states = {};
}

void reset_cancellation_list() {
  output::cancel_exponents = {};
  output::cancel_sign = -1;
  output::cancel_gcd = 0;
  output::lowest_power = INT32_MAX;
}

}  // namespace

void reset_process_state() {
  trace_bitmap = 0;
  netlist_number = 0;
  netlist::reset_lexer();
  reset_circuit_tables_fully();
  reset_edge_list();
  reset_enumeration();
  reset_cancellation_list();
  sparam::norm_branch_list = {};
  // Releases every term-store block still held and clears the evaluated flags.
  evaluation::reset_evaluation_state();
}

}  // namespace app
