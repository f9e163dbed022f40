// The pruned search on several threads. product lets the search run on the
// main thread for a while; if it is not done by then, the rest is cut into
// subproblems in search order (trees/search_split.h), worker threads search
// them (taking them in increasing order, each in a search state of its own)
// and pass each accepted tree's term through a buffer of their own, and the
// main thread stores the terms subproblem by subproblem in that order, so
// that the store and every message are those of the search on one thread.
// Workers only block on a full buffer of a later subproblem than the one the
// main thread is draining, so none waits for another for ever.
#pragma once

#include "trees/parallel_collection.h"
#include "trees/search_state.h"

namespace trees {

// States a pruned search runs on the main thread before the rest is split
// for the workers, and the terms gathered before the parallel collection
// takes them, come from the test controls (trees/test_controls.h): tests
// lower them so that small networks are split and collected in batches too.

// Worker threads for the rest of the search, from the available cores and
// the worker limit; 0 means the main thread alone. The pruned search uses
// workers::count() threads (ground/workers.h), the main thread, which stores
// the terms, among them: workers::set_limit(1) keeps it on the main thread
// alone, n > 1 gives n - 1 worker threads beside it, never more than
// limits::max_search_workers.
int search_workers();

// Main thread, after main_search paused: runs the rest of it, on the
// workers when it can be split and they can be had, and stores every
// accepted tree's term in store in the order of the search on one thread,
// counting main_search.common_tree_count. 0 = the search ran to its end;
// 1 = a term could not be stored (the workers are stopped and joined; the
// caller reports as for a failure on one thread).
int finish_search_in_parallel(term_store& store);

}  // namespace trees
