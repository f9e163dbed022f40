/*
 * Holds the one edge list of the process, which each set-up refills from edge 1, and zeroes it
 * whole on request.
 */
#include "formula/edge_list.h"

namespace formula {

edge_column d0{};
edge_column i_node1{};
edge_column i_node2{};
edge_column v_node1{};
edge_column v_node2{};
edge_column dmap{};
edge_column dpowermap{};
edge_column dbranchmap{};
int edge_total = 0;

void clear_edge_list() {
  for (edge_column* column : {&d0, &i_node1, &i_node2, &v_node1, &v_node2, &dmap, &dpowermap, &dbranchmap})
    *column = {};
  edge_total = 0;
}

}  // namespace formula
