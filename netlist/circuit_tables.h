// The circuit tables: the one shared representation of the network being
// analysed. Filled by the statement reader and the element expansion, closed
// at netlist completion, extended by the scattering embedding, read by the
// formula setup and the output stages. Indices start at 1; index 0 is unused
// unless a comment says otherwise. All tables are reset per netlist.
#pragma once

#include <array>
#include <cstdint>

#include "ground/limits.h"

namespace netlist {

using name_text = std::array<char, limits::name_width>;

// One passive edge row: a one-port between two internal nodes.
struct passive_edge {
  int name;   // index into branch_name_list
  int node1;  // first internal node
  int node2;  // second internal node
};

// One active edge row: a controlled source or an ideal op-amp (nullor).
struct active_edge {
  int name;      // index into branch_name_list
  int plus_out;  // +out (norator side for an op-amp)
  int minus_out; // -out
  int plus_in;   // +in (nullator side for an op-amp)
  int minus_in;  // -in
};

// Branch names and values.
extern std::array<name_text, limits::name_slots> branch_name_list;  // slot 1 is the anchor edge "x"
extern int name_count;                                               // highest name index in use
extern std::array<double, limits::name_slots> numeric_value;        // 0.0 = no value

// Nodes.
extern std::array<int, limits::node_slots> node_list;  // input label of each internal node
extern int node_count;                                  // internal nodes in use
extern int last_generated_label;                        // label of the latest generated node

// Edges.
extern std::array<passive_edge, limits::passive_slots> passive_edges;  // row 1 = anchor edge
extern int passive_edge_count;                                          // rows in use, row 1 included
extern int passive_count;        // passive edges the evaluation uses (copy taken at completion)
extern std::array<active_edge, limits::active_slots> active_edges;
extern int active_edge_count;                                          // rows in use
extern std::array<int, limits::active_slots> mutual_flag;             // 1 on the two "a" rows of an m model

// Ports and settings.
extern std::array<int, 4> port_labels;  // +port1 -port1 +port2 -port2 as typed
extern std::array<int, 4> port_nodes;   // the same as internal nodes
extern int normalization;               // 0 Y0, 1 Z0, 2 or more unity
extern std::array<int, 2> n1_network;   // nodes a, b of "n1", 0 = none
extern std::array<int, 2> n2_network;   // nodes a, b of "n2", 0 = none
extern std::array<int, limits::parameter_count> selection_flags;  // 1 = evaluate that row
extern int negate_next;   // set by "x" until the next element consumes it
extern int opampcnt;      // ideal op-amps, generated ones included
extern int actual_nodes;  // node_count without the extra node

// Per-name classification, filled by classify_branches for names 1..name_count.
extern std::array<int, limits::name_slots> branchmap;  // smallest name index with the same text
extern std::array<int, limits::name_slots> fmap;       // class: 16 "a...", 1 "o/O...", else 0
extern std::array<int, limits::name_slots> powermap;   // 1 for c C l L m M (one power of s)
extern std::array<int, limits::name_slots> ohm_unit_factors;  // per symbol, raised by the unit correction
extern std::array<int, limits::name_slots> ohm_unit_list;     // symbols beginning r R z Z l L m M
extern int ohm_unit_count;                                     // entries of ohm_unit_list in use (from 0)

// For the warnings: 1 for each port terminal (p1+, p1-, p2+, p2-) that no
// element of the netlist touches, set at completion (the embedding's
// generated elements do not count).
extern std::array<int, 4> port_terminal_unused;

// Puts the tables in the state a new netlist starts from (the part of the
// per-netlist reset that concerns these tables).
void reset_circuit_tables();

// Every table as the program starts, names, edge rows, ports and per-name
// maps included, which the per-netlist reset leaves alone (entries beyond the
// counts are never read there). For a new run in the same process.
void clear_circuit_tables();

// Internal node of an input label, created on first use; node 1 with a
// message for a label above 999 or when the typed nodes are exhausted.
int map_node_label(unsigned label);

// A new internal node with the next generated label; node 1 with a message
// when the node table is full.
int new_generated_node();

// Smallest name index whose text equals that of name k.
int find_branch(int k);

// Fills branchmap, fmap, powermap and the ohm-unit list; clears the factors.
void classify_branches();

// Text of name slot k as a C string ("" for an index outside the table).
const char* name_of(int k);

// Stores a text (cut to 12 characters) in name slot k.
void set_name(int k, const char* text);

}  // namespace netlist
