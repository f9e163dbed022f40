#include "trees/common_basis.h"

#include <bit>

namespace trees {

namespace {

constexpr int max_elements = limits::max_edges;

// One graph with the contracted forest shrunk to single nodes 0..count-1.
struct shrunk_graph {
  int count = 0;
  std::array<int, limits::node_slots> id{};  // node -> shrunk node
};

// A forest in the graph shrinks it by one node an edge; count stays -1 when
// the contracted edges close a cycle.
shrunk_graph shrink(int nodes, const int* n1, const int* n2, const edge_set& contracted, int edges) {
  node_sets sets(nodes);
  shrunk_graph g;
  for (int e = 1; e <= edges; ++e)
    if (edge_in(contracted, e) && !sets.join(n1[e], n2[e])) {
      g.count = -1;
      return g;
    }
  std::array<int, limits::node_slots> root_id;
  root_id.fill(-1);
  for (int n = 1; n <= nodes; ++n) {
    const int r = sets.find(n);
    if (root_id[r] < 0) root_id[r] = g.count++;
    g.id[n] = root_id[r];
  }
  return g;
}

// The forest of the chosen elements in one shrunk graph: for every element
// outside it, whether it joins two of the forest's trees, and otherwise the
// chosen elements on the forest path between its ends.
struct forest_view {
  std::array<bool, max_elements> joins{};
  std::array<edge_set, max_elements> circuit{};
};

void view_forest(int node_count, const std::array<int, max_elements>& a, const std::array<int, max_elements>& b,
                 int elements, const std::array<bool, max_elements>& chosen, forest_view& view) {
  // Adjacency of the forest, at most node_count - 1 chosen elements.
  std::array<int, limits::node_slots> degree{};
  std::array<std::array<int, limits::node_slots>, limits::node_slots> next_elem;
  for (int k = 0; k < elements; ++k) {
    if (!chosen[k]) continue;
    next_elem[a[k]][degree[a[k]]++] = k;
    next_elem[b[k]][degree[b[k]]++] = k;
  }
  std::array<int, limits::node_slots> component;
  component.fill(-1);
  std::array<edge_set, limits::node_slots> path{};  // chosen elements from the node to its tree's root
  std::array<int, limits::node_slots> stack{};
  for (int root = 0; root < node_count; ++root) {
    if (component[root] >= 0) continue;
    component[root] = root;
    path[root] = edge_set{};
    int depth = 0;
    stack[depth++] = root;
    while (depth > 0) {
      const int u = stack[--depth];
      for (int d = 0; d < degree[u]; ++d) {
        const int k = next_elem[u][d];
        const int w = a[k] == u ? b[k] : a[k];
        if (component[w] >= 0) continue;
        component[w] = root;
        path[w] = path[u];
        edge_add(path[w], k);
        stack[depth++] = w;
      }
    }
  }
  for (int k = 0; k < elements; ++k) {
    if (chosen[k]) continue;
    view.joins[k] = component[a[k]] != component[b[k]];
    if (!view.joins[k]) view.circuit[k] = edge_xor(path[a[k]], path[b[k]]);
  }
}

}  // namespace

bool find_common_tree(const two_graphs& graphs, const edge_set& contracted, const edge_set& allowed,
                      const edge_set& preferred, edge_set& tree) {
  int edges = 0;
  for (int w = limits::edge_words - 1; w >= 0; --w)
    if (const std::uint64_t bits = contracted[w] | allowed[w]) {
      edges = 64 * w + 63 - std::countl_zero(bits);
      break;
    }
  const shrunk_graph gi = shrink(graphs.nodes, graphs.i1, graphs.i2, contracted, edges);
  const shrunk_graph gv = shrink(graphs.nodes, graphs.v1, graphs.v2, contracted, edges);
  // No tree holds a cycle; a forest of both graphs shrinks both alike.
  if (gi.count < 0 || gv.count < 0 || gi.count != gv.count) return false;
  const int target = gi.count - 1;

  // The elements: allowed edges that are no loop in either shrunk graph,
  // preferred ones first.
  std::array<int, max_elements> edge_of{};
  std::array<int, max_elements> ia{}, ib{}, va{}, vb{};
  int elements = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int e = 1; e <= edges; ++e) {
      if (!edge_in(allowed, e) || edge_in(preferred, e) != (pass == 0)) continue;
      const int a1 = gi.id[graphs.i1[e]], b1 = gi.id[graphs.i2[e]];
      const int a2 = gv.id[graphs.v1[e]], b2 = gv.id[graphs.v2[e]];
      if (a1 == b1 || a2 == b2) continue;
      edge_of[elements] = e;
      ia[elements] = a1;
      ib[elements] = b1;
      va[elements] = a2;
      vb[elements] = b2;
      ++elements;
    }
  }
  if (elements < target) return false;

  // Greedy start: every element that keeps both forests forests.
  std::array<bool, max_elements> chosen{};
  int size = 0;
  {
    node_sets si(gi.count);
    node_sets sv(gv.count);
    for (int k = 0; k < elements && size < target; ++k) {
      if (si.find(ia[k]) == si.find(ib[k]) || sv.find(va[k]) == sv.find(vb[k])) continue;
      si.join(ia[k], ib[k]);
      sv.join(va[k], vb[k]);
      chosen[k] = true;
      ++size;
    }
  }

  // Augmenting paths: from an element that joins two trees of the i-forest
  // to one that joins two trees of the v-forest, stepping from an outside
  // element x to a chosen y when swapping them keeps the v-forest one
  // (y on x's v-circuit), and from a chosen y to an outside x when swapping
  // them keeps the i-forest one (y on x's i-circuit). A shortest such path
  // swapped in grows the common forest by one.
  forest_view fi;
  forest_view fv;
  while (size < target) {
    view_forest(gi.count, ia, ib, elements, chosen, fi);
    view_forest(gv.count, va, vb, elements, chosen, fv);
    std::array<int, max_elements> from;
    from.fill(-2);  // -2 unreached, -1 a start
    std::array<int, max_elements> queue{};
    int head = 0, tail = 0;
    for (int k = 0; k < elements; ++k)
      if (!chosen[k] && fi.joins[k]) {
        from[k] = -1;
        queue[tail++] = k;
      }
    int end = -1;
    while (head < tail) {
      const int u = queue[head++];
      if (!chosen[u]) {
        if (fv.joins[u]) {
          end = u;
          break;
        }
        for (int y = 0; y < elements; ++y)
          if (from[y] == -2 && chosen[y] && edge_in(fv.circuit[u], y)) {
            from[y] = u;
            queue[tail++] = y;
          }
      } else {
        for (int x = 0; x < elements; ++x)
          if (from[x] == -2 && !chosen[x] && !fi.joins[x] && edge_in(fi.circuit[x], u)) {
            from[x] = u;
            queue[tail++] = x;
          }
      }
    }
    if (end < 0) return false;
    for (int k = end; k >= 0; k = from[k]) chosen[k] = !chosen[k];
    ++size;
  }

  tree = contracted;
  for (int k = 0; k < elements; ++k)
    if (chosen[k]) edge_add(tree, edge_of[k]);
  return true;
}

