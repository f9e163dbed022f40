// The per-netlist evaluation in two phases. Phase 1 prints the
// non-scattering functions on the network as read; phase 2 embeds the
// network for the scattering functions, which changes the circuit tables
// for good, so it must come second. Within a phase each topological
// function is enumerated once and serves every row that needs it.
#include "evaluation/evaluate.h"

#include "ground/console.h"
#include "ground/trace.h"
#include "catalogue/catalogue.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"
#include "sparam/embedding.h"
#include "trees/term_store.h"

namespace evaluation {

namespace {

using namespace catalogue;

using trees::topofun_evaluated;

// The evaluation driver's own state within one netlist.
struct phase_state {
  int evaluations = 0;  // topological functions set up in the current phase
};
phase_state phase;

void start_phase() {
  topofun_evaluated.fill(0);
  phase = {};
}

// Marks the slot before the set-up, so that a failed enumeration (which
// clears the mark again) is seen by the rows that follow.
void set_up(int topofun) {
  topofun_evaluated[topofun] = 1;
  setup_topofun(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, topofun);
}

void evaluate_once(int topofun) {
  if (topofun_evaluated[topofun]) return;
  ++phase.evaluations;
  set_up(topofun);
}

bool selected(int row) { return netlist::selection_flags[row] != 0; }

// Whether a row printed after row r (by the test `printed`) reads the store
// of the formula topofun.
bool read_after(int r, int topofun, bool (*printed)(const parameter_row&, int)) {
  for (int later = r + 1; later < limits::parameter_count; ++later) {
    const parameter_row& row = parameter_table[later];
    if (printed(row, later) && (row.num_topofun == topofun || row.den_topofun == topofun)) return true;
  }
  return false;
}

int label(int terminal) { return netlist::port_labels[terminal]; }

// Warnings on standard error about a function as printed: a coefficient
// that is inf or nan, and 0/0 where a port touches no element.
void warn_printed(int r) {
  const output::printed_function& f = output::last_printed;
  if (!f.printed) return;
  const char* name = parameter_names[r];
  if (f.nonfinite)
    console::warn(0, "function %s: a printed coefficient is inf or nan (numeric overflow: the values are too large or "
                  "too small to multiply in double precision)", name);
  if (!f.zero_over_zero) return;
  for (int port = 0; port < 2; ++port) {
    const int plus = 2 * port;
    const int minus = plus + 1;
    const int unused_plus = netlist::port_terminal_unused[plus];
    const int unused_minus = netlist::port_terminal_unused[minus];
    if (unused_plus && unused_minus)
      console::warn(0, "function %s is 0/0: port %d is not connected to the network (no element touches its terminals "
                    "%d and %d)", name, port + 1, label(plus), label(minus));
    else if (unused_plus || unused_minus)
      console::warn(0, "function %s is 0/0: port %d is not connected to the network (no element touches its terminal "
                    "%d)", name, port + 1, label(unused_plus ? plus : minus));
  }
}

// Prints row r, letting the working copies take over the stores no later
// row of the phase reads.
void print_row(const parameter_row& row, int r, bool (*printed)(const parameter_row&, int)) {
  output::print_tree_buf(row.sign, row.num_topofun, row.den_topofun, !read_after(r, row.num_topofun, printed),
                         !read_after(r, row.den_topofun, printed), r);
  warn_printed(r);
}

bool both_evaluated(const parameter_row& row) {
  return topofun_evaluated[row.num_topofun] && topofun_evaluated[row.den_topofun];
}

const char* normalization_word() {
  if (netlist::normalization == 0) return "Y0";
  if (netlist::normalization == 1) return "Z0";
  return "unity";
}

void print_two_port_header(const parameter_row& row) {
  console::print(" Function:\n %s( %d, %d; %d, %d) = %s( %d, %d)/%s( %d, %d) for %s( %d, %d)=0\n", row.family,
                 label(row.i), label(row.j), label(row.k), label(row.l), row.num_quantity, label(row.num_a),
                 label(row.num_b), row.den_quantity, label(row.den_a), label(row.den_b), row.zero_quantity,
                 label(row.zero_a), label(row.zero_b));
}

void print_scattering_header(const parameter_row& row) {
  console::print(" Function:\n %s( %d, %d; %d, %d) for %s normalization\n", row.family, label(row.i), label(row.j),
                 label(row.k), label(row.l), normalization_word());
}

void non_scattering_phase() {
  start_phase();
  for (int r = 0; r < limits::parameter_count; ++r) {
    const parameter_row& row = parameter_table[r];
    ground::formula_tag = row.kind_code;
    if (!selected(r) || is_scattering(row)) continue;
    evaluate_once(row.num_topofun);
    evaluate_once(row.den_topofun);
  }
  if (phase.evaluations == 0) return;
  const auto printed = [](const parameter_row& row, int r) {
    return selected(r) && !is_scattering(row) && both_evaluated(row);
  };
  for (int r = 0; r < limits::parameter_count; ++r) {
    const parameter_row& row = parameter_table[r];
    if (!printed(row, r)) continue;
    print_two_port_header(row);
    print_row(row, r, printed);
  }
  release_topofun_stores();
}

void scattering_phase() {
  start_phase();
  for (int r = 0; r < limits::parameter_count; ++r) {
    const parameter_row& row = parameter_table[r];
    if (!selected(r)) continue;
    ground::formula_tag = row.kind_code;
    if (!is_scattering(row)) continue;
    // The embedding has printed why it does not fit; the netlist then gets
    // no scattering function at all.
    if (phase.evaluations == 0 && sparam::embed_denominators() != 0) return;
    evaluate_once(row.den_topofun);
  }
  if (phase.evaluations > 0 && sparam::conjugate_normalizing_networks() != 0) {
    release_topofun_stores();
    return;
  }
  for (int r = 0; r < limits::parameter_count; ++r) {
    const parameter_row& row = parameter_table[r];
    if (!selected(r)) continue;
    ground::formula_tag = row.kind_code;
    if (is_scattering(row) && !topofun_evaluated[row.num_topofun]) set_up(row.num_topofun);
  }
  if (phase.evaluations == 0) return;
  const auto printed = [](const parameter_row& row, int r) {
    return selected(r) && is_scattering(row) && both_evaluated(row);
  };
  for (int r = 0; r < limits::parameter_count; ++r) {
    const parameter_row& row = parameter_table[r];
    if (!printed(row, r)) continue;
    print_scattering_header(row);
    print_row(row, r, printed);
  }
  release_topofun_stores();
}

}  // namespace

void evaluate_functions() {
  non_scattering_phase();
  scattering_phase();
}

void release_topofun_stores() {
  for (int t = 0; t < limits::topofun_count; ++t)
    if (topofun_evaluated[t]) trees::free_term_store(trees::term_stores[t]);
}

void reset_evaluation_state() {
  ground::formula_tag = 0;
  phase = {};
  trees::reset_term_stores();
}

}  // namespace evaluation
