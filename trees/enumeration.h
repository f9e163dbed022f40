// Two-graph tree enumeration: the spanning trees of the i-graph are generated
// by a contract/delete search; those that are also v-graph trees and hold the
// right port and op-amp edges become signed terms of the formula's store.
// The tables the search works in are in trees/search_state.h; the pruned
// search, which product uses where it can, in trees/pruned_search.h.
#pragma once

#include "trees/search_state.h"

namespace trees {

// Evaluates one formula into term_stores[topofun] in main_search; 0 = ran to
// its end, 1 = a term could not be stored (store released, flag cleared,
// reported).
int product(int minty_nodes, int edges, int actual_nodes, int form, int element_count, int topofun);

// Advances the full search to the next accepted tree (enum_state
// tree_delivered) or to its end (exhausted).
void next_i_tree(search_state& state);

// Takes edge e into the i-forest (status contracted), merging the groups of
// its ends; what became of the forest.
enum class contraction { cycle, grown, spanning };
contraction contract(search_state& state, int e);

// Qualification of the raw tree in edge_status: fills tree_edges and returns
// true when it is accepted; prints the verdict under trace bit 2. The pruned
// search passes v_tree_known when the tree's edges are already known to span
// the v-graph, which leaves that walk out.
bool qualify_tree(search_state& state, bool v_tree_known = false);

// Depth-first walk from node 1 over the k tree edges edges[1..k] (edge
// numbers; node1 and node2 are edge columns), giving each node the signed
// tree edge through which it is first reached: +e when e runs from the parent
// (node1) to the node, -e otherwise. permutation has node_slots entries;
// entries 0 and 1 are 0, unreached nodes are 0 too.
void tree_permutation(int k, const int* node1, const int* node2, const int* edges, int* permutation);

// The term of the accepted tree in tree_edges: fills symbol_edges (up to
// node_slots entries) with its edges that carry an element symbol, sets
// power to its power of s and returns the number of symbol edges.
int term_of_tree(const search_state& state, int* symbol_edges, int& power);

// Builds both tree permutations of the accepted tree in tree_edges and
// returns its sign, with the bit-8 trace lines.
int tree_sign(const search_state& state);

// The same sign, found without the traced walks: every non-root node's
// entry of a tree permutation is the edge to its parent, whatever the order
// of the walk, so one pass over adjacency lists finds it, and the parity of
// the edge permutation comes from its cycles.
int tree_sign_by_cycles(const search_state& state);

// The search state and set-up as the program starts; for a new run in the
// same process. The test controls are left as they are.
void reset_enumeration();

}  // namespace trees
