// The pruned search on several threads. product lets the search run on the
// main thread for a while; if it is not done by then, the rest is cut into
// subproblems in search order, worker threads search them (taking them in
// increasing order) and pass each accepted tree's term through a buffer of
// their own, and the main thread stores the terms subproblem by subproblem
// in that order, so that the store and every message are those of the
// search on one thread. Workers only block on a full buffer of a later
// subproblem than the one the main thread is draining, so none waits for
// another for ever.
#pragma once

#include "trees/parallel_collection.h"

namespace trees {

// Main thread: the next next_common_tree calls stop with enum_state 3 at
// the first state after `states` more states decided (0 = never). The
// search then resumes where it stopped, on the next call or through
// split_paused_search.
void pause_search_after(long states);

// Cuts the rest of the paused search into subproblems, at least `wanted` of
// them when a cut the table holds gives that many; returns their number (0
// when nothing is left) and leaves the main thread's search exhausted, or
// returns -1 and leaves the search paused as it was when it cannot be cut.
int split_paused_search(int wanted);

// Makes subproblem k the calling thread's search state, with enum_state 1:
// the next next_common_tree searches it to its end.
void load_subproblem(int k);

// For tests: the terms gathered before the parallel collection takes them
// (0 = limits::collection_batch, the most).
void set_collection_batch(int terms);

// Worker threads for the rest of the search, from the available cores and
// the worker limit; 0 means the main thread alone.
int search_workers();

// Main thread, after the search paused (enum_state 3): runs the rest of it,
// on the workers when it can be split and they can be had, and stores every
// accepted tree's term in store in the order of the search on one thread,
// counting common_tree_count. 0 = the search ran to its end; 1 = a term
// could not be stored (the workers are stopped and joined; the caller
// reports as for a failure on one thread).
int finish_search_in_parallel(term_store& store);

}  // namespace trees
