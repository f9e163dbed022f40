// Closing a netlist after its end statement: the anchor edge and the extra
// node, the spreading of numeric values over equal symbols, the port
// request, the resource report, the classification of the names and the
// input dump.
#include <array>
#include <cstring>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/limits.h"
#include "netlist/circuit_tables.h"
#include "netlist/reader.h"

namespace netlist {

namespace {

// Every slot of a text gets the value of the lowest slot of that text that
// carries one: the loop overwrites as it goes, so the first value given to a
// symbol wins, and it reaches the second edge of a gyrator or mutual
// inductance and every element written with the same name.
void propagate_values() {
  const int last = name_count < limits::name_slots ? name_count : limits::name_slots - 1;
  for (int i = 0; i <= last; ++i) {
    if (numeric_value[i] == 0.0) continue;
    for (int j = 0; j <= last; ++j)
      if (j != i && std::strcmp(name_of(i), name_of(j)) == 0) numeric_value[j] = numeric_value[i];
  }
}

void print_port_request() {
  console::print("please provide a port node indication: f (lower case or upper case),\n");
  console::print("whitespace, +port1 node#, whitespace, -port1 node#, whitespace, +port2 node#, whitespace, -port2 node#\n\r");
  console::print("example:\n");
  console::print("f 1 0 2 4\n");
}

// The four limit figures are those the help prints; the limits enforced are
// the statement reader's.
void print_resource_report() {
  console::print(" currently configured resource limits:\n");
  console::print("branch name list limit:%d, used:%d\n", limits::report_name_limit, name_count);
  console::print("node list limit:%d, used:%d\n", limits::report_node_limit, node_count);
  console::print("passive edges limit:%d, used:%d\n", limits::report_passive_limit, passive_edge_count);
  console::print("active edges limit:%d, used:%d\n", limits::report_active_limit, active_edge_count);
}

void print_input_dump() {
  console::print("Internal representation of data including generated elements and reassigned node#s:\n");
  console::print("edge,name,node#'s...\n");
  int edge = 0;
  for (int k = 1; k <= passive_edge_count && k < limits::passive_slots; ++k) {
    const passive_edge& e = passive_edges[k];
    console::print("%3d %s %d %d\n", ++edge, name_of(e.name), e.node1, e.node2);
  }
  for (int k = 1; k <= active_edge_count && k < limits::active_slots; ++k) {
    const active_edge& e = active_edges[k];
    console::print("%3d %s %d %d %d %d\n", ++edge, name_of(e.name), e.plus_out, e.minus_out, e.plus_in,
                   e.minus_in);
  }
  console::print("%3d f %d %d %d %d\n", ++edge, port_nodes[0], port_nodes[1], port_nodes[2], port_nodes[3]);
  console::print("internal node#  input node#:\n");
  for (int n = 1; n <= node_count && n < limits::node_slots; ++n)
    console::print("         %5d    %d\n", n, node_list[n]);
  console::print("\nedge namelist: index, value, numeric value\n");
  for (int i = 1; i <= name_count && i < limits::name_slots; ++i) {
    if (numeric_value[i] != 0.0)
      console::print("%3d, %s %g\n", i, name_of(i), numeric_value[i]);
    else
      console::print("%3d, %s\n", i, name_of(i));
  }
  console::print("\n");
}

// Which port terminals no element touches (row 1, the anchor edge, is no
// element); a function of such a port often reads 0/0.
void find_unused_port_terminals() {
  std::array<bool, limits::node_slots> touched{};
  auto touch = [&](int node) {
    if (node >= 0 && node < limits::node_slots) touched[node] = true;
  };
  for (int k = 2; k <= passive_edge_count && k < limits::passive_slots; ++k) {
    touch(passive_edges[k].node1);
    touch(passive_edges[k].node2);
  }
  for (int k = 1; k <= active_edge_count && k < limits::active_slots; ++k) {
    const active_edge& e = active_edges[k];
    touch(e.plus_out);
    touch(e.minus_out);
    touch(e.plus_in);
    touch(e.minus_in);
  }
  for (int t = 0; t < 4; ++t) {
    const int node = port_nodes[t];
    port_terminal_unused[t] = node >= 0 && node < limits::node_slots && !touched[node] ? 1 : 0;
  }
}

}  // namespace

void make_anchor_edge() {
  passive_edges[1] = {1, node_count + 1, 1};
  set_name(1, "x");
  ++node_count;
  // The extra node stands for no input label.
  if (node_count < limits::node_slots) node_list[node_count] = 0;
}

int complete_netlist(bool port_seen) {
  propagate_values();
  console::print("\n\n");
  if (!port_seen) {
    print_port_request();
    return 1;
  }
  if (ground::traced(ground::trace_bit::resources)) print_resource_report();
  passive_count = passive_edge_count;
  actual_nodes = node_count - 1;
  find_unused_port_terminals();
  classify_branches();
  if (ground::traced(ground::trace_bit::input_dump)) print_input_dump();
  return 0;
}

}  // namespace netlist
