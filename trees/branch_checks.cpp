#include "trees/branch_checks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ground/limits.h"
#include "formula/edge_list.h"
#include "trees/tree_count.h"

namespace trees {

namespace {

using namespace formula;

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
bool ends_still_joined(const search_state& state, const std::array<int, limits::node_slots>& label,
                       const edge_column& node1, const edge_column& node2, int e) {
  if (ends_in_one_group(label, node1, node2, e)) return true;
  const int a = node1[e];
  const int b = node2[e];
  node_sets sets(setup.minty_nodes);
  std::array<int, limits::node_slots> first{};
  for (int n = 1; n <= setup.minty_nodes; ++n) {
    if (const int l = label[n]) {
      if (first[l] == 0) first[l] = n;
      else sets.join(n, first[l]);
    }
  }
  for (int f = e + 1; f <= setup.edges; ++f) {
    if (state.edge_status[f] != edge_state::free) continue;
    sets.join(node1[f], node2[f]);
    if (sets.find(a) == sets.find(b)) return true;
  }
  return sets.find(a) == sets.find(b);
}

// The contracted and the free edges of the state.
void state_sets(const search_state& state, edge_set& contracted, edge_set& free_edges) {
  contracted = {};
  free_edges = {};
  for (int e = 1; e <= setup.edges; ++e) {
    if (state.edge_status[e] == edge_state::contracted) edge_add(contracted, e);
    else if (state.edge_status[e] == edge_state::free) edge_add(free_edges, e);
  }
}

edge_set both(const edge_set& a, const edge_set& b) { return edge_and(a, b); }

}  // namespace

// The contracted edges are in the groups of the labels already, so the sets
// start from the groups and only the free edges are joined.
spanning undeleted_edges_span(const search_state& state) {
  const int nodes = setup.minty_nodes;
  node_sets i_sets(nodes);
  node_sets v_sets(nodes);
  std::array<int, limits::node_slots> i_first{};  // first node of each i-group label
  std::array<int, limits::node_slots> v_first{};
  for (int n = 1; n <= nodes; ++n) {
    if (const int l = state.node_label[n]) {
      if (i_first[l] == 0) i_first[l] = n;
      else i_sets.join(n, i_first[l]);
    }
    if (const int l = state.v_label[n]) {
      if (v_first[l] == 0) v_first[l] = n;
      else v_sets.join(n, v_first[l]);
    }
  }
  for (int e = state.cursor; e <= setup.edges; ++e) {
    if (state.edge_status[e] != edge_state::free) continue;
    if (i_sets.joined < nodes - 1) i_sets.join(i_node1[e], i_node2[e]);
    if (v_sets.joined < nodes - 1) v_sets.join(v_node1[e], v_node2[e]);
  }
  if (i_sets.joined != nodes - 1) return spanning::not_i;
  if (v_sets.joined != nodes - 1) return spanning::not_v;
  return spanning::both;
}

spanning spans_without(const search_state& state, int e) {
  if (!ends_still_joined(state, state.node_label, i_node1, i_node2, e)) return spanning::not_i;
  if (!ends_still_joined(state, state.v_label, v_node1, v_node2, e)) return spanning::not_v;
  return spanning::both;
}

std::uint64_t raw_trees_of_branch(const search_state& state, int also_contracted) {
  std::array<int, limits::node_slots> group_of_label{};
  std::array<int, limits::node_slots> group{};
  int groups = 0;
  for (int n = 1; n <= setup.minty_nodes; ++n) {
    const int label = state.node_label[n];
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
    for (int n = 1; n <= setup.minty_nodes; ++n) {
      if (group[n] == b) group[n] = a;
      else if (group[n] == groups) group[n] = b;
    }
  }
  std::array<int, limits::edge_slots> end1{};
  std::array<int, limits::edge_slots> end2{};
  int count = 0;
  for (int e = state.cursor; e <= setup.edges; ++e) {
    if (state.edge_status[e] != edge_state::free || e == also_contracted) continue;
    end1[count] = group[i_node1[e]];
    end2[count] = group[i_node2[e]];
    ++count;
  }
  return count_spanning_trees(groups, end1.data(), end2.data(), count);
}

bool find_tree_of_state(const search_state& state, int e, bool with_e, edge_set& tree) {
  edge_set contracted;
  edge_set free_edges;
  state_sets(state, contracted, free_edges);
  if (with_e) {
    // e closing a cycle with the contracted edges leaves nothing to look for.
    if (ends_in_one_group(state.node_label, i_node1, i_node2, e) ||
        ends_in_one_group(state.v_label, v_node1, v_node2, e))
      return false;
    edge_add(contracted, e);
    edge_remove(free_edges, e);
  }
  const two_graphs graphs{setup.minty_nodes, i_node1.data(), i_node2.data(), v_node1.data(), v_node2.data()};
  if (state.witness_known) {
    if (with_e) {
      if (exchange_in(graphs, state.witness, both(state.witness, free_edges), e, tree)) return true;
    } else {
      const edge_set outside = edge_and_not(free_edges, state.witness);
      if (exchange_out(graphs, state.witness, outside, e, tree)) return true;
      // Mostly an edge no single exchange replaces is a bridge of a graph.
      if (spans_without(state, e) != spanning::both) return false;
    }
  }
  const edge_set preferred = state.witness_known ? both(state.witness, free_edges) : edge_set{};
  return find_common_tree(graphs, contracted, free_edges, preferred, tree);
}

// The same partition: each i-group maps to one v-group and back; then every
// later edge must join the same two groups in both graphs.
bool graphs_coincide_past_forced_edges() {
  node_sets i_sets(setup.minty_nodes);
  node_sets v_sets(setup.minty_nodes);
  for (int e = 1; e < setup.first_pruned_edge; ++e) {
    i_sets.join(i_node1[e], i_node2[e]);
    v_sets.join(v_node1[e], v_node2[e]);
  }
  std::array<int, limits::node_slots> v_of_i{};
  std::array<int, limits::node_slots> i_of_v{};
  for (int n = 1; n <= setup.minty_nodes; ++n) {
    const int gi = i_sets.find(n);
    const int gv = v_sets.find(n);
    if (v_of_i[gi] == 0) v_of_i[gi] = gv;
    if (i_of_v[gv] == 0) i_of_v[gv] = gi;
    if (v_of_i[gi] != gv || i_of_v[gv] != gi) return false;
  }
  for (int e = setup.first_pruned_edge; e <= setup.edges; ++e) {
    const int a = v_of_i[i_sets.find(i_node1[e])];
    const int b = v_of_i[i_sets.find(i_node2[e])];
    const int c = v_sets.find(v_node1[e]);
    const int d = v_sets.find(v_node2[e]);
    if (!((a == c && b == d) || (a == d && b == c))) return false;
  }
  return true;
}

}  // namespace trees
