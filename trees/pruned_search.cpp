// The pruned common-tree search. Its decisions are those of next_i_tree
// (lowest free edge first, contracted before deleted, forced edges without an
// alternative), but a branch is left out as soon as it can hold no accepted
// tree: when a contracted edge closes a cycle in the v-graph, or when a
// deleted edge leaves either graph without a spanning tree. Leaving out only
// branches without accepted trees keeps the accepted trees, and everything
// that follows from them, in the order of the full search.
//
// The raw i-trees of a branch left out are counted, when asked for, with the
// matrix-tree theorem on the i-graph with the branch's forest contracted.
// That count is the full search's only where the search has no special cases
// of its own: forced edges, which the full search contracts without an
// alternative, may close a cycle or come up after the tree is complete. The
// forced edges all come first, so the search runs unpruned until they are
// all decided, and prunes only from the first edge after them.
//
// Past the forced edges, the search may keep a witness common tree. That can
// only prune more than the spanning checks when the two graphs differ there
// (see graphs_coincide_past_forced_edges), and it only pays where the
// spanning checks alone waste many states: a witness check costs some three
// plain states. So a search starts with the spanning checks, and the thread
// that started it (the main thread, before any worker exists) looks after
// limits::witness_after states and at each doubling of that count, and
// switches the witness on for good once the states exceed
// limits::witness_states_per_tree per tree delivered, beyond the descent to
// the first tree.
#include "trees/pruned_search.h"

#include <algorithm>
#include <cstdint>

#include "formula/edge_list.h"
#include "trees/branch_checks.h"
#include "trees/enumeration.h"
#include "trees/search_split.h"

