// Whether two graphs on the same edges still have a common spanning tree
// that holds a given forest and avoids given edges, and one such tree when
// they do. The spanning trees of a graph are the bases of its graphic
// matroid, so this is the intersection of two matroids: a greedy start,
// then augmenting paths in the exchange graph until the set is a basis of
// both or no path is left.
#pragma once

#include <array>
#include <cstdint>

#include "ground/limits.h"

namespace trees {

// A set of edge numbers 1..limits::max_edges: bit e % 64 of word e / 64.
using edge_set = std::array<std::uint64_t, limits::edge_words>;

inline bool edge_in(const edge_set& set, int e) { return ((set[e >> 6] >> (e & 63)) & 1) != 0; }
inline void edge_add(edge_set& set, int e) { set[e >> 6] |= std::uint64_t{1} << (e & 63); }
inline void edge_remove(edge_set& set, int e) { set[e >> 6] &= ~(std::uint64_t{1} << (e & 63)); }
inline edge_set edge_and(const edge_set& a, const edge_set& b) {
  edge_set r{};
  for (int w = 0; w < limits::edge_words; ++w) r[w] = a[w] & b[w];
  return r;
}
inline edge_set edge_and_not(const edge_set& a, const edge_set& b) {
  edge_set r{};
  for (int w = 0; w < limits::edge_words; ++w) r[w] = a[w] & ~b[w];
  return r;
}
inline edge_set edge_xor(const edge_set& a, const edge_set& b) {
  edge_set r{};
  for (int w = 0; w < limits::edge_words; ++w) r[w] = a[w] ^ b[w];
  return r;
}
inline bool edge_none(const edge_set& a) {
  std::uint64_t any = 0;
  for (int w = 0; w < limits::edge_words; ++w) any |= a[w];
  return any == 0;
}

// Union-find over the nodes 0..nodes of one graph, small enough for the
// stack; `joined` counts the joins that merged two sets.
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
  // false when a and b were in one set already
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    parent[a] = b;
    ++joined;
    return true;
  }
};

// The two graphs: nodes 1..nodes, edge e joins i1[e]-i2[e] in the first and
// v1[e]-v2[e] in the second (index 0 unused).
struct two_graphs {
  int nodes;
  const int* i1;
  const int* i2;
  const int* v1;
  const int* v2;
};

// Looks for a spanning tree of both graphs made of all the edges of
// `contracted` and some of `allowed` (the two sets disjoint; none when
// `contracted` closes a cycle in either graph). The edges of `preferred` (a subset of `allowed`)
// are tried first, so a tree that already nearly fits is kept as far as
// it can be. On success `tree` holds the tree's edges; false when no such
// tree exists. Any result is correct; which tree is found only decides how
// much later searches have to change it.
bool find_common_tree(const two_graphs& graphs, const edge_set& contracted, const edge_set& allowed,
                      const edge_set& preferred, edge_set& tree);

// One exchange on a common tree `tree`, which is how a search mostly moves
// from one state's tree to the next one's. exchange_in takes in the edge
// `add` for one of `removable` on its cycle in both graphs; exchange_out
// drops `drop` for one of `candidates` that joins the two halves it leaves
// in both graphs. The lowest such edge is taken; false when there is none,
// which does not mean that no tree exists (find_common_tree decides that).
bool exchange_in(const two_graphs& graphs, const edge_set& tree, const edge_set& removable, int add,
                 edge_set& result);
bool exchange_out(const two_graphs& graphs, const edge_set& tree, const edge_set& candidates, int drop,
                  edge_set& result);

}  // namespace trees
