// What the branch below a state of the pruned search can still hold: whether
// its undeleted edges span both graphs, whether it holds a common tree (and
// one such tree), and how many raw i-trees it holds. All of them read the
// state and the edge list and change neither.
#pragma once

#include <cstdint>

#include "trees/common_basis.h"
#include "trees/search_state.h"

namespace trees {

enum class spanning { both, not_v, not_i };

// Whether the undeleted edges of the state still span the i-graph and the
// v-graph.
spanning undeleted_edges_span(const search_state& state);

// The same just after edge e was deleted from a state that spanned both
// graphs: it still does exactly when both graphs keep e's ends joined.
spanning spans_without(const search_state& state, int e);

// Raw i-trees of the branch rooted at the state, or at the state with the
// free edge `also_contracted` contracted too: the spanning trees of the
// i-graph of the free edges with the contracted groups as nodes.
std::uint64_t raw_trees_of_branch(const search_state& state, int also_contracted = 0);

// A common tree of the state with edge e contracted too (when `with_e`) or
// as it stands, starting from the state's witness when it has one; false
// when there is none.
bool find_tree_of_state(const search_state& state, int e, bool with_e, edge_set& tree);

// Whether the i-graph and the v-graph are the same graph once the anchor and
// the forced edges (the edges below setup.first_pruned_edge), which every
// tree holds, are contracted in both: then every spanning tree of the one is
// one of the other, and a branch whose edges still span both graphs always
// holds a common tree.
bool graphs_coincide_past_forced_edges();

}  // namespace trees
