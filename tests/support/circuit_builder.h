// Sets up the circuit tables directly, the way the statement reader, the
// element expansion and the netlist completion leave them, so that the later
// stages can be tested on a known network without reading a netlist. Labels
// are input labels, mapped to internal nodes in the order a netlist would
// map them.
#pragma once

#include "app/driver.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"

namespace test_support {

// The per-netlist reset of the tables and the trace bits.
inline void begin_netlist() {
  netlist::reset_circuit_tables();
  netlist::port_nodes = {0, 0, 0, 0};
  netlist::port_labels = {0, 0, 0, 0};
  ground::trace_bitmap = 0;
}

inline int node(unsigned label) { return netlist::map_node_label(label); }

// A name slot of its own for the next edge.
inline int next_name(const char* text) {
  ++netlist::name_count;
  netlist::set_name(netlist::name_count, text);
  return netlist::name_count;
}

inline void passive_row(int name, int node1, int node2) {
  ++netlist::passive_edge_count;
  netlist::passive_edges[netlist::passive_edge_count] = {name, node1, node2};
}

inline void active_row(int name, int plus_out, int minus_out, int plus_in, int minus_in, int mutual = 0) {
  ++netlist::active_edge_count;
  netlist::active_edges[netlist::active_edge_count] = {name, plus_out, minus_out, plus_in, minus_in};
  netlist::mutual_flag[netlist::active_edge_count] = mutual;
}

// r, l, c, g, y, z between two labels; returns the symbol's name index.
inline int one_port(const char* symbol, unsigned a, unsigned b, double value = 0.0) {
  const int name = next_name(symbol);
  const int na = node(a);
  const int nb = node(b);
  passive_row(name, na, nb);
  netlist::numeric_value[name] = value;
  return name;
}

// gm with +out, -out, +in, -in labels.
inline int gm(const char* symbol, unsigned a, unsigned b, unsigned c, unsigned d) {
  const int name = next_name(symbol);
  const int na = node(a), nb = node(b), nc = node(c), nd = node(d);
  active_row(name, na, nb, nc, nd);
  return name;
}

// The mutual-inductance model: two symbol edges, two coupling sources
// carrying mutual_flag, four op-amps and two unit elements on six generated
// nodes. Returns the name index of the first symbol edge.
inline int mutual(const char* symbol, unsigned la, unsigned lb, unsigned lc, unsigned ld) {
  using netlist::new_generated_node;
  const int n1 = new_generated_node();
  const int n2 = new_generated_node();
  const int c = node(lc);
  const int n3 = new_generated_node();
  const int first = next_name(symbol);
  passive_row(first, c, n3);
  const int n4 = new_generated_node();
  active_row(next_name("a"), n4, n2, n1, n3, 1);
  const int a = node(la);
  ++netlist::opampcnt;
  active_row(next_name("o"), a, n2, n2, n4);
  ++netlist::opampcnt;
  active_row(next_name("o"), n3, n1, n1, c);
  passive_row(next_name("a"), a, n4);
  const int n5 = new_generated_node();
  passive_row(next_name(symbol), n2, n5);
  const int n6 = new_generated_node();
  const int d = node(ld);
  const int b = node(lb);
  active_row(next_name("a"), n6, d, b, n5, 1);
  ++netlist::opampcnt;
  active_row(next_name("o"), n1, d, d, n6);
  ++netlist::opampcnt;
  active_row(next_name("o"), n5, b, b, n2);
  passive_row(next_name("a"), n1, n6);
  return first;
}

// The "f" statement.
inline void ports(unsigned p1, unsigned m1, unsigned p2, unsigned m2) {
  netlist::port_labels = {static_cast<int>(p1), static_cast<int>(m1), static_cast<int>(p2), static_cast<int>(m2)};
  netlist::port_nodes = {node(p1), node(m1), node(p2), node(m2)};
}

// The "n1" and "n2" statements.
inline void n1(unsigned a, unsigned b) { netlist::n1_network = {node(a), node(b)}; }
inline void n2(unsigned a, unsigned b) { netlist::n2_network = {node(a), node(b)}; }

// The end statement and the completion: anchor edge, extra node,
// evaluation counts, classification.
inline void end_netlist() {
  using namespace netlist;
  passive_edges[1] = {1, node_count + 1, 1};
  set_name(1, "x");
  ++node_count;
  passive_count = passive_edge_count;
  actual_nodes = node_count - 1;
  classify_branches();
}

}  // namespace test_support
