// Pausing the pruned search and cutting the rest into subproblems for the
// worker threads (trees/parallel_search.h). The search goes on, but every
// state it reaches with a given number of contracted edges is put aside
// instead of searched. A state is always reached with all edges from its
// cursor on free, so it is whole in its cursor, labels and statuses below
// the cursor; searched from there to its exhaustion it yields exactly the
// trees the search would have found below it, and the states are put aside
// in the order the search reaches them, which is the order of their trees.
#pragma once

#include "trees/search_state.h"

namespace trees {

// The next next_common_tree calls on `state` stop with enum_state paused at
// the first state after `states` more states decided (0 = never). The
// search then resumes where it stopped, on the next call or through
// split_paused_search.
void pause_search_after(search_state& state, long states);

// Main thread: cuts the rest of the paused search into subproblems, at
// least `wanted` of them when a cut the table holds gives that many;
// returns their number (0 when nothing is left) and leaves the search
// exhausted, or returns -1 and leaves the search paused as it was when it
// cannot be cut.
int split_paused_search(search_state& state, int wanted);

// Makes subproblem k of the last split the given search state, with
// enum_state tree_delivered: the next next_common_tree searches it to its
// end. The subproblems are only read, so every worker may load its own.
void load_subproblem(search_state& state, int k);

// For the walk while a cut is made: keeps the state as the next subproblem
// of the cut; false when the table is full.
bool put_aside(const search_state& state);

}  // namespace trees
