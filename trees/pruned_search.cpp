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
// For the worker threads the rest of a paused search is cut into
// subproblems: the search goes on, but every state it reaches with a given
// number of contracted edges is put aside instead of searched. A state is
// always reached with all edges from its cursor on free, so it is whole in
// its cursor, labels and statuses below the cursor; searched from there to
// its exhaustion it yields exactly the trees the search would have found
// below it, and the states are put aside in the order the search reaches
// them, which is the order of their trees.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/common_basis.h"
#include "trees/enumeration.h"
#include "trees/parallel_search.h"
#include "trees/tree_count.h"

namespace trees {

bool count_raw_trees = false;
thread_local constinit long search_node_total = 0;
thread_local constinit long search_decision_total = 0;

namespace {

using namespace formula;

constexpr int edge_free = 1;
constexpr int edge_deleted = 0;

// A saved alternative: the state after its edge was deleted, or, for a
// branch left out, only the raw trees it holds (added to the count when the
// full search would have reached them, so the count stays exact in order).
struct alternative {
  bool count_only;
  std::uint64_t raw_trees;
  int cursor;      // lowest free edge of the state
  int undeleted;   // edges not deleted
  int next_label;  // next free i-group label
  int next_v_label;
  bool witness_known;
  edge_set witness;  // a common tree of the state, when known
  std::array<int, limits::edge_slots> edge_status;  // edges below cursor; the rest are free
  std::array<int, limits::node_slots> node_label;
  std::array<int, limits::node_slots> v_label;
};
thread_local constinit std::array<alternative, limits::saved_state_slots> alternatives{};

thread_local constinit std::array<int, limits::node_slots> v_label{};  // v-graph groups of the contracted edges, 0 untouched
thread_local constinit int next_v_label = 1;
thread_local constinit int cursor = 1;     // lowest edge that may be free
thread_local constinit int undeleted = 0;  // edges not deleted
// A common tree of the current state (all its contracted edges, none of its
// deleted ones), when witness_known: proof that the state's branch holds
// one, and the start from which the next states look for theirs.
thread_local constinit edge_set witness{};
thread_local constinit bool witness_known = false;
// False while the search goes on in the state it was in, after an edge
// that had only one choice; true once it reaches a new one.
thread_local constinit bool new_state = true;
// Set while the main thread searches the anchor and the forced edges, which
// it always does itself before any worker starts; read only after that.
int first_pruned_edge = 0;     // first edge after the anchor and the forced edges
bool prefix_v_cycle = false;   // the anchor and forced edges close a v-graph cycle
// Past the forced edges, keep a witness common tree. That can only prune
// more than the spanning checks when the two graphs differ there (see
// graphs_coincide_past_forced_edges), and it only pays where the spanning
// checks alone waste many states: a witness check costs some three plain
// states. So a search starts with the spanning checks, and the thread that
// started it (the main thread, before any worker exists) looks after
// limits::witness_after states and at each doubling of that count, and
// switches the witness on for good once the states exceed
// limits::witness_states_per_tree per tree delivered, beyond the descent to
// the first tree.
bool graphs_differ = false;
bool common_tree_check = false;
witness_policy policy = witness_policy::adaptive;
thread_local constinit bool deciding = false;     // this thread may switch the witness on
thread_local constinit long decided_from = 0;     // search_node_total when the search started
thread_local constinit long next_decision = 0;    // states of this search at the next look
thread_local constinit long trees_delivered = 0;  // trees this search delivered so far

// Pausing and splitting, on the main thread only (workers keep both 0).
thread_local constinit long pause_at = 0;  // search_node_total at which to pause; 0 = never
thread_local constinit int cut_depth = 0;  // contracted edges of a state put aside; 0 = none
thread_local constinit bool resuming = false;  // enum_state 1 from a loaded subproblem, nothing to backtrack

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
// cuts them one edge deeper.
std::array<std::array<subproblem, limits::subproblem_slots>, 2> subproblem_tables;
int subproblem_table = 0;  // the one load_subproblem reads
int subproblem_count = 0;  // entries of that table
int cut_count = 0;         // entries of the other table
bool cut_overflow = false;

bool is_forced(int e) { return (dmap[e] & edge_class::forced) != 0; }

// Takes edge e into the v-forest; false when it closes a cycle there.
bool v_contract(int e) {
  const int a = v_node1[e];
  const int b = v_node2[e];
  if (a == b) return false;
  const int la = v_label[a];
  const int lb = v_label[b];
  if (la == 0 && lb == 0) {
    v_label[a] = v_label[b] = next_v_label++;
  } else if (la == 0) {
    v_label[a] = lb;
  } else if (lb == 0) {
    v_label[b] = la;
  } else if (la == lb) {
    return false;
  } else {
    for (int n = 1; n <= search_minty_nodes; ++n)
      if (v_label[n] == lb) v_label[n] = la;
  }
  return true;
}

enum class spanning { both, not_v, not_i };

// Whether the undeleted edges still span the i-graph and the v-graph. The
// contracted edges are in the groups of the labels already, so the sets
// start from the groups and only the free edges are joined.
spanning undeleted_edges_span() {
  const int nodes = search_minty_nodes;
  node_sets i_sets(nodes);
  node_sets v_sets(nodes);
  std::array<int, limits::node_slots> i_first{};  // first node of each i-group label
  std::array<int, limits::node_slots> v_first{};
  for (int n = 1; n <= nodes; ++n) {
    if (const int l = node_label[n]) {
      if (i_first[l] == 0) i_first[l] = n;
      else i_sets.join(n, i_first[l]);
    }
    if (const int l = v_label[n]) {
      if (v_first[l] == 0) v_first[l] = n;
      else v_sets.join(n, v_first[l]);
    }
  }
  for (int e = cursor; e <= search_edges; ++e) {
    if (edge_status[e] != edge_free) continue;
    if (i_sets.joined < nodes - 1) i_sets.join(i_node1[e], i_node2[e]);
    if (v_sets.joined < nodes - 1) v_sets.join(v_node1[e], v_node2[e]);
  }
  if (i_sets.joined != nodes - 1) return spanning::not_i;
  if (v_sets.joined != nodes - 1) return spanning::not_v;
  return spanning::both;
}

// Whether edge e's ends are one node, or in one group of the contracted
// edges of a graph (its labels): then e closes a cycle there.
bool ends_in_one_group(const std::array<int, limits::node_slots>& label, const edge_column& node1,
                       const edge_column& node2, int e) {
  const int a = node1[e];
  const int b = node2[e];
  return a == b || (label[a] != 0 && label[a] == label[b]);
}

// Whether a graph keeps the ends of the just deleted edge e joined: through
// the contracted groups and the free edges. Before e was deleted the state
// spanned both graphs, so it still does exactly when both graphs keep e's
// ends joined (e was no bridge).
bool ends_still_joined(const std::array<int, limits::node_slots>& label, const edge_column& node1,
                       const edge_column& node2, int e) {
  if (ends_in_one_group(label, node1, node2, e)) return true;
  const int a = node1[e];
  const int b = node2[e];
  node_sets sets(search_minty_nodes);
  std::array<int, limits::node_slots> first{};
  for (int n = 1; n <= search_minty_nodes; ++n) {
    if (const int l = label[n]) {
      if (first[l] == 0) first[l] = n;
      else sets.join(n, first[l]);
    }
  }
  for (int f = e + 1; f <= search_edges; ++f) {
    if (edge_status[f] != edge_free) continue;
    sets.join(node1[f], node2[f]);
    if (sets.find(a) == sets.find(b)) return true;
  }
  return sets.find(a) == sets.find(b);
}

spanning spans_without(int e) {
  if (!ends_still_joined(node_label, i_node1, i_node2, e)) return spanning::not_i;
  if (!ends_still_joined(v_label, v_node1, v_node2, e)) return spanning::not_v;
  return spanning::both;
}

// Raw i-trees of the branch rooted at the current state, or at the state
// with the free edge `also_contracted` contracted too: the spanning trees of
// the i-graph of the free edges with the contracted groups as nodes.
std::uint64_t raw_trees_of_branch(int also_contracted = 0) {
  std::array<int, limits::node_slots> group_of_label{};
  std::array<int, limits::node_slots> group{};
  int groups = 0;
  for (int n = 1; n <= search_minty_nodes; ++n) {
    const int label = node_label[n];
    if (label == 0) {
      group[n] = groups++;
    } else {
      if (group_of_label[label] == 0) group_of_label[label] = ++groups;
      group[n] = group_of_label[label] - 1;
    }
  }
  if (also_contracted != 0) {
    // Its two groups become one, the higher one renumbered into the lower
    // and the last group into the freed number.
    int a = group[i_node1[also_contracted]];
    int b = group[i_node2[also_contracted]];
    if (a == b) return 0;
    if (a > b) std::swap(a, b);
    --groups;
    for (int n = 1; n <= search_minty_nodes; ++n) {
      if (group[n] == b) group[n] = a;
      else if (group[n] == groups) group[n] = b;
    }
  }
  std::array<int, limits::edge_slots> end1{};
  std::array<int, limits::edge_slots> end2{};
  int count = 0;
  for (int e = cursor; e <= search_edges; ++e) {
    if (edge_status[e] != edge_free || e == also_contracted) continue;
    end1[count] = group[i_node1[e]];
    end2[count] = group[i_node2[e]];
    ++count;
  }
  return count_spanning_trees(groups, end1.data(), end2.data(), count);
}

void add_raw_trees(std::uint64_t count) {
  raw_tree_count = static_cast<long>(static_cast<std::uint64_t>(raw_tree_count) + count);
}

// Saves the state just after edge e was deleted, with `remaining` edges not
// deleted, and a common tree of it when known.
void push_state(int e, int remaining, bool known = false, const edge_set& tree = {}) {
  if (stack_depth >= limits::saved_state_slots) return;  // the depth is bounded by a forest's edges
  alternative& entry = alternatives[stack_depth++];
  entry.count_only = false;
  entry.cursor = e + 1;
  entry.undeleted = remaining;
  entry.next_label = next_label;
  entry.next_v_label = next_v_label;
  entry.witness_known = known;
  entry.witness = tree;
  std::copy_n(edge_status.begin() + 1, e, entry.edge_status.begin() + 1);
  std::copy_n(node_label.begin() + 1, search_minty_nodes, entry.node_label.begin() + 1);
  std::copy_n(v_label.begin() + 1, search_minty_nodes, entry.v_label.begin() + 1);
}

void push_count(std::uint64_t count) {
  if (stack_depth >= limits::saved_state_slots) return;
  alternative& entry = alternatives[stack_depth++];
  entry.count_only = true;
  entry.raw_trees = count;
}

// Restores the next saved state; false when none is left. The bottom entry
// (the anchor edge deleted) can never give a tree and is never restored.
bool pop_state() {
  for (;;) {
    if (stack_depth <= 1) return false;
    const alternative& entry = alternatives[--stack_depth];
    if (entry.count_only) {
      add_raw_trees(entry.raw_trees);
      continue;
    }
    cursor = entry.cursor;
    undeleted = entry.undeleted;
    next_label = entry.next_label;
    next_v_label = entry.next_v_label;
    witness_known = entry.witness_known;
    witness = entry.witness;
    std::copy_n(entry.edge_status.begin() + 1, cursor - 1, edge_status.begin() + 1);
    std::fill(edge_status.begin() + cursor, edge_status.begin() + search_edges + 1, edge_free);
    std::copy_n(entry.node_label.begin() + 1, search_minty_nodes, node_label.begin() + 1);
    std::copy_n(entry.v_label.begin() + 1, search_minty_nodes, v_label.begin() + 1);
    return true;
  }
}

int contracted_below_cursor() {
  int count = 0;
  for (int e = 1; e < cursor; ++e)
    if (edge_status[e] == -1) ++count;
  return count;
}

// The contracted and the free edges of the current state.
void state_sets(edge_set& contracted, edge_set& free_edges) {
  contracted = {};
  free_edges = {};
  for (int e = 1; e <= search_edges; ++e) {
    if (edge_status[e] == -1) edge_add(contracted, e);
    else if (edge_status[e] == edge_free) edge_add(free_edges, e);
  }
}

edge_set both(const edge_set& a, const edge_set& b) { return edge_and(a, b); }

// A common tree of the current state with edge e contracted too (when
// `with_e`) or as it stands, starting from the witness; false when none.
bool find_tree_of_state(int e, bool with_e, edge_set& tree) {
  edge_set contracted;
  edge_set free_edges;
  state_sets(contracted, free_edges);
  if (with_e) {
    // e closing a cycle with the contracted edges leaves nothing to look for.
    if (ends_in_one_group(node_label, i_node1, i_node2, e) || ends_in_one_group(v_label, v_node1, v_node2, e))
      return false;
    edge_add(contracted, e);
    edge_remove(free_edges, e);
  }
  const two_graphs graphs{search_minty_nodes, i_node1.data(), i_node2.data(), v_node1.data(), v_node2.data()};
  if (witness_known) {
    if (with_e) {
      if (exchange_in(graphs, witness, both(witness, free_edges), e, tree)) return true;
    } else {
      const edge_set outside = edge_and_not(free_edges, witness);
      if (exchange_out(graphs, witness, outside, e, tree)) return true;
      // Mostly an edge no single exchange replaces is a bridge of a graph.
      if (spans_without(e) != spanning::both) return false;
    }
  }
  const edge_set preferred = witness_known ? both(witness, free_edges) : edge_set{};
  return find_common_tree(graphs, contracted, free_edges, preferred, tree);
}

// A spanning i-tree is complete: it is counted, and delivered when the
// qualification accepts it.
bool accept_spanning_tree(bool v_tree_known) {
  ++raw_tree_count;
  if (!qualify_tree(v_tree_known)) return false;
  ++trees_delivered;
  return true;
}

// Keeps the current state as the next subproblem of the cut being made;
// false when the table is full.
bool put_aside() {
  if (cut_count >= limits::subproblem_slots) {
    cut_overflow = true;
    return false;
  }
  subproblem& entry = subproblem_tables[1 - subproblem_table][cut_count++];
  entry.cursor = cursor;
  entry.undeleted = undeleted;
  entry.next_label = next_label;
  entry.next_v_label = next_v_label;
  entry.witness_known = witness_known;
  entry.new_state = new_state;
  entry.witness = witness;
  for (int e = 1; e < cursor; ++e) entry.edge_status[e] = static_cast<limits::small_number>(edge_status[e]);
  for (int n = 1; n <= search_minty_nodes; ++n) {
    entry.node_label[n] = static_cast<limits::small_number>(node_label[n]);
    entry.v_label[n] = static_cast<limits::small_number>(v_label[n]);
  }
  return true;
}

// Runs the search from where it stands to its end with every state of
// `depth` contracted edges put aside; false when the table overflowed.
bool cut_search(int depth) {
  cut_depth = depth;
  next_common_tree();
  cut_depth = 0;
  return !cut_overflow;
}

// The cut becomes the subproblems.
void take_cut() {
  subproblem_table = 1 - subproblem_table;
  subproblem_count = cut_count;
}

}  // namespace

void set_witness_policy(witness_policy chosen) { policy = chosen; }

void pause_search_after(long states) { pause_at = states > 0 ? search_node_total + states : 0; }

int split_paused_search(int wanted) {
  // The states put aside must lie past the forced edges (the workers never
  // see the anchor and forced edges decided) and short of a spanning tree,
  // so that no tree is found while cutting: every tree's path passes a
  // state of each count of contracted edges up to minty_nodes - 2.
  int depth = first_pruned_edge;  // one more than the anchor and the forced edges
  const int deepest = search_minty_nodes - 2;
  if (depth > deepest) return -1;
  cut_count = 0;
  cut_overflow = false;
  // Every saved alternative, and the paused state unless it is still among
  // the forced edges (which branch nowhere), has at least all the anchor and
  // forced edges contracted, so the first cut takes each of them at most one
  // contracted edge further: at most one state per edge each, which the
  // table always holds (so the first cut never overflows).
  static_assert(limits::subproblem_slots >= (limits::saved_state_slots + 1) * limits::edge_slots);
  if (!cut_search(depth)) return -1;
  take_cut();
  // Each level deeper cuts the subproblems of the last one again, in their
  // order, as long as the table holds the result; a deeper cut costs states
  // searched here, on one thread, but balances the workers better.
  while (subproblem_count < wanted && depth < deepest) {
    const long states_before = search_node_total;
    const long decisions_before = search_decision_total;
    cut_count = 0;
    cut_overflow = false;
    bool fits = true;
    for (int k = 0; k < subproblem_count && fits; ++k) {
      load_subproblem(k);
      fits = cut_search(depth + 1);
    }
    if (!fits) {
      search_node_total = states_before;
      search_decision_total = decisions_before;
      break;
    }
    take_cut();
    ++depth;
  }
  enum_state = 2;
  return subproblem_count;
}

void load_subproblem(int k) {
  const subproblem& entry = subproblem_tables[subproblem_table][k];
  edge_status.fill(edge_free);
  node_label.fill(0);
  v_label.fill(0);
  for (int e = 1; e < entry.cursor; ++e) edge_status[e] = entry.edge_status[e];
  for (int n = 1; n <= search_minty_nodes; ++n) {
    node_label[n] = entry.node_label[n];
    v_label[n] = entry.v_label[n];
  }
  cursor = entry.cursor;
  undeleted = entry.undeleted;
  next_label = entry.next_label;
  next_v_label = entry.next_v_label;
  witness_known = entry.witness_known;
  new_state = entry.new_state;
  witness = entry.witness;
  // Entry 0 stands for the bottom of the stack, which is never restored.
  stack_depth = 1;
  pause_at = 0;
  cut_depth = 0;
  resuming = true;
  deciding = false;
  enum_state = 1;
}

namespace {

// Whether the i-graph and the v-graph are the same graph once the anchor and
// the forced edges, which every tree holds, are contracted in both: the
// same groups of nodes, and every later edge joining the same two groups.
// Then every spanning tree of the one is one of the other, and a branch
// whose edges still span both graphs always holds a common tree.
bool graphs_coincide_past_forced_edges() {
  node_sets i_sets(search_minty_nodes);
  node_sets v_sets(search_minty_nodes);
  for (int e = 1; e < first_pruned_edge; ++e) {
    i_sets.join(i_node1[e], i_node2[e]);
    v_sets.join(v_node1[e], v_node2[e]);
  }
  // The same partition: each i-group maps to one v-group and back.
  std::array<int, limits::node_slots> v_of_i{};
  std::array<int, limits::node_slots> i_of_v{};
  for (int n = 1; n <= search_minty_nodes; ++n) {
    const int gi = i_sets.find(n);
    const int gv = v_sets.find(n);
    if (v_of_i[gi] == 0) v_of_i[gi] = gv;
    if (i_of_v[gv] == 0) i_of_v[gv] = gi;
    if (v_of_i[gi] != gv || i_of_v[gv] != gi) return false;
  }
  for (int e = first_pruned_edge; e <= search_edges; ++e) {
    const int a = v_of_i[i_sets.find(i_node1[e])];
    const int b = v_of_i[i_sets.find(i_node2[e])];
    const int c = v_sets.find(v_node1[e]);
    const int d = v_sets.find(v_node2[e]);
    if (!((a == c && b == d) || (a == d && b == c))) return false;
  }
  return true;
}

}  // namespace

bool pruned_search_applies() {
  if (search_minty_nodes <= 2 || search_edges < 1) return false;
  int last_forced = 1;
  for (int e = 1; e <= search_edges; ++e)
    if (is_forced(e)) last_forced = e;
  if (is_forced(1)) return false;
  for (int e = 2; e <= last_forced; ++e)
    if (!is_forced(e)) return false;
  first_pruned_edge = last_forced + 1;
  graphs_differ = !graphs_coincide_past_forced_edges();
  common_tree_check = graphs_differ && policy == witness_policy::always;
  return true;
}

void next_common_tree() {
  bool backtracking;
  if (enum_state == 0) {
    enum_state = 1;
    std::fill(edge_status.begin(), edge_status.end(), edge_free);
    node_label.fill(0);
    v_label.fill(0);
    stack_depth = 0;
    next_label = 1;
    next_v_label = 1;
    raw_tree_count = 0;
    cursor = 1;
    undeleted = search_edges;
    prefix_v_cycle = false;
    resuming = false;
    witness_known = false;
    new_state = true;
    deciding = graphs_differ && policy == witness_policy::adaptive && !common_tree_check;
    decided_from = search_node_total;
    next_decision = limits::witness_after;
    trees_delivered = 0;
    backtracking = false;
  } else if (enum_state == 1) {
    backtracking = !resuming;
    resuming = false;
  } else if (enum_state == 3) {
    enum_state = 1;
    backtracking = false;  // at the state where the search paused
  } else {
    enum_state = 2;
    return;
  }

  for (;;) {
    if (backtracking) {
      if (!pop_state()) {
        enum_state = 2;
        return;
      }
      backtracking = false;
      new_state = true;
    }

    while (cursor <= search_edges && edge_status[cursor] != edge_free) ++cursor;
    if (cursor > search_edges) {
      backtracking = true;
      continue;
    }
    const int e = cursor;
    if (cut_depth != 0 && contracted_below_cursor() >= cut_depth) {
      if (!put_aside()) {
        enum_state = 2;
        return;
      }
      backtracking = true;
      continue;
    }
    if (pause_at != 0 && search_node_total >= pause_at) {
      pause_at = 0;
      enum_state = 3;
      return;
    }
    const bool pruning = e >= first_pruned_edge;
    if (new_state || !pruning || !common_tree_check) ++search_node_total;
    new_state = true;
    if (deciding && search_node_total - decided_from >= next_decision) {
      // The first tree takes a descent of up to a state per node.
      if (search_node_total - decided_from > limits::witness_states_per_tree * trees_delivered + search_minty_nodes) {
        common_tree_check = true;
        deciding = false;
      } else {
        next_decision *= 2;
      }
    }

    // The one state that enters the pruned part of the search: all forced
    // edges are in its forest. Only the deletion of an edge can take away a
    // spanning tree later, so this is the one place to look at the whole.
    if (e == first_pruned_edge) {
      const spanning reach = prefix_v_cycle ? spanning::not_v : undeleted_edges_span();
      if (reach != spanning::both) {
        if (count_raw_trees && reach == spanning::not_v) add_raw_trees(raw_trees_of_branch());
        backtracking = true;
        continue;
      }
    }

    // With the witness check every state of the pruned part holds a common
    // tree: the witness. A branch that keeps the witness needs no search;
    // the other one is looked at before it is taken.
    const bool checking = pruning && common_tree_check;
    if (checking && !witness_known) {
      if (!find_tree_of_state(e, false, witness)) {
        if (count_raw_trees) add_raw_trees(raw_trees_of_branch());
        backtracking = true;
        continue;
      }
      witness_known = true;
    }
    if (checking) {
      // The state holds the witness, so no branch without a common tree is
      // ever entered. An edge that every tree of the state leaves out, or
      // every one takes, is decided within the state; only an edge with
      // trees on both sides makes the search branch into new states.
      ++search_decision_total;
      edge_set tree;
      const int remaining = undeleted - 1;
      edge_status[e] = edge_deleted;
      if (!edge_in(witness, e)) {
        if (!find_tree_of_state(e, true, tree)) {
          if (count_raw_trees) add_raw_trees(raw_trees_of_branch(e));
          undeleted = remaining;
          new_state = false;
          continue;
        }
        push_state(e, remaining, true, witness);
        witness = tree;
      } else if (find_tree_of_state(e, false, tree)) {
        push_state(e, remaining, true, tree);
      } else {
        if (count_raw_trees)
          if (const std::uint64_t count = raw_trees_of_branch()) push_count(count);
        new_state = false;
      }
      // The witness holds e and the contracted edges: no cycle in either graph.
      const contraction grown = contract(e);
      v_contract(e);
      if (grown == contraction::spanning) {
        if (accept_spanning_tree(true)) return;  // enum_state stays 1
        backtracking = true;
      }
      continue;
    }

    if (!is_forced(e)) {
      // The alternative without e; the branch taken below contracts e, so
      // the count of edges not deleted stays as it is there.
      edge_status[e] = edge_deleted;
      const int remaining = undeleted - 1;
      if (remaining >= search_minty_nodes - 1) {
        if (!pruning) {
          push_state(e, remaining);
        } else {
          const spanning reach = spans_without(e);
          if (reach == spanning::both) {
            push_state(e, remaining);
          } else if (count_raw_trees && reach == spanning::not_v) {
            if (const std::uint64_t count = raw_trees_of_branch()) push_count(count);
          }
        }
      }
    }

    const contraction grown = contract(e);
    if (grown == contraction::cycle) {
      backtracking = true;
      continue;
    }
    if (!v_contract(e)) {
      if (pruning) {
        if (count_raw_trees) add_raw_trees(grown == contraction::spanning ? 1 : raw_trees_of_branch());
        backtracking = true;
        continue;
      }
      prefix_v_cycle = true;
    }
    if (grown == contraction::spanning) {
      // Past the forced edges every contraction was checked in the v-graph.
      if (accept_spanning_tree(pruning)) return;  // enum_state stays 1
      backtracking = true;
    }
  }
}

}  // namespace trees
