// One parameter function of the netlist just read, approximated: its two
// topological functions as graphs, and the simplification that fits.
#include "approx/approx.h"
#include "catalogue/catalogue.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/enumeration.h"
#include "trees/term_store.h"

namespace approx {

namespace {

// The edge list is shared global state that the next call overwrites, so the graph is copied out
// at once. The order is fixed: begin, finish, then capture, which reads the edge total.
int graph_of(int topofun, network_graph& graph, std::string& error) {
  if (formula::begin_edge_list(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, topofun) <
      0) {
    error = "the network does not fit the edge list";
    return 1;
  }
  formula::finish_edge_list(netlist::passive_count, netlist::active_edge_count, topofun);
  return capture_graph(formula::edge_total, netlist::actual_nodes, graph, error);
}

// Store and flag are cleared together, so the slot never claims terms it no longer holds. It can
// meet a store already freed or never allocated, as approximate releases both slots after any
// failure.
void release(int topofun) {
  trees::free_term_store(trees::term_stores[topofun]);
  trees::topofun_evaluated[topofun] = 0;
}

// The exact terms of one topological function into the store of its slot,
// as the evaluation of the filters makes them; false when they could not be
// stored (the store is then released).
bool exact_terms(int topofun) {
  const int passive = netlist::passive_count, active = netlist::active_edge_count, nodes = netlist::actual_nodes;
  const int highest_symbol = formula::begin_edge_list(passive, active, nodes, topofun);
  if (highest_symbol < 0) return false;
  trees::topofun_evaluated[topofun] = 1;  // a failed enumeration clears it again
  if (trees::alloc_term_store(trees::term_stores[topofun], highest_symbol + 1)) {
    trees::topofun_evaluated[topofun] = 0;
    return false;
  }
  formula::finish_edge_list(passive, active, topofun);
  if (trees::product(nodes + 1, formula::edge_total, nodes, catalogue::tree_form(topofun), passive + active,
                     topofun)) {
    release(topofun);
    return false;
  }
  // A zero return from product is not enough, as the enumeration may have cleared the flag; the
  // caller then releases the slot.
  return trees::topofun_evaluated[topofun] != 0;
}

}  // namespace

int function_graphs(int row, network_graph& num, network_graph& den, int& sign, std::string& error) {
  // The range must be checked before the row is used as an index into the table.
  if (row < 0 || row >= limits::parameter_count) {
    error = "no such function";
    return 1;
  }
  const catalogue::parameter_row& r = catalogue::parameter_table[row];
  if (catalogue::is_scattering(r)) {
    error = "scattering functions are not approximated";
    return 1;
  }
  sign = r.sign;
  // The graphs are built one after the other through the same edge list. On failure num or den may
  // be left partly filled.
  if (graph_of(r.num_topofun, num, error) || graph_of(r.den_topofun, den, error)) return 1;
  return 0;
}

// The graphs are outputs too, filled even when the simplification fails later. The automatic
// choice compares the sum of both tree bounds with the limit before any term is enumerated, so a
// large network never starts filling the stores.
int approximate(int row, double eps, double band_low_hz, double band_high_hz, method how, network_graph& num,
                network_graph& den, approx_function& f, std::string& error, long max_states) {
  int sign = 1;
  if (function_graphs(row, num, den, sign, error)) return 1;
  if (how == method::automatic)
    how = tree_count_bound(num) + tree_count_bound(den) <= exact_tree_limit ? method::after_generation
                                                                           : method::during_generation;
  // The search works from the graphs alone and needs no term stores.
  if (how == method::during_generation)
    return simplify_by_search(num, den, sign, eps, band_low_hz, band_high_hz, f, error, max_states);

  const catalogue::parameter_row& r = catalogue::parameter_table[row];
  // If the numerator fails the denominator is not tried, yet both slots are released.
  if (!exact_terms(r.num_topofun) || !exact_terms(r.den_topofun)) {
    release(r.num_topofun);
    release(r.den_topofun);
    error = "the exact terms could not be stored";
    return 1;
  }
  // The outcome is held back so that both stores are released on success and failure alike.
  const int failed = simplify_stores(r.num_topofun, r.den_topofun, num, den, sign, eps, band_low_hz, band_high_hz, f,
                                     error);
  release(r.num_topofun);
  release(r.den_topofun);
  return failed;
}

}  // namespace approx