namespace trees {

namespace {

using namespace formula;

bool is_forced(int e) { return (dmap[e] & edge_class::forced) != 0; }

// Takes edge e into the v-forest; false when it closes a cycle there.
bool v_contract(search_state& state, int e) {
  const int a = v_node1[e];
  const int b = v_node2[e];
  if (a == b) return false;
  std::array<int, limits::node_slots>& v_label = state.v_label;
  const int la = v_label[a];
  const int lb = v_label[b];
  if (la == 0 && lb == 0) {
    v_label[a] = v_label[b] = state.next_v_label++;
  } else if (la == 0) {
    v_label[a] = lb;
  } else if (lb == 0) {
    v_label[b] = la;
  } else if (la == lb) {
    return false;
  } else {
    for (int n = 1; n <= setup.minty_nodes; ++n)
      if (v_label[n] == lb) v_label[n] = la;
  }
  return true;
}

void add_raw_trees(search_state& state, std::uint64_t count) {
  state.raw_tree_count = static_cast<long>(static_cast<std::uint64_t>(state.raw_tree_count) + count);
}

// Saves the state just after edge e was deleted, with `remaining` edges not
// deleted, and a common tree of it when known.
void push_state(search_state& state, int e, int remaining, bool known = false, const edge_set& tree = {}) {
  if (state.stack_depth >= limits::saved_state_slots) return;  // the depth is bounded by a forest's edges
  pruned_alternative& entry = state.alternatives[state.stack_depth++];
  entry.count_only = false;
  entry.cursor = e + 1;
  entry.undeleted = remaining;
  entry.next_label = state.next_label;
  entry.next_v_label = state.next_v_label;
  entry.witness_known = known;
  entry.witness = tree;
  std::copy_n(state.edge_status.begin() + 1, e, entry.edge_status.begin() + 1);
  std::copy_n(state.node_label.begin() + 1, setup.minty_nodes, entry.node_label.begin() + 1);
  std::copy_n(state.v_label.begin() + 1, setup.minty_nodes, entry.v_label.begin() + 1);
}

void push_count(search_state& state, std::uint64_t count) {
  if (state.stack_depth >= limits::saved_state_slots) return;
  pruned_alternative& entry = state.alternatives[state.stack_depth++];
  entry.count_only = true;
  entry.raw_trees = count;
}

// Restores the next saved state; false when none is left. The bottom entry
// (the anchor edge deleted) can never give a tree and is never restored.
bool pop_state(search_state& state) {
  for (;;) {
    if (state.stack_depth <= 1) return false;
    const pruned_alternative& entry = state.alternatives[--state.stack_depth];
    if (entry.count_only) {
      add_raw_trees(state, entry.raw_trees);
      continue;
    }
    state.cursor = entry.cursor;
    state.undeleted = entry.undeleted;
    state.next_label = entry.next_label;
    state.next_v_label = entry.next_v_label;
    state.witness_known = entry.witness_known;
    state.witness = entry.witness;
    std::copy_n(entry.edge_status.begin() + 1, state.cursor - 1, state.edge_status.begin() + 1);
    std::fill(state.edge_status.begin() + state.cursor, state.edge_status.begin() + setup.edges + 1,
              edge_state::free);
    std::copy_n(entry.node_label.begin() + 1, setup.minty_nodes, state.node_label.begin() + 1);
    std::copy_n(entry.v_label.begin() + 1, setup.minty_nodes, state.v_label.begin() + 1);
    return true;
  }
}

int contracted_below_cursor(const search_state& state) {
  int count = 0;
  for (int e = 1; e < state.cursor; ++e)
    if (state.edge_status[e] == edge_state::contracted) ++count;
  return count;
}

// A spanning i-tree is complete: it is counted, and delivered when the
// qualification accepts it.
bool accept_spanning_tree(search_state& state, bool v_tree_known) {
  ++state.raw_tree_count;
  if (!qualify_tree(state, v_tree_known)) return false;
  ++state.trees_delivered;
  return true;
}

// The state of a search about to start; the counters, the pause and the
// cut depth are kept (product asks for its pause before the first call).
void start_search(search_state& state) {
  state.enum_state = search_phase::tree_delivered;
  state.edge_status.fill(edge_state::free);
  state.node_label.fill(0);
  state.v_label.fill(0);
  state.stack_depth = 0;
  state.next_label = 1;
  state.next_v_label = 1;
  state.raw_tree_count = 0;
  state.cursor = 1;
  state.undeleted = setup.edges;
  state.prefix_v_cycle = false;
  state.resuming = false;
  state.witness_known = false;
  state.new_state = true;
  state.common_tree_check = setup.witness_from_start;
  state.deciding = setup.witness_when_it_pays;
  state.decided_from = state.states_searched;
  state.next_decision = limits::witness_after;
  state.trees_delivered = 0;
}

}  // namespace


bool pruned_search_applies() {
  if (setup.minty_nodes <= 2 || setup.edges < 1) return false;
  int last_forced = 1;
  for (int e = 1; e <= setup.edges; ++e)
    if (is_forced(e)) last_forced = e;
  if (is_forced(1)) return false;
  for (int e = 2; e <= last_forced; ++e)
    if (!is_forced(e)) return false;
  setup.first_pruned_edge = last_forced + 1;
  const bool graphs_differ = !graphs_coincide_past_forced_edges();
  setup.witness_from_start = graphs_differ && controls.witness == witness_policy::always;
  setup.witness_when_it_pays = graphs_differ && controls.witness == witness_policy::adaptive;
  return true;
}

void next_common_tree(search_state& state) {
  bool backtracking;
  switch (state.enum_state) {
    case search_phase::not_started:
      start_search(state);
      backtracking = false;
      break;
    case search_phase::tree_delivered:
      backtracking = !state.resuming;
      state.resuming = false;
      break;
    case search_phase::paused:
      state.enum_state = search_phase::tree_delivered;
      backtracking = false;  // at the state where the search paused
      break;
    default:
      state.enum_state = search_phase::exhausted;
      return;
  }

  for (;;) {
    if (backtracking) {
      if (!pop_state(state)) {
        state.enum_state = search_phase::exhausted;
        return;
      }
      backtracking = false;
      state.new_state = true;
    }

    while (state.cursor <= setup.edges && state.edge_status[state.cursor] != edge_state::free) ++state.cursor;
    if (state.cursor > setup.edges) {
      backtracking = true;
      continue;
    }
    const int e = state.cursor;
    if (state.cut_depth != 0 && contracted_below_cursor(state) >= state.cut_depth) {
      if (!put_aside(state)) {
        state.enum_state = search_phase::exhausted;
        return;
      }
      backtracking = true;
      continue;
    }
    if (state.pause_at != 0 && state.states_searched >= state.pause_at) {
      state.pause_at = 0;
      state.enum_state = search_phase::paused;
      return;
    }
    const bool pruning = e >= setup.first_pruned_edge;
    if (state.new_state || !pruning || !state.common_tree_check) ++state.states_searched;
    state.new_state = true;
    if (state.deciding && state.states_searched - state.decided_from >= state.next_decision) {
      // The first tree takes a descent of up to a state per node.
      if (state.states_searched - state.decided_from >
          limits::witness_states_per_tree * state.trees_delivered + setup.minty_nodes) {
        state.common_tree_check = true;
        state.deciding = false;
      } else {
        state.next_decision *= 2;
      }
    }

    // The one state that enters the pruned part of the search: all forced
    // edges are in its forest. Only the deletion of an edge can take away a
    // spanning tree later, so this is the one place to look at the whole.
    if (e == setup.first_pruned_edge) {
      const spanning reach = state.prefix_v_cycle ? spanning::not_v : undeleted_edges_span(state);
      if (reach != spanning::both) {
        if (state.count_raw_trees && reach == spanning::not_v) add_raw_trees(state, raw_trees_of_branch(state));
        backtracking = true;
        continue;
      }
    }

    // With the witness check every state of the pruned part holds a common
    // tree: the witness. A branch that keeps the witness needs no search;
    // the other one is looked at before it is taken.
    const bool checking = pruning && state.common_tree_check;
    if (checking && !state.witness_known) {
      if (!find_tree_of_state(state, e, false, state.witness)) {
        if (state.count_raw_trees) add_raw_trees(state, raw_trees_of_branch(state));
        backtracking = true;
        continue;
      }
      state.witness_known = true;
    }
    if (checking) {
      // The state holds the witness, so no branch without a common tree is
      // ever entered. An edge that every tree of the state leaves out, or
      // every one takes, is decided within the state; only an edge with
      // trees on both sides makes the search branch into new states.
      ++state.witness_decisions;
      edge_set tree;
      const int remaining = state.undeleted - 1;
      state.edge_status[e] = edge_state::deleted;
      if (!edge_in(state.witness, e)) {
        if (!find_tree_of_state(state, e, true, tree)) {
          if (state.count_raw_trees) add_raw_trees(state, raw_trees_of_branch(state, e));
          state.undeleted = remaining;
          state.new_state = false;
          continue;
        }
        push_state(state, e, remaining, true, state.witness);
        state.witness = tree;
      } else if (find_tree_of_state(state, e, false, tree)) {
        push_state(state, e, remaining, true, tree);
      } else {
        if (state.count_raw_trees)
          if (const std::uint64_t count = raw_trees_of_branch(state)) push_count(state, count);
        state.new_state = false;
      }
      // The witness holds e and the contracted edges: no cycle in either graph.
      const contraction grown = contract(state, e);
      v_contract(state, e);
      if (grown == contraction::spanning) {
        if (accept_spanning_tree(state, true)) return;  // enum_state stays tree_delivered
        backtracking = true;
      }
      continue;
    }

    if (!is_forced(e)) {
      // The alternative without e; the branch taken below contracts e, so
      // the count of edges not deleted stays as it is there.
      state.edge_status[e] = edge_state::deleted;
      const int remaining = state.undeleted - 1;
      if (remaining >= setup.minty_nodes - 1) {
        if (!pruning) {
          push_state(state, e, remaining);
        } else {
          const spanning reach = spans_without(state, e);
          if (reach == spanning::both) {
            push_state(state, e, remaining);
          } else if (state.count_raw_trees && reach == spanning::not_v) {
            if (const std::uint64_t count = raw_trees_of_branch(state)) push_count(state, count);
          }
        }
      }
    }

    const contraction grown = contract(state, e);
    if (grown == contraction::cycle) {
      backtracking = true;
      continue;
    }
    if (!v_contract(state, e)) {
      if (pruning) {
        if (state.count_raw_trees)
          add_raw_trees(state, grown == contraction::spanning ? 1 : raw_trees_of_branch(state));
        backtracking = true;
        continue;
      }
      state.prefix_v_cycle = true;
    }
    if (grown == contraction::spanning) {
      // Past the forced edges every contraction was checked in the v-graph.
      if (accept_spanning_tree(state, pruning)) return;  // enum_state stays tree_delivered
      backtracking = true;
    }
  }
}

}  // namespace trees
