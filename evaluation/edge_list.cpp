/*
 * Holds the single zero-initialised storage behind the edge columns that other code shares.
 */
#include "evaluation/edge_list.h"

namespace evaluation {

edge_column d0{};
edge_column i_node1{};
edge_column i_node2{};
edge_column v_node1{};
edge_column v_node2{};
edge_column dmap{};
edge_column dpowermap{};
edge_column dbranchmap{};

}  // namespace evaluation
