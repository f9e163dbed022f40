// The pruned common-tree search. It walks the same contract-before-delete
// order as next_i_tree but leaves out every branch that holds no accepted
// tree: one whose contracted edges close a cycle in the v-graph, or whose
// undeleted edges no longer span the i-graph or the v-graph. The accepted
// trees, and so the terms and every message tied to them, come in the same
// order. The raw trees of a left-out branch are counted by the matrix-tree
// theorem when the search state's count_raw_trees is set.
//
// The walk is in pruned_search.cpp, the checks of what a branch can still
// hold in trees/branch_checks.h, and the cut of a paused search into
// subproblems for the worker threads in trees/search_split.h.
#pragma once

#include "trees/search_state.h"

namespace trees {

// Prepares the pruned search for the edge list described by setup (writing
// the rest of setup); false when the list does not have the shape the
// pruned search relies on (the anchor edge, then the forced edges, then the
// others; more than one network node), and next_i_tree is to be used
// instead. Reads controls.witness.
bool pruned_search_applies();

// Like next_i_tree, with the same enum_state protocol, and
// search_phase::paused where the state's pause_at asks for it.
void next_common_tree(search_state& state);

}  // namespace trees
