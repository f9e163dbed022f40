// Set-up of one topological function: the circuit tables become the edge
// list of the two-graph enumeration (anchor edge, port edges, op-amps,
// passive elements, other active elements). The evaluation driver obtains
// the term store between the anchor edge and the rest, and then runs the
// enumeration on the finished list.
#include <algorithm>

#include "catalogue/catalogue.h"
#include "formula/edge_list.h"
#include "ground/console.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"

namespace formula {

using catalogue::tree_kind;
using catalogue::topofun_names;

namespace {

// Node pairs of a port: port_nodes holds p1+, p1-, p2+, p2-.
struct node_pair {
  int first;
  int second;
};
node_pair port_pair(int port) { return {netlist::port_nodes[2 * port - 2], netlist::port_nodes[2 * port - 1]}; }

// One port edge of a formula: which port feeds each graph, its name and class.
struct port_edge_plan {
  int v_port;
  int i_port;
  const char* name;
  int fmap;
};

// The port edges of each topofun (ORDER TOPOFUN); count 0, 1 or 2.
struct formula_plan {
  int count;
  port_edge_plan edges[2];
};
constexpr formula_plan formula_plans[limits::topofun_count] = {
    {0, {}},                                                          // V
    {1, {{1, 2, "f", edge_class::port1}}},                            // Wijkl
    {1, {{1, 1, "f", edge_class::port1}}},                            // Wijij
    {1, {{2, 2, "f", edge_class::port1}}},                            // Wklkl
    {1, {{2, 1, "f", edge_class::port1}}},                            // Wklij
    {2, {{1, 1, "f1", edge_class::port1}, {2, 2, "f2", edge_class::port2}}},  // Uijkl
    {2, {{1, 1, "f1", edge_class::port1}, {2, 2, "f2", edge_class::port2}}},  // unconjugated Uijkl
    {1, {{1, 2, "f", edge_class::port1}}},                            // unconjugated Wijkl
};

void add_edge(int name, node_pair v_pair, node_pair i_pair) {
  ++edge_total;
  d0[edge_total] = name;
  v_node1[edge_total] = v_pair.first;
  v_node2[edge_total] = v_pair.second;
  i_node1[edge_total] = i_pair.first;
  i_node2[edge_total] = i_pair.second;
}

void add_active_edge(const netlist::active_edge& row) {
  add_edge(row.name, {row.plus_out, row.minus_out}, {row.plus_in, row.minus_in});
}

// Why the circuit tables cannot be turned into an edge list, or null. The
// statement limits and the embedding keep every real network inside; the
// checks keep the edge list, the name slots and the search tables from being
// written past whatever the tables hold.
const char* refusal(int passive_count, int active_count, int actual_nodes, const formula_plan& plan) {
  const int minty_nodes = actual_nodes + 1;
  const long edges = 1L + plan.count + active_count + (passive_count - 1L);
  if (passive_count < 1 || passive_count > limits::passive_rows || active_count < 0 ||
      active_count > limits::active_rows || actual_nodes < 0 || minty_nodes > limits::max_nodes ||
      edges > limits::max_edges || netlist::name_count < 1 ||
      netlist::name_count + plan.count > limits::name_slots - 1)
    return "network too large for the edge list; function evaluation skipped\n";

  auto node_ok = [minty_nodes](int n) { return n >= 1 && n <= minty_nodes; };
  auto name_ok = [](int k) { return k >= 1 && k <= netlist::name_count; };
  bool ok = true;
  for (int k = 1; k <= passive_count; ++k) {
    const netlist::passive_edge& row = netlist::passive_edges[k];
    ok = ok && name_ok(row.name) && node_ok(row.node1) && node_ok(row.node2);
  }
  for (int k = 1; k <= active_count; ++k) {
    const netlist::active_edge& row = netlist::active_edges[k];
    ok = ok && name_ok(row.name) && node_ok(row.plus_out) && node_ok(row.minus_out) && node_ok(row.plus_in) &&
         node_ok(row.minus_in);
  }
  if (plan.count > 0)
    for (int n : netlist::port_nodes) ok = ok && node_ok(n);
  return ok ? nullptr : "network tables out of range; function evaluation skipped\n";
}

}  // namespace

int begin_edge_list(int passive_count, int active_count, int actual_nodes, int topofun) {
  ++ground::formula_tag;
  if (topofun < 0 || topofun >= limits::topofun_count) return -1;
  if (ground::traced(ground::trace_bit::mask_fa))
    console::print("Topological formula: (%s, %1d-trees) \n", topofun_names[topofun], tree_kind(topofun));

  const formula_plan& plan = formula_plans[topofun];
  if (const char* reason = refusal(passive_count, active_count, actual_nodes, plan)) {
    console::write(reason);
    return -1;
  }

  edge_total = 0;
  const netlist::passive_edge& anchor = netlist::passive_edges[1];
  add_edge(anchor.name, {anchor.node1, anchor.node2}, {anchor.node1, anchor.node2});
  netlist::fmap[1] = edge_class::ordinary;

  // The store's rows count exponents of every symbol index its edges can
  // have (the names up to name_count, the port edges just above them) and
  // of the ohm-unit symbols, which the unit correction may give every term.
  int highest_symbol = netlist::name_count + plan.count;
  for (int u = 0; u < std::min(netlist::ohm_unit_count, limits::name_slots); ++u)
    highest_symbol = std::max(highest_symbol, netlist::ohm_unit_list[static_cast<std::size_t>(u)]);
  return highest_symbol;
}

void finish_edge_list(int passive_count, int active_count, int topofun) {
  const formula_plan& plan = formula_plans[topofun];
  // The port-edge names live just above name_count, which stays as it is:
  // the next statement or embedding step may take those slots back.
  for (int p = 0; p < plan.count; ++p) {
    const port_edge_plan& port = plan.edges[p];
    const int slot = netlist::name_count + 1 + p;
    netlist::set_name(slot, port.name);
    netlist::fmap[slot] = port.fmap;
    netlist::powermap[slot] = 0;
    netlist::branchmap[slot] = slot;
    add_edge(slot, port_pair(port.v_port), port_pair(port.i_port));
  }

  for (int k = 1; k <= active_count; ++k)
    if (netlist::fmap[netlist::active_edges[k].name] == edge_class::opamp) add_active_edge(netlist::active_edges[k]);
  for (int k = 2; k <= passive_count; ++k) {
    const netlist::passive_edge& row = netlist::passive_edges[k];
    add_edge(row.name, {row.node1, row.node2}, {row.node1, row.node2});
  }
  for (int k = 1; k <= active_count; ++k)
    if (netlist::fmap[netlist::active_edges[k].name] != edge_class::opamp) add_active_edge(netlist::active_edges[k]);

  for (int k = 1; k <= edge_total; ++k) {
    dmap[k] = netlist::fmap[d0[k]];
    dpowermap[k] = netlist::powermap[d0[k]];
    dbranchmap[k] = netlist::branchmap[d0[k]];
  }
}

}  // namespace formula
