// The common spanning tree finder against a brute force over every edge
// subset, on random pairs of small multigraphs with a random forest to keep
// and random edges to avoid, and on a case where the greedy start must be
// undone by an augmenting path.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "trees/common_basis.h"

namespace {

struct graph_pair {
  int nodes = 0;
  int edges = 0;
  std::array<int, 20> i1{}, i2{}, v1{}, v2{};
  trees::two_graphs view() const { return {nodes, i1.data(), i2.data(), v1.data(), v2.data()}; }
};

// Whether `set` (a bit mask over edges 1..edges) is a spanning tree of the
// graph given by the end columns.
bool spans(const graph_pair& g, unsigned set, const std::array<int, 20>& a, const std::array<int, 20>& b) {
  std::array<int, 20> parent{};
  for (int n = 0; n <= g.nodes; ++n) parent[n] = n;
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x];
    return x;
  };
  int joined = 0;
  for (int e = 1; e <= g.edges; ++e) {
    if (!(set >> e & 1)) continue;
    const int x = find(a[e]);
    const int y = find(b[e]);
    if (x == y) return false;
    parent[x] = y;
    ++joined;
  }
  return joined == g.nodes - 1;
}

bool common(const graph_pair& g, unsigned set) { return spans(g, set, g.i1, g.i2) && spans(g, set, g.v1, g.v2); }

trees::edge_set to_set(unsigned mask) { return {mask, 0}; }

// A forest in both graphs, drawn from the common trees so that it is one.
TEST(CommonBasis, AgreesWithEveryEdgeSubsetOnRandomGraphs) {
  std::mt19937 random(20261220);
  int with_tree = 0;
  int without_tree = 0;
  for (int round = 0; round < 3000; ++round) {
    graph_pair g;
    g.nodes = 2 + static_cast<int>(random() % 5);
    g.edges = g.nodes - 1 + static_cast<int>(random() % 7);
    for (int e = 1; e <= g.edges; ++e) {
      g.i1[e] = 1 + static_cast<int>(random() % g.nodes);
      g.i2[e] = 1 + static_cast<int>(random() % g.nodes);
      // Mostly the same edge, as for passive elements; sometimes another.
      if (random() % 3 == 0) {
        g.v1[e] = 1 + static_cast<int>(random() % g.nodes);
        g.v2[e] = 1 + static_cast<int>(random() % g.nodes);
      } else {
        g.v1[e] = g.i1[e];
        g.v2[e] = g.i2[e];
      }
    }
    const unsigned all = ((1u << g.edges) - 1) << 1;
    // The contracted forest: a random part of a random common tree, or none.
    unsigned contracted = 0;
    for (unsigned set = all;; set = (set - 1) & all) {
      if (common(g, set) && random() % 2 == 0) {
        contracted = set & static_cast<unsigned>(random()) & ~1u;
        break;
      }
      if (set == 0) break;
    }
    const unsigned allowed = all & ~contracted & static_cast<unsigned>(random() | random());
    const unsigned preferred = allowed & static_cast<unsigned>(random());

    bool exists = false;
    for (unsigned set = allowed;; set = (set - 1) & allowed) {
      if (common(g, set | contracted)) exists = true;
      if (set == 0 || exists) break;
    }
    trees::edge_set tree{};
    const bool found =
        trees::find_common_tree(g.view(), to_set(contracted), to_set(allowed), to_set(preferred), tree);
    ASSERT_EQ(found, exists) << "round " << round;
    if (found) {
      ASSERT_EQ(tree[1], 0u);
      const auto mask = static_cast<unsigned>(tree[0]);
      EXPECT_TRUE(common(g, mask)) << "round " << round;
      EXPECT_EQ(mask & contracted, contracted);
      EXPECT_EQ(mask & ~(contracted | allowed), 0u);
      ++with_tree;
    } else {
      ++without_tree;
    }
  }
  // Both answers came up often enough to mean something.
  EXPECT_GT(with_tree, 300);
  EXPECT_GT(without_tree, 300);
}

// A triangle in both graphs with the edges paired differently: the greedy
// start takes edge 1 then edge 2 in the i-graph order, which in the v-graph
// already closes the only cycle; the one common tree needs edge 1 swapped.
//   i-graph: 1 = (1,2), 2 = (2,3), 3 = (1,3)
//   v-graph: 1 = (1,2), 2 = (1,2), 3 = (2,3)
// Common trees: {1,3} and {2,3}; {1,2} is a tree of the i-graph only.
TEST(CommonBasis, AugmentsPastAGreedyDeadEnd) {
  graph_pair g;
  g.nodes = 3;
  g.edges = 3;
  g.i1 = {0, 1, 2, 1};
  g.i2 = {0, 2, 3, 3};
  g.v1 = {0, 1, 1, 2};
  g.v2 = {0, 2, 2, 3};
  trees::edge_set tree{};
  ASSERT_TRUE(trees::find_common_tree(g.view(), to_set(0), to_set(0b1110), to_set(0b0110), tree));
  EXPECT_TRUE(tree[0] == 0b1010u || tree[0] == 0b1100u) << tree[0];
  // Keeping edge 1, edge 2 is a loop of the shrunk v-graph: nothing is left.
  EXPECT_FALSE(trees::find_common_tree(g.view(), to_set(0b0010), to_set(0b0100), to_set(0b0100), tree));
  // Without edge 3 there is no tree.
  EXPECT_FALSE(trees::find_common_tree(g.view(), to_set(0), to_set(0b0110), to_set(0b0110), tree));
}

}  // namespace
