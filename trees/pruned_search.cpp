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

#include "evaluation/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/enumeration.h"
#include "trees/parallel_search.h"
#include "trees/tree_count.h"

namespace trees {

bool count_raw_trees = false;
thread_local constinit long search_node_total = 0;

namespace {

using namespace evaluation;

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
  std::array<int, limits::edge_slots> edge_status;  // edges below cursor; the rest are free
  std::array<int, limits::node_slots> node_label;
  std::array<int, limits::node_slots> v_label;
};
thread_local constinit std::array<alternative, limits::saved_state_slots> alternatives{};

thread_local constinit std::array<int, limits::node_slots> v_label{};  // v-graph groups of the contracted edges, 0 untouched
thread_local constinit int next_v_label = 1;
thread_local constinit int cursor = 1;     // lowest edge that may be free
thread_local constinit int undeleted = 0;  // edges not deleted
// Set while the main thread searches the anchor and the forced edges, which
// it always does itself before any worker starts; read only after that.
int first_pruned_edge = 0;     // first edge after the anchor and the forced edges
bool prefix_v_cycle = false;   // the anchor and forced edges close a v-graph cycle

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
  std::array<std::int8_t, limits::edge_slots> edge_status;  // edges below cursor
  std::array<std::int8_t, limits::node_slots> node_label;
  std::array<std::int8_t, limits::node_slots> v_label;
};
static_assert(limits::node_slots <= 127);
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

// Union-find over the nodes of one graph.
struct node_sets {
  std::array<int, limits::node_slots> parent;
  int joined = 0;
  explicit node_sets(int nodes) {
    for (int n = 0; n <= nodes; ++n) parent[n] = n;
  }
  int find(int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a != b) {
      parent[a] = b;
      ++joined;
    }
  }
};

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

// Whether a graph keeps the ends of the just deleted edge e joined: through
// the contracted groups and the free edges. Before e was deleted the state
// spanned both graphs, so it still does exactly when both graphs keep e's
// ends joined (e was no bridge).
bool ends_still_joined(const std::array<int, limits::node_slots>& label, const edge_column& node1,
                       const edge_column& node2, int e) {
  const int a = node1[e];
  const int b = node2[e];
  if (a == b || (label[a] != 0 && label[a] == label[b])) return true;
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

// Raw i-trees of the branch rooted at the current state: the spanning trees
// of the i-graph of the free edges with the contracted groups as nodes.
std::uint64_t raw_trees_of_branch() {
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
  std::array<int, limits::edge_slots> end1{};
  std::array<int, limits::edge_slots> end2{};
  int count = 0;
  for (int e = cursor; e <= search_edges; ++e) {
    if (edge_status[e] != edge_free) continue;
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
// deleted.
void push_state(int e, int remaining) {
  if (stack_depth >= limits::saved_state_slots) return;  // the depth is bounded by a forest's edges
  alternative& entry = alternatives[stack_depth++];
  entry.count_only = false;
  entry.cursor = e + 1;
  entry.undeleted = remaining;
  entry.next_label = next_label;
  entry.next_v_label = next_v_label;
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
  for (int e = 1; e < cursor; ++e) entry.edge_status[e] = static_cast<std::int8_t>(edge_status[e]);
  for (int n = 1; n <= search_minty_nodes; ++n) {
    entry.node_label[n] = static_cast<std::int8_t>(node_label[n]);
    entry.v_label[n] = static_cast<std::int8_t>(v_label[n]);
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
    cut_count = 0;
    cut_overflow = false;
    bool fits = true;
    for (int k = 0; k < subproblem_count && fits; ++k) {
      load_subproblem(k);
      fits = cut_search(depth + 1);
    }
    if (!fits) {
      search_node_total = states_before;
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
  // Entry 0 stands for the bottom of the stack, which is never restored.
  stack_depth = 1;
  pause_at = 0;
  cut_depth = 0;
  resuming = true;
  enum_state = 1;
}

bool pruned_search_applies() {
  if (search_minty_nodes <= 2 || search_edges < 1) return false;
  int last_forced = 1;
  for (int e = 1; e <= search_edges; ++e)
    if (is_forced(e)) last_forced = e;
  if (is_forced(1)) return false;
  for (int e = 2; e <= last_forced; ++e)
    if (!is_forced(e)) return false;
  first_pruned_edge = last_forced + 1;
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
    ++search_node_total;
    const bool pruning = e >= first_pruned_edge;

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
      ++raw_tree_count;
      // Past the forced edges every contraction was checked in the v-graph.
      if (qualify_tree(pruning)) return;  // enum_state stays 1
      backtracking = true;
    }
  }
}

}  // namespace trees
