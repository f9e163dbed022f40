#include "trees/search_split.h"

#include <array>
#include <cstdint>

#include "trees/pruned_search.h"

namespace trees {

namespace {

// A subproblem: a search state, kept as compactly as its values allow
// (statuses -1..1, labels up to node_slots).
struct subproblem {
  int cursor;
  int undeleted;
  int next_label;
  int next_v_label;
  bool witness_known;
  bool new_state;  // reached by a branch, not by a forced choice
  edge_set witness;
  std::array<limits::small_number, limits::edge_slots> edge_status;  // edges below cursor
  std::array<limits::small_number, limits::node_slots> node_label;
  std::array<limits::small_number, limits::node_slots> v_label;
};

// The subproblems of the last split, and the table a split fills while it
// cuts them one edge deeper. The main thread writes them while it splits;
// the workers only read them, after.
struct split_tables {
  std::array<std::array<subproblem, limits::subproblem_slots>, 2> tables;
  int current;       // the table load_subproblem reads
  int count;         // entries of that table
  int cut_count;     // entries of the other table
  bool cut_overflow;
  // Whether the splitting search kept the witness: its subproblems are
  // searched the same way, wherever they run.
  bool common_tree_check;
};
split_tables split;

// Runs the search from where it stands to its end with every state of
// `depth` contracted edges put aside; false when the table overflowed.
bool cut_search(search_state& state, int depth) {
  state.cut_depth = depth;
  next_common_tree(state);
  state.cut_depth = 0;
  return !split.cut_overflow;
}

// The cut becomes the subproblems.
void take_cut(const search_state& state) {
  split.current = 1 - split.current;
  split.count = split.cut_count;
  split.common_tree_check = state.common_tree_check;
}

}  // namespace

bool put_aside(const search_state& state) {
  if (split.cut_count >= limits::subproblem_slots) {
    split.cut_overflow = true;
    return false;
  }
  subproblem& entry = split.tables[1 - split.current][split.cut_count++];
  entry.cursor = state.cursor;
  entry.undeleted = state.undeleted;
  entry.next_label = state.next_label;
  entry.next_v_label = state.next_v_label;
  entry.witness_known = state.witness_known;
  entry.new_state = state.new_state;
  entry.witness = state.witness;
  for (int e = 1; e < state.cursor; ++e) entry.edge_status[e] = static_cast<limits::small_number>(state.edge_status[e]);
  for (int n = 1; n <= setup.minty_nodes; ++n) {
    entry.node_label[n] = static_cast<limits::small_number>(state.node_label[n]);
    entry.v_label[n] = static_cast<limits::small_number>(state.v_label[n]);
  }
  return true;
}

void pause_search_after(search_state& state, long states) {
  state.pause_at = states > 0 ? state.states_searched + states : 0;
}

int split_paused_search(search_state& state, int wanted) {
  // The states put aside must lie past the forced edges (the workers never
  // see the anchor and forced edges decided) and short of a spanning tree,
  // so that no tree is found while cutting: every tree's path passes a
  // state of each count of contracted edges up to minty_nodes - 2.
  int depth = setup.first_pruned_edge;  // one more than the anchor and the forced edges
  const int deepest = setup.minty_nodes - 2;
  if (depth > deepest) return -1;
  split.cut_count = 0;
  split.cut_overflow = false;
  // Every saved alternative, and the paused state unless it is still among
  // the forced edges (which branch nowhere), has at least all the anchor and
  // forced edges contracted, so the first cut takes each of them at most one
  // contracted edge further: at most one state per edge each, which the
  // table always holds (so the first cut never overflows).
  static_assert(limits::subproblem_slots >= (limits::saved_state_slots + 1) * limits::edge_slots);
  if (!cut_search(state, depth)) return -1;
  take_cut(state);
  // Each level deeper cuts the subproblems of the last one again, in their
  // order, as long as the table holds the result; a deeper cut costs states
  // searched here, on one thread, but balances the workers better.
  while (split.count < wanted && depth < deepest) {
    const long states_before = state.states_searched;
    const long decisions_before = state.witness_decisions;
    split.cut_count = 0;
    split.cut_overflow = false;
    bool fits = true;
    for (int k = 0; k < split.count && fits; ++k) {
      load_subproblem(state, k);
      fits = cut_search(state, depth + 1);
    }
    if (!fits) {
      state.states_searched = states_before;
      state.witness_decisions = decisions_before;
      break;
    }
    take_cut(state);
    ++depth;
  }
  state.enum_state = search_phase::exhausted;
  return split.count;
}

void load_subproblem(search_state& state, int k) {
  const subproblem& entry = split.tables[split.current][k];
  state.edge_status.fill(edge_state::free);
  state.node_label.fill(0);
  state.v_label.fill(0);
  for (int e = 1; e < entry.cursor; ++e) state.edge_status[e] = static_cast<edge_state>(entry.edge_status[e]);
  for (int n = 1; n <= setup.minty_nodes; ++n) {
    state.node_label[n] = entry.node_label[n];
    state.v_label[n] = entry.v_label[n];
  }
  state.cursor = entry.cursor;
  state.undeleted = entry.undeleted;
  state.next_label = entry.next_label;
  state.next_v_label = entry.next_v_label;
  state.witness_known = entry.witness_known;
  state.new_state = entry.new_state;
  state.witness = entry.witness;
  state.common_tree_check = split.common_tree_check;
  // Entry 0 stands for the bottom of the stack, which is never restored.
  state.stack_depth = 1;
  state.pause_at = 0;
  state.cut_depth = 0;
  state.resuming = true;
  state.deciding = false;
  state.enum_state = search_phase::tree_delivered;
}

}  // namespace trees
