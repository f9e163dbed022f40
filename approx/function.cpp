// One parameter function of the netlist just read, approximated: its two
// topological functions as graphs, and the simplification that fits.
#include "approx/approx.h"
#include "evaluation/catalogue.h"
#include "evaluation/evaluate.h"
#include "netlist/circuit_tables.h"
#include "trees/term_store.h"

namespace approx {

namespace {

int graph_of(int topofun, network_graph& graph, std::string& error) {
  const int edges =
      evaluation::setup_edge_list(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, topofun);
  if (edges == 0) {
    error = "the network does not fit the edge list";
    return 1;
  }
  return capture_graph(edges, netlist::actual_nodes, graph, error);
}

void release(int topofun) {
  trees::free_term_store(trees::term_stores[topofun]);
  trees::topofun_evaluated[topofun] = 0;
}

}  // namespace

int function_graphs(int row, network_graph& num, network_graph& den, int& sign, std::string& error) {
  if (row < 0 || row >= limits::parameter_count) {
    error = "no such function";
    return 1;
  }
  const evaluation::parameter_row& r = evaluation::parameter_table[row];
  if (evaluation::is_scattering(r)) {
    error = "scattering functions are not approximated";
    return 1;
  }
  sign = r.sign;
  if (graph_of(r.num_topofun, num, error) || graph_of(r.den_topofun, den, error)) return 1;
  return 0;
}

int approximate(int row, double eps, double band_low_hz, double band_high_hz, method how, network_graph& num,
                network_graph& den, approx_function& f, std::string& error) {
  int sign = 1;
  if (function_graphs(row, num, den, sign, error)) return 1;
  if (how == method::automatic)
    how = tree_count_bound(num) + tree_count_bound(den) <= exact_tree_limit ? method::after_generation
                                                                           : method::during_generation;
  if (how == method::during_generation)
    return simplify_by_search(num, den, sign, eps, band_low_hz, band_high_hz, f, error);

  const evaluation::parameter_row& r = evaluation::parameter_table[row];
  for (int t : {r.num_topofun, r.den_topofun}) {
    trees::topofun_evaluated[t] = 1;  // a failed enumeration clears it again
    evaluation::setup_topofun(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, t);
    if (!trees::topofun_evaluated[t]) {
      release(r.num_topofun);
      release(r.den_topofun);
      error = "the exact terms could not be stored";
      return 1;
    }
  }
  const int failed = simplify_stores(r.num_topofun, r.den_topofun, num, den, sign, eps, band_low_hz, band_high_hz, f,
                                     error);
  release(r.num_topofun);
  release(r.den_topofun);
  return failed;
}

}  // namespace approx
