// The edge list: the graph one topological function is evaluated on. Every
// edge exists in the current graph (i-graph) and the voltage graph (v-graph).
// Filled by setup_topofun, read by the tree enumeration and term insertion.
// Columns are indexed by edge number 1..E; index 0 is unused.
#pragma once

#include <array>

#include "app/limits.h"

namespace evaluation {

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

// Every column back to 0, as the program starts.
void clear_edge_list();

}  // namespace evaluation