namespace {

// The edges of a tree as adjacency lists of one of its graphs.
struct tree_adjacency {
  std::array<int, limits::node_slots> degree{};
  std::array<std::array<int, limits::node_slots>, limits::node_slots> edge;  // rows filled up to degree
  tree_adjacency(const edge_set& tree, const int* n1, const int* n2, int skip) {
    for (int w = 0; w < limits::edge_words; ++w)
      for (std::uint64_t bits = tree[w]; bits != 0; bits &= bits - 1) {
        const int e = 64 * w + std::countr_zero(bits);
        if (e == skip) continue;
        const int a = n1[e];
        const int b = n2[e];
        if (degree[a] < limits::node_slots - 1) edge[a][degree[a]++] = e;
        if (degree[b] < limits::node_slots - 1) edge[b][degree[b]++] = e;
      }
  }
};

// The tree edges on the path from a to b (none when a == b or b is not
// reached).
edge_set tree_path(const tree_adjacency& adjacency, const int* n1, const int* n2, int nodes, int a, int b) {
  std::array<int, limits::node_slots> via{};  // edge by which a node was reached; -1 for a
  std::array<int, limits::node_slots> stack{};
  edge_set path{};
  if (a == b) return path;
  via[a] = -1;
  int depth = 0;
  stack[depth++] = a;
  while (depth > 0 && via[b] == 0) {
    const int u = stack[--depth];
    for (int d = 0; d < adjacency.degree[u]; ++d) {
      const int e = adjacency.edge[u][d];
      const int w = n1[e] == u ? n2[e] : n1[e];
      if (w == a || via[w] != 0) continue;
      via[w] = e;
      if (depth < nodes) stack[depth++] = w;
    }
  }
  if (via[b] == 0) return path;
  for (int u = b; u != a;) {
    const int e = via[u];
    edge_add(path, e);
    u = n1[e] == u ? n2[e] : n1[e];
  }
  return path;
}

// The nodes reached from `start` over the tree's edges: the side of `start`
// once an edge is left out.
std::array<bool, limits::node_slots> tree_side(const tree_adjacency& adjacency, const int* n1, const int* n2,
                                               int nodes, int start) {
  std::array<bool, limits::node_slots> side{};
  std::array<int, limits::node_slots> stack{};
  int depth = 0;
  side[start] = true;
  stack[depth++] = start;
  while (depth > 0) {
    const int u = stack[--depth];
    for (int d = 0; d < adjacency.degree[u]; ++d) {
      const int e = adjacency.edge[u][d];
      const int w = n1[e] == u ? n2[e] : n1[e];
      if (side[w]) continue;
      side[w] = true;
      if (depth < nodes) stack[depth++] = w;
    }
  }
  return side;
}

}  // namespace

