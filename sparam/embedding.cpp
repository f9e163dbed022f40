// The denominator embedding of the scattering parameters: per port two
// op-amps, three unit elements and a normalizing element (or the user's
// normalizing network) between the network and new outer port nodes. The
// walk that finds the normalizing networks runs first, on the network as
// read, and leaves its marks for the conjugation of the numerators.
#include "sparam/embedding.h"

#include <cstddef>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/settings.h"
#include "netlist/circuit_tables.h"

namespace sparam {

std::array<int, limits::name_slots> norm_branch_list{};

namespace {

// Node references of the templates: 1 to 8 stand for the embedding nodes
// e1..e8, the negative values for the port terminals as they were before
// the embedding (the -terminals stay, the +terminals are moved outwards).
constexpr int p2_ref = -1;
constexpr int m2_ref = -2;
constexpr int m1_ref = -3;
constexpr int p1_ref = -4;
constexpr int embedding_nodes = 8;

struct opamp_row {
  int plus_out;
  int minus_out;
  int plus_in;
  int minus_in;
};

struct pair_row {
  int node1;
  int node2;
};

// Every list ends at a row of zeros. Port 2's rows are port 1's with e1..e4
// shifted to e5..e8, P1 to P2 and M1 to M2, except that the second unit
// element of port 2 has its nodes the other way round.
constexpr opamp_row opamp_template[] = {
    {2, m1_ref, 1, 2},
    {3, m1_ref, p1_ref, 4},
    {6, m2_ref, 5, 6},
    {7, m2_ref, p2_ref, 8},
    {0, 0, 0, 0},
};

constexpr pair_row unit_template[] = {
    {1, 3}, {4, 3}, {4, m1_ref}, {5, 7}, {7, 8}, {8, m2_ref}, {0, 0},
};

// One row per port. A port's normalizing network takes the element's
// place: its node a becomes the embedding node of node1 (e2 or e6).
constexpr pair_row normalizing_template[] = {
    {2, p1_ref},
    {6, p2_ref},
    {0, 0},
};

constexpr bool end_row(const opamp_row& row) {
  return row.plus_out == 0 && row.minus_out == 0 && row.plus_in == 0 && row.minus_in == 0;
}
constexpr bool end_row(const pair_row& row) { return row.node1 == 0 && row.node2 == 0; }

template <typename Row, std::size_t N>
constexpr int rows_before_end(const Row (&rows)[N]) {
  int count = 0;
  while (count < static_cast<int>(N) && !end_row(rows[count])) ++count;
  return count;
}

constexpr int template_opamps = rows_before_end(opamp_template);
constexpr int template_units = rows_before_end(unit_template);
constexpr int template_ports = rows_before_end(normalizing_template);
static_assert(template_opamps == 4 && template_units == 6 && template_ports == 2);

// Name slots above this one stay free for the two port edges that every
// formula set-up writes just past name_count.
constexpr int last_step_name = limits::name_slots - 1 - 2;
// An edge list holds the anchor edge, up to two port edges, the passive rows
// but the anchor's own and every active row.
constexpr int formula_edges(int passive_rows, int active_rows) { return 1 + 2 + (passive_rows - 1) + active_rows; }

// The embedding nodes e1..e8 (index 0 unused) and the port terminals as they
// were before the embedding, indexed by minus the template reference.
struct embedding_frame {
  std::array<int, embedding_nodes + 1> e{};
  std::array<int, 5> before{};

