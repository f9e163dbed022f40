// Two-graph tree enumeration: the spanning trees of the i-graph are generated
// by a contract/delete search; those that are also v-graph trees and hold the
// right port and op-amp edges become signed terms of the formula's store.
#pragma once

#include <array>

#include "app/limits.h"

namespace trees {

// Enumeration state, shared by product and next_i_tree.
extern int enum_state;        // 0 not started, 1 tree delivered, 2 exhausted
extern std::array<int, limits::edge_slots> edge_status;  // 1 free, 0 deleted, -1 contracted
extern std::array<int, limits::node_slots> node_label;   // group label per node, 0 untouched
extern int next_label;        // next free group label
extern int stack_depth;       // entries of saved_states in use
extern long raw_tree_count;   // spanning trees of the i-graph found
extern long common_tree_count;  // trees accepted by the qualification
extern std::array<int, limits::node_slots> tree_edges;  // contracted edges but edge 1, from 1
extern int tree_edge_count;   // entries of tree_edges in use

// Evaluates one formula into term_stores[topofun]; 0 = ran to its end,
// 1 = a term could not be stored (store released, flag cleared, reported).
int product(int minty_nodes, int edges, int actual_nodes, int form, int element_count, int topofun);

// Advances the search to the next accepted tree (enum_state 1) or the end (2).
void next_i_tree();

// Qualification of the raw tree in edge_status: fills tree_edges and returns
// true when it is accepted; prints the verdict under trace bit 2.
bool qualify_tree();

// Depth-first walk from node 1 over the k tree edges, giving each node the
// signed tree edge through which it is first reached.
void tree_permutation(int k, const int* node1, const int* node2, const int* edges, int* permutation);

// Sign of the accepted tree in tree_edges, with the bit-8 trace lines.
int tree_sign();

}  // namespace trees