bool exchange_in(const two_graphs& graphs, const edge_set& tree, const edge_set& removable, int add,
                 edge_set& result) {
  const tree_adjacency in_i(tree, graphs.i1, graphs.i2, 0);
  const edge_set cycle_i = tree_path(in_i, graphs.i1, graphs.i2, graphs.nodes, graphs.i1[add], graphs.i2[add]);
  const edge_set cycle_v_start = edge_and(cycle_i, removable);
  if (edge_none(cycle_v_start)) return false;
  const tree_adjacency in_v(tree, graphs.v1, graphs.v2, 0);
  const edge_set cycle_v = tree_path(in_v, graphs.v1, graphs.v2, graphs.nodes, graphs.v1[add], graphs.v2[add]);
  for (int w = 0; w < limits::edge_words; ++w)
    if (const std::uint64_t bits = cycle_v_start[w] & cycle_v[w]) {
      result = tree;
      edge_remove(result, 64 * w + std::countr_zero(bits));
      edge_add(result, add);
      return true;
    }
  return false;
}

bool exchange_out(const two_graphs& graphs, const edge_set& tree, const edge_set& candidates, int drop,
                  edge_set& result) {
  const tree_adjacency in_i(tree, graphs.i1, graphs.i2, drop);
  const tree_adjacency in_v(tree, graphs.v1, graphs.v2, drop);
  const auto side_i = tree_side(in_i, graphs.i1, graphs.i2, graphs.nodes, graphs.i1[drop]);
  const auto side_v = tree_side(in_v, graphs.v1, graphs.v2, graphs.nodes, graphs.v1[drop]);
  for (int w = 0; w < limits::edge_words; ++w)
    for (std::uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
      const int f = 64 * w + std::countr_zero(bits);
      if (side_i[graphs.i1[f]] != side_i[graphs.i2[f]] && side_v[graphs.v1[f]] != side_v[graphs.v2[f]]) {
        result = tree;
        edge_remove(result, drop);
        edge_add(result, f);
        return true;
      }
    }
  return false;
}

}  // namespace trees