  int node(int ref) const { return ref > 0 ? e[ref] : before[-ref]; }
};

// Nodes a and b of the "n1" or "n2" statement.
const std::array<int, 2>& port_network(int port) {
  return port == 0 ? netlist::n1_network : netlist::n2_network;
}

bool port_has_network(int port) { return port_network(port)[0] != 0 && port_network(port)[1] != 0; }

const char* normalizing_element_name() {
  switch (netlist::normalization) {
    case 0:
      return "Y0";
    case 1:
      return "Z0";
    default:
      return "a";  // unity normalization: a unit element vanishes from the results
  }
}

}  // namespace

bool growth_fits(const table_growth& growth, int node_base) {
  const int passive_rows = netlist::passive_edge_count + growth.passive;
  const int active_rows = netlist::active_edge_count + growth.active;
  return netlist::name_count + growth.names <= last_step_name && passive_rows <= limits::passive_rows &&
         active_rows <= limits::active_rows && node_base + growth.nodes <= limits::generated_node_limit &&
         formula_edges(passive_rows, active_rows) <= limits::max_edges;
}

int append_name(const char* text) {
  ++netlist::name_count;
  netlist::set_name(netlist::name_count, text);
  return netlist::name_count;
}

void append_passive(int name, int node1, int node2) {
  ++netlist::passive_edge_count;
  netlist::passive_edges[netlist::passive_edge_count] = {name, node1, node2};
}

void append_active(int name, int plus_out, int minus_out, int plus_in, int minus_in) {
  ++netlist::active_edge_count;
  netlist::active_edges[netlist::active_edge_count] = {name, plus_out, minus_out, plus_in, minus_in};
  netlist::mutual_flag[netlist::active_edge_count] = 0;
}

void remake_anchor_edge() {
  using namespace netlist;
  passive_edges[1] = {1, node_count + 1, 1};
  set_name(1, "x");
  ++node_count;
  node_list[node_count] = 0;  // the extra node has no input label
  passive_count = passive_edge_count;
  actual_nodes = node_count - 1;
}

void print_embedding_dump(const char* purpose_line) {
  using namespace netlist;
  console::write("Internal representation of data including generated elements and reassigned node#s:\n");
  console::write(purpose_line);
  console::write("edge,name,node#'s...\n");
  int number = 0;
  for (int k = 1; k <= passive_edge_count; ++k) {
    const passive_edge& edge = passive_edges[k];
    console::print("%3d %s %d %d\n", ++number, name_of(edge.name), edge.node1, edge.node2);
  }
  for (int k = 1; k <= active_edge_count; ++k) {
    const active_edge& edge = active_edges[k];
    console::print("%3d %s %d %d %d %d\n", ++number, name_of(edge.name), edge.plus_out, edge.minus_out,
                   edge.plus_in, edge.minus_in);
  }
  console::print("%3d f %d %d %d %d\n", ++number, port_nodes[0], port_nodes[1], port_nodes[2], port_nodes[3]);
  console::write("internal node#  input node#:\n");
  for (int k = 1; k <= node_count; ++k) console::print("         %5d    %d\n", k, node_list[k]);
  console::write("\nedge namelist: index, value\n");
  for (int k = 1; k <= name_count; ++k) {
    if (numeric_value[k] != 0.0)
      console::print("%3d, %s %g\n", k, name_of(k), numeric_value[k]);
    else
      console::print("%3d, %s\n", k, name_of(k));
  }
  console::write("\n");
}

void trace_graph(int start_node) {
  using namespace netlist;
  if (ground::traced(ground::trace_bit::entries)) console::write("trace_graph entered\n");

  // Every push follows a new mark, and a name is marked at most twice (an
  // active element first from one side, then from the other), so a walk
  // pushes at most 1 + 2 * 104 nodes: the stack cannot run full on any
  // tables. The test stays as the guard of the stack.
  std::array<int, limits::walk_stack_limit - 1> stack{};
  int depth = 0;
  stack[depth++] = start_node;

  while (depth > 0) {
    const int c = stack[depth - 1];
    bool taken = false;
    int next = 0;

    for (int k = 1; k <= passive_edge_count && !taken; ++k) {
      const passive_edge& edge = passive_edges[k];
      if (norm_branch_list[edge.name] == 0 && (edge.node1 == c || edge.node2 == c)) {
        norm_branch_list[edge.name] = 1;
        next = edge.node1 == c ? edge.node2 : edge.node1;
        taken = true;
      }
    }

    for (int k = 1; k <= active_edge_count && !taken; ++k) {
      const active_edge& edge = active_edges[k];
      int& mark = norm_branch_list[edge.name];
      const bool at_output = edge.plus_out == c || edge.minus_out == c;
      const bool at_input = edge.plus_in == c || edge.minus_in == c;
      const int other_output = edge.plus_out == c ? edge.minus_out : edge.plus_out;
      const int other_input = edge.plus_in == c ? edge.minus_in : edge.plus_in;
      if (mark == 0 && at_output) {
        mark = -1;
        next = other_output;
      } else if (mark == 0 && at_input) {
        mark = -2;
        next = other_input;
      } else if (mark == -1 && at_input) {
        mark = -3;
        next = other_input;
      } else if (mark == -2 && at_output) {
        mark = -3;
        next = other_output;
      } else {
        continue;
      }
      taken = true;
    }

    if (!taken) {
      --depth;
      continue;
    }
    if (depth + 1 >= limits::walk_stack_limit) {
      console::write("tilt\n");
      return;
    }
    stack[depth++] = next;
  }

  if (ground::traced(ground::trace_bit::norm_walk) || ground::settings.always_list_norm_branches)
    for (int i = 0; i <= name_count; ++i) console::print(" norm_branch_list[i],i: %4d %4d\n", norm_branch_list[i], i);
}

// Capacity. The statement reader lets through at most 59 passive rows, 29
// active rows and 34 nodes with the extra node; as every edge has a name
// slot of its own, that is at most 88 names. The embedding adds 12 names,
// 8 - k generated nodes, 8 - k passive rows and 4 + k active rows for k
// normalizing networks, which reaches at most 100 names, 67 passive rows
// (k = 0), 35 active rows (k = 2), node 41 and an edge list of 102 edges.
// So the check below never fails for a netlist the reader accepted; it
// keeps tables set up in any other way from overflowing.
int embed_denominators() {
  using namespace netlist;
  if (ground::traced(ground::trace_bit::entries)) console::write("entered s-param\n");
  norm_branch_list.fill(0);

  const std::array<bool, 2> has_network{port_has_network(0), port_has_network(1)};
  const int networks = static_cast<int>(has_network[0]) + static_cast<int>(has_network[1]);
  const table_growth growth{
      template_opamps + template_units + template_ports,
      embedding_nodes - networks,
      template_units + template_ports - networks,
      template_opamps + networks,
  };
  if (!growth_fits(growth, node_count - 1)) {
    console::write("scattering parameters skipped: the embedding network exceeds the table limits\n");
    return 1;
  }

  // The walks see the network as read, so a floating normalizing network is
  // marked alone and one that touches the network is followed into it.
  for (int port = 0; port < template_ports; ++port) {
    if (!has_network[port]) continue;
    trace_graph(port_network(port)[0]);
    trace_graph(port_network(port)[1]);
  }

  embedding_frame frame;
  frame.before[-p1_ref] = port_nodes[0];
  frame.before[-m1_ref] = port_nodes[1];
  frame.before[-p2_ref] = port_nodes[2];
  frame.before[-m2_ref] = port_nodes[3];
  --node_count;  // the extra node; it follows the generated nodes again at the end

  for (int k = 1; k <= embedding_nodes; ++k) {
    frame.e[k] = 0;
    for (int port = 0; port < template_ports; ++port)
      if (has_network[port] && normalizing_template[port].node1 == k) frame.e[k] = port_network(port)[0];
    if (frame.e[k] == 0) frame.e[k] = new_generated_node();
  }

  // From here on every function is taken at the outer port nodes.
  port_nodes[0] = frame.e[1];
  port_nodes[2] = frame.e[5];

  for (int k = 0; k < template_opamps; ++k) {
    const opamp_row& row = opamp_template[k];
    ++opampcnt;
    append_active(append_name("o"), frame.node(row.plus_out), frame.node(row.minus_out), frame.node(row.plus_in),
                  frame.node(row.minus_in));
  }
  for (int k = 0; k < template_units; ++k) {
    const pair_row& row = unit_template[k];
    append_passive(append_name("a"), frame.node(row.node1), frame.node(row.node2));
  }

  for (int port = 0; port < template_ports; ++port) {
    const pair_row& row = normalizing_template[port];
    if (has_network[port]) {
      // Output and input across the same two nodes: a short that joins node
      // b of the network to the port's former +terminal.
      const int b = port_network(port)[1];
      const int terminal = frame.node(row.node2);
      ++opampcnt;
      append_active(append_name("o"), b, terminal, b, terminal);
    } else {
      append_passive(append_name(normalizing_element_name()), frame.node(row.node1), frame.node(row.node2));
    }
  }

  remake_anchor_edge();
  classify_branches();
  if (ground::traced(ground::trace_bit::input_dump))
    print_embedding_dump("this includes embedding circuitry for evaluating the denominators of the scattering "
                         "parameters.\n");
  return 0;
}

}  // namespace sparam
