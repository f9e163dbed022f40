// The edge list: the graph one topological function is evaluated on. Every
// edge exists in the current graph (i-graph) and the voltage graph (v-graph).
// Built here from the circuit tables, read by the tree enumeration and the
// term insertion above. Columns are indexed by edge number 1..E; index 0 is
// unused.
#pragma once

#include <array>

#include "ground/limits.h"

namespace formula {

// Element classes (dmap values).
namespace edge_class {
inline constexpr int ordinary = 0;    // user element, Y0/Z0, the anchor edge
inline constexpr int opamp = 1;       // nullor, user-given or generated "o"
inline constexpr int port1 = 2;       // port edge of a W formula, first of a U formula
inline constexpr int port2 = 4;       // second port edge of a U formula
inline constexpr int generated = 16;  // unit element "a"
inline constexpr int forced = opamp | port1 | port2;  // must be in every counted tree
}  // namespace edge_class

using edge_column = std::array<int, limits::edge_slots>;

extern edge_column d0;          // name index of the edge
extern edge_column i_node1;     // i-graph end nodes
extern edge_column i_node2;
extern edge_column v_node1;     // v-graph end nodes
extern edge_column v_node2;
extern edge_column dmap;        // element class (fmap of the name)
extern edge_column dpowermap;   // 1 if the element brings one power of s
extern edge_column dbranchmap;  // symbol index (branchmap of the name)
extern int edge_total;          // edges in the list, E

// The set-up of one topological function, in two steps around obtaining its
// term store. begin_edge_list counts the formula tag, prints the formula
// line under the trace, checks that the tables fit the edge list and writes
// the anchor edge; it returns the highest symbol index the store's rows must
// count, or -1 when the function cannot be set up (the reason is printed;
// nothing is printed for a topofun out of range). finish_edge_list adds the
// port edges, op-amps, passive and other active edges and fills dmap,
// dpowermap and dbranchmap.
int begin_edge_list(int passive_count, int active_count, int actual_nodes, int topofun);
void finish_edge_list(int passive_count, int active_count, int topofun);

// Every column back to 0, as the program starts.
void clear_edge_list();

}  // namespace formula
