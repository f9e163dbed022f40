// Switches for the tests and the benchmark, which need every way of
// searching and collecting on small networks. The program never sets them:
// app::reset_process_state puts them back to these defaults, so a test sets
// them after the reset (test_support::run takes a set of them).
#pragma once

#include "ground/limits.h"

namespace trees {

// When the pruned search keeps a witness common tree: as it finds it pays
// (the default), from the first state past the forced edges wherever the
// two graphs differ there, or never.
enum class witness_policy { adaptive, always, never };

struct test_controls {
  long split_after = limits::split_after_states;      // states the main thread searches before a split
  witness_policy witness = witness_policy::adaptive;  // read when a formula's search is prepared
  int collection_batch = limits::collection_batch;    // terms the parallel collection takes at a time
  bool widest_rows = false;                           // every store's rows have limits::symbols counters
  bool packed_keys_allowed = true;                    // false: every sort takes its in-place path
  bool lookups_forced = false;                        // every collection looks its terms up
  long collection_memory_grants = -1;  // blocks the parallel collection gets in a run, -1 = all
};

extern test_controls controls;

// The figures as the search and the collection use them: a split after at
// least one state, a batch of 1 .. limits::collection_batch terms.
inline long split_after_states() { return controls.split_after > 0 ? controls.split_after : 1; }
inline int collection_batch_terms() {
  const int n = controls.collection_batch;
  return n > 0 && n < limits::collection_batch ? n : limits::collection_batch;
}

}  // namespace trees
