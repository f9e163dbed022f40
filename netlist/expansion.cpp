// Element expansion: every element becomes a fixed pattern of passive edges
// (one-ports) and active edges (voltage-controlled current sources and
// nullors), with generated nodes and the generated unit names "a" and "o".
//
// The patterns are data. A node reference is a typed terminal (a, b, c, d)
// or a generated node (N1..N6); each is resolved where it first occurs,
// reading the rows in order and each row's columns left to right, so the
// order of the rows fixes the internal node numbers. Only the mutual
// inductance makes two generated nodes before its first row. The node and
// edge order decides the order in which trees, and so terms, are found;
// it must not change.
#include <array>

#include "ground/limits.h"
#include "netlist/circuit_tables.h"
#include "netlist/reader.h"

namespace netlist {

namespace {

// Node references: the typed terminals a = +out (first), b = -out (second),
// c = +in, d = -in, then the generated nodes in creation order.
enum node_ref : int { a, b, c, d, N1, N2, N3, N4, N5, N6, ref_count };

// Where the name of a row comes from.
enum class name_source {
  symbol,  // the slot already holding the keyword: the user's symbol
  copy,    // a new slot with the keyword's text
  unit,    // a new slot named "a" (unit conductance or unit source)
  nullor,  // a new slot named "o" (generated op-amp)
};

struct pattern_row {
  bool active;                   // active edge (four nodes) or passive edge (first two)
  name_source name;
  bool opamp;                    // raises opampcnt
  bool mutual;                   // gets mutual_flag 1
  std::array<node_ref, 4> nodes; // +out -out +in -in, or node1 node2
};

struct pattern {
  int generated_first;           // generated nodes made before the first row
  int row_count;
  std::array<pattern_row, 10> rows;
};

constexpr pattern_row P(name_source n, node_ref x, node_ref y) { return {false, n, false, false, {x, y, a, a}}; }
constexpr pattern_row A(name_source n, node_ref w, node_ref x, node_ref y, node_ref z) {
  return {true, n, false, false, {w, x, y, z}};
}
constexpr pattern_row op(pattern_row r) { r.opamp = true; return r; }
constexpr pattern_row mf(pattern_row r) { r.mutual = true; return r; }

constexpr name_source sym = name_source::symbol;
constexpr name_source copy = name_source::copy;
constexpr name_source unit = name_source::unit;
constexpr name_source nullor = name_source::nullor;

constexpr pattern one_port_pattern{0, 1, {P(sym, a, b)}};

// A negative-impedance converter around the element: the impedance seen
// between a and b is the negative of the element's own.
constexpr pattern negated_one_port_pattern{0, 4, {
    P(sym, a, N1),
    op(A(nullor, a, N2, N1, b)),
    P(unit, b, N2),
    P(unit, N1, N2),
}};

constexpr pattern gm_pattern{0, 1, {A(sym, a, b, c, d)}};

// The output pair is the norator, the input pair the nullator.
constexpr pattern opamp_pattern{0, 1, {op(A(sym, a, b, c, d))}};

// Two controlled sources sharing the symbol.
constexpr pattern gyrator_pattern{0, 2, {
    A(sym, a, b, c, d),
    A(copy, d, c, a, b),
}};

constexpr pattern vcvs_pattern{0, 3, {
    A(sym, N1, b, c, d),
    op(A(nullor, a, b, b, N1)),
    P(unit, N1, a),
}};

// The first row's output pair is exchanged.
constexpr pattern cccs_pattern{0, 3, {
    A(sym, b, a, N1, d),
    op(A(nullor, N1, d, d, c)),
    P(unit, c, N1),
}};

// The symbol sits on a passive edge.
constexpr pattern ccvs_pattern{0, 5, {
    P(sym, c, N1),
    A(unit, N2, b, d, N1),
    op(A(nullor, a, b, b, N2)),
    op(A(nullor, N1, d, d, c)),
    P(unit, a, N2),
}};

// The symbol sits on two passive edges (rows 1 and 6); the two unit sources
// of rows 2 and 7 carry the mutual flag.
constexpr pattern mutual_pattern{2, 10, {
    P(sym, c, N3),
    mf(A(unit, N4, N2, N1, N3)),
    op(A(nullor, a, N2, N2, N4)),
    op(A(nullor, N3, N1, N1, c)),
    P(unit, a, N4),
    P(copy, N2, N5),
    mf(A(unit, N6, d, b, N5)),
    op(A(nullor, N1, d, d, N6)),
    op(A(nullor, N5, b, b, N2)),
    P(unit, N1, N6),
}};

const pattern& pattern_of(element_kind kind, bool negated) {
  switch (kind) {
    case element_kind::one_port: return negated ? negated_one_port_pattern : one_port_pattern;
    case element_kind::gm: return gm_pattern;
    case element_kind::opamp: return opamp_pattern;
    case element_kind::gyrator: return gyrator_pattern;
    case element_kind::vcvs: return vcvs_pattern;
    case element_kind::cccs: return cccs_pattern;
    case element_kind::ccvs: return ccvs_pattern;
    case element_kind::mutual: return mutual_pattern;
  }
  return one_port_pattern;
}

// Takes the next name slot for a row and returns its index.
int take_name(name_source source, int symbol_slot) {
  ++name_count;
  switch (source) {
    case name_source::symbol: break;
    case name_source::copy: set_name(name_count, name_of(symbol_slot)); break;
    case name_source::unit: set_name(name_count, "a"); break;
    case name_source::nullor: set_name(name_count, "o"); break;
  }
  return name_count;
}

// The statement reader's limit check stops a netlist long before the rows
// run out; the tests here only keep a broken caller inside the tables.
void append_passive(int name, int node1, int node2) {
  ++passive_edge_count;
  if (passive_edge_count < limits::passive_slots) passive_edges[passive_edge_count] = {name, node1, node2};
}

void append_active(int name, const std::array<int, 4>& n, bool mutual) {
  ++active_edge_count;
  if (active_edge_count < limits::active_slots) {
    active_edges[active_edge_count] = {name, n[0], n[1], n[2], n[3]};
    mutual_flag[active_edge_count] = mutual ? 1 : 0;
  }
}

}  // namespace

void expand_element(element_kind kind, bool negated, const unsigned* labels) {
  const pattern& p = pattern_of(kind, negated);
  const int symbol_slot = name_count + 1;
  // Internal node of each reference, 0 until it first occurs. A label met
  // again within the pattern reuses its node, so an over-limit message is
  // printed once per typed label.
  std::array<int, ref_count> node{};
  auto resolve = [&](node_ref r) {
    if (node[r] == 0) node[r] = r <= d ? map_node_label(labels[r]) : new_generated_node();
    return node[r];
  };
  for (int g = 0; g < p.generated_first; ++g) resolve(static_cast<node_ref>(N1 + g));

  for (int k = 0; k < p.row_count; ++k) {
    const pattern_row& row = p.rows[k];
    const int name = take_name(row.name, symbol_slot);
    if (row.active) {
      std::array<int, 4> n{};
      for (int t = 0; t < 4; ++t) n[t] = resolve(row.nodes[t]);
      if (row.opamp) ++opampcnt;
      append_active(name, n, row.mutual);
    } else {
      const int node1 = resolve(row.nodes[0]);
      const int node2 = resolve(row.nodes[1]);
      append_passive(name, node1, node2);
    }
  }
}

}  // namespace netlist
