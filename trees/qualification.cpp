// Which raw i-trees count (the common trees of the two graphs) and the sign
// each one brings: the product of the determinants of its two reduced
// incidence matrices, read off the two tree permutations.
#include <cstdlib>
#include <utility>

#include "ground/console.h"
#include "ground/trace.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/enumeration.h"

namespace trees {

namespace {

using namespace formula;

using node_table = std::array<int, limits::node_slots>;

bool node_in_table(int n) { return n >= 0 && n < limits::node_slots; }

const char* tree_kind_text(int form) { return form == 2 ? "2" : form == 0 ? "1" : "3"; }

void verdict(const char* text) {
  if (ground::traced(ground::trace_bit::raw_trees)) console::write(text);
}

// The tree edges are a spanning tree of the v-graph when a walk over them
// from the first one's v_node1 reaches every network node.
bool spans_v_graph(const search_state& state) {
  const int k = state.tree_edge_count;
  const node_table& tree_edges = state.tree_edges;
  std::array<bool, limits::node_slots> visited{};
  std::array<bool, limits::node_slots> reached{};
  std::array<int, limits::node_slots> stack{};
  int depth = 0;
  const int start = k > 0 ? v_node1[tree_edges[1]] : 1;
  stack[depth++] = start;
  reached[start] = true;
  while (depth > 0) {
    const int v = stack[depth - 1];
    int found = 0;
    int other = 0;
    for (int t = 1; t <= k && found == 0; ++t) {
      if (visited[t]) continue;
      const int e = tree_edges[t];
      if (v_node1[e] == v) {
        found = t;
        other = v_node2[e];
      } else if (v_node2[e] == v) {
        found = t;
        other = v_node1[e];
      }
    }
    if (found != 0 && depth < limits::node_slots) {
      visited[found] = true;
      stack[depth++] = other;
      reached[other] = true;
    } else {
      --depth;
    }
  }
  for (int n = 1; n <= setup.real_node_count; ++n)
    if (!reached[n]) return false;
  return true;
}

void print_permutation(const char* title, const node_table& permutation) {
  console::write(title);
  for (int w = 2; w <= setup.real_node_count; ++w) {
    const int entry = permutation[w];
    console::print("%3d(%s) ", entry, netlist::name_of(d0[std::abs(entry)]));
  }
  console::write("\n");
}

}  // namespace

bool qualify_tree(search_state& state, bool v_tree_known) {
  int& tree_edge_count = state.tree_edge_count;
  tree_edge_count = 0;
  int flags = 0;
  int opamps = 0;
  for (int e = 2; e <= setup.edges; ++e) {
    if (state.edge_status[e] != edge_state::contracted) continue;
    // A spanning tree has real_node_count - 1 such edges; the bound only
    // protects the table.
    if (tree_edge_count + 1 < limits::node_slots) state.tree_edges[++tree_edge_count] = e;
    flags |= dmap[e];
    if (dmap[e] & edge_class::opamp) ++opamps;
  }
  if (opamps < netlist::opampcnt) {
    verdict(" rejected: opamp sorting\n");
    return false;
  }
  if ((flags & (edge_class::port1 | edge_class::port2)) != setup.form) {
    if (ground::traced(ground::trace_bit::raw_trees))
      console::print("rejected: not a  %s-tree\n", tree_kind_text(setup.form));
    return false;
  }
  if (!v_tree_known && !spans_v_graph(state)) {
    verdict(" rejected: no corresponding v-tree\n");
    return false;
  }
  verdict(" accepted\n");
  return true;
}

void tree_permutation(int k, const int* node1, const int* node2, const int* edges, int* permutation) {
  std::array<bool, limits::node_slots> visited{};
  std::array<int, limits::node_slots> stack{};
  for (int n = 0; n < limits::node_slots; ++n) permutation[n] = 0;
  if (k >= limits::node_slots) k = limits::node_slots - 1;
  int depth = 0;
  stack[depth++] = 1;
  while (depth > 0) {
    const int v = stack[depth - 1];
    int found = 0;
    int w = 0;
    int entry = 0;
    for (int t = 1; t <= k && found == 0; ++t) {
      if (visited[t]) continue;
      const int e = edges[t];
      if (node1[e] == v) {
        found = t;
        w = node2[e];
        entry = e;
      } else if (node2[e] == v) {
        found = t;
        w = node1[e];
        entry = -e;
      }
    }
    if (found != 0 && depth < limits::node_slots && node_in_table(w)) {
      permutation[w] = entry;
      visited[found] = true;
      stack[depth++] = w;
    } else {
      --depth;
    }
  }
}

int tree_sign(const search_state& state) {
  const int n = setup.real_node_count;
  const node_table& tree_edges = state.tree_edges;
  node_table i_tree_permutation;
  node_table v_tree_permutation;
  tree_permutation(state.tree_edge_count, i_node1.data(), i_node2.data(), tree_edges.data(), i_tree_permutation.data());
  tree_permutation(state.tree_edge_count, v_node1.data(), v_node2.data(), tree_edges.data(), v_tree_permutation.data());

  const bool traced = ground::traced(ground::trace_bit::permutations);
  if (traced) {
    console::write(" common tree edges:");
    for (int t = 1; t <= state.tree_edge_count; ++t)
      console::print("%3d(%s) ", tree_edges[t], netlist::name_of(d0[tree_edges[t]]));
    console::write("\n");
    print_permutation("v-tree permutation: ", v_tree_permutation);
    print_permutation("i-tree permutation: ", i_tree_permutation);
  }

  // The diagonal of each reduced incidence matrix, ordered by the tree
  // permutation, is triangular: its signs are the signs of the entries.
  int sign = 1;
  for (int w = 2; w <= n; ++w) {
    if (v_tree_permutation[w] < 0) {
      sign = -sign;
      v_tree_permutation[w] = -v_tree_permutation[w];
    }
    if (i_tree_permutation[w] < 0) {
      sign = -sign;
      i_tree_permutation[w] = -i_tree_permutation[w];
    }
  }
  // Then the parity of the column order that turns one assignment of edges
  // to nodes into the other, counted in transpositions.
  for (int w = 2; w <= n; ++w) {
    if (v_tree_permutation[w] == i_tree_permutation[w]) continue;
    sign = -sign;
    for (int x = w + 1; x <= n; ++x) {
      if (v_tree_permutation[x] == i_tree_permutation[w]) {
        std::swap(v_tree_permutation[x], v_tree_permutation[w]);
        break;
      }
    }
  }
  if (traced) console::print("resulting sign= %2d\n", sign);
  return sign;
}

namespace {

// Parent edge of every node of the tree in the graph of columns (node1,
// node2), rooted at node 1: +e when e runs from the parent (node1) to the
// node, -e otherwise. Nodes the tree does not reach keep 0.
void parent_edges(const search_state& state, const int* node1, const int* node2, node_table& parent) {
  const int tree_edge_count = state.tree_edge_count;
  const node_table& tree_edges = state.tree_edges;
  const int nodes = setup.real_node_count + 1;  // the tree's nodes lie in 1..nodes
  std::array<int, limits::node_slots> head;  // first adjacency slot + 1 per node
  std::array<int, 2 * limits::node_slots> next;
  std::array<int, 2 * limits::node_slots> edge;
  std::array<bool, limits::node_slots> reached;
  std::array<int, limits::node_slots> stack;
  for (int n = 0; n <= nodes && n < limits::node_slots; ++n) {
    head[n] = 0;
    reached[n] = false;
    parent[n] = 0;
  }
  int slots = 0;
  for (int t = 1; t <= tree_edge_count; ++t) {
    const int e = tree_edges[t];
    for (const int n : {node1[e], node2[e]}) {
      if (n < 0 || n > nodes || n >= limits::node_slots || slots >= 2 * limits::node_slots) continue;
      edge[slots] = e;
      next[slots] = head[n];
      head[n] = ++slots;
    }
  }
  int depth = 0;
  stack[depth++] = 1;
  reached[1] = true;
  while (depth > 0) {
    const int v = stack[--depth];
    for (int s = head[v]; s != 0; s = next[s - 1]) {
      const int e = edge[s - 1];
      const int w = node1[e] == v ? node2[e] : node1[e];
      if (w < 0 || w > nodes || w >= limits::node_slots || reached[w]) continue;
      reached[w] = true;
      parent[w] = node1[e] == v ? e : -e;
      if (depth < limits::node_slots) stack[depth++] = w;
    }
  }
}

}  // namespace

int tree_sign_by_cycles(const search_state& state) {
  // A tree whose every edge joins the same two nodes in both graphs has
  // equal incidence matrices in both, and the product of their
  // determinants is a square: +1.
  bool same_graphs = true;
  for (int t = 1; t <= state.tree_edge_count && same_graphs; ++t) {
    const int e = state.tree_edges[t];
    same_graphs = i_node1[e] == v_node1[e] && i_node2[e] == v_node2[e];
  }
  if (same_graphs) return 1;
  const int n = setup.real_node_count;
  node_table i_tree_permutation;
  node_table v_tree_permutation;
  parent_edges(state, i_node1.data(), i_node2.data(), i_tree_permutation);
  parent_edges(state, v_node1.data(), v_node2.data(), v_tree_permutation);
  int sign = 1;
  std::array<int, limits::edge_slots> i_node_of_edge{};
  for (int w = 2; w <= n; ++w) {
    if (v_tree_permutation[w] < 0) {
      sign = -sign;
      v_tree_permutation[w] = -v_tree_permutation[w];
    }
    if (i_tree_permutation[w] < 0) {
      sign = -sign;
      i_tree_permutation[w] = -i_tree_permutation[w];
    }
    i_node_of_edge[i_tree_permutation[w]] = w;
  }
  // The permutation taking node w to the i-tree node of w's v-tree edge: an
  // even number of transpositions per cycle of odd length.
  std::array<bool, limits::node_slots> seen{};
  for (int w = 2; w <= n; ++w) {
    if (seen[w]) continue;
    int length = 0;
    for (int x = w; x >= 2 && x <= n && !seen[x]; x = i_node_of_edge[v_tree_permutation[x]]) {
      seen[x] = true;
      ++length;
    }
    if (length % 2 == 0) sign = -sign;
  }
  return sign;
}

}  // namespace trees
