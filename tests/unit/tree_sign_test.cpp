// Qualification and sign on random two-graphs: the trees that reach the store
// are exactly the edge sets that are spanning trees of both graphs and hold
// every forced edge, and each one's sign is the product of the determinants
// of its two reduced incidence matrices (node 1 the reference), computed
// here by elimination.
#include <gtest/gtest.h>

#include <random>

#include "unit/tree_test_support.h"

namespace {

using namespace tree_test;
namespace cls = formula::edge_class;

struct two_graph {
  int nodes = 0;
  std::vector<graph_edge> edges;  // port edges, op-amps, then the rest
  int form = 0;
  int opamps = 0;
};

two_graph random_two_graph(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  two_graph g;
  g.nodes = pick(2, 6);
  auto node = [&] { return pick(1, g.nodes); };
  auto pair = [&] {
    int a = node(), b = node();
    if (a == b && pick(0, 9) != 0) b = a % g.nodes + 1;  // loops now and then
    return std::pair{a, b};
  };
  const int ports = pick(0, 4) == 0 ? 0 : pick(1, 2);
  for (int p = 0; p < ports; ++p) {
    auto [v1, v2] = pair();
    auto [i1, i2] = pick(0, 1) ? std::pair{v1, v2} : pair();
    const int flag = p == 0 ? cls::port1 : cls::port2;
    g.edges.push_back(active(v1, v2, i1, i2, flag));
    g.form |= flag;
  }
  g.opamps = g.nodes > 2 ? pick(0, 1) : 0;
  for (int k = 0; k < g.opamps; ++k) {
    auto [v1, v2] = pair();
    auto [i1, i2] = pair();
    g.edges.push_back(active(v1, v2, i1, i2, cls::opamp));
  }
  const int others = pick(g.nodes - 1, g.nodes + 4);
  for (int k = 0; k < others; ++k) {
    auto [v1, v2] = pair();
    if (pick(0, 1)) {
      g.edges.push_back(passive(v1, v2));
    } else {
      auto [i1, i2] = pair();
      g.edges.push_back(active(v1, v2, i1, i2));
    }
  }
  return g;
}

// Edge sets (as edge numbers, the anchor being edge 1) of the common trees
// with the product of their two incidence determinants.
std::map<std::vector<int>, int> expected_trees(const two_graph& g) {
  std::vector<int> forced, free;
  for (std::size_t k = 0; k < g.edges.size(); ++k)
    (g.edges[k].cls & cls::forced ? forced : free).push_back(static_cast<int>(k) + 2);
  std::map<std::vector<int>, int> trees;
  const int wanted = g.nodes - 1 - static_cast<int>(forced.size());
  if (wanted < 0) return trees;
  std::vector<bool> chosen(free.size(), false);
  std::fill(chosen.begin(), chosen.begin() + std::min<std::size_t>(wanted, free.size()), true);
  if (static_cast<std::size_t>(wanted) > free.size()) return trees;
  do {
    std::vector<int> tree = forced;
    std::vector<int> symbols;
    for (std::size_t k = 0; k < free.size(); ++k)
      if (chosen[k]) {
        tree.push_back(free[k]);
        symbols.push_back(free[k]);
      }
    std::sort(tree.begin(), tree.end());
    std::vector<std::pair<int, int>> i_pairs, v_pairs;
    for (int e : tree) {
      const graph_edge& edge = g.edges[e - 2];
      i_pairs.push_back({edge.i1, edge.i2});
      v_pairs.push_back({edge.v1, edge.v2});
    }
    const int sign = incidence_determinant(g.nodes, i_pairs) * incidence_determinant(g.nodes, v_pairs);
    if (sign != 0) trees[symbols] = sign;
  } while (std::prev_permutation(chosen.begin(), chosen.end()));
  return trees;
}

TEST(TreeSign, AcceptedTreesAndSignsMatchIncidenceDeterminants) {
  std::mt19937 rng(20240611);
  int nonempty = 0, negative = 0;
  for (int round = 0; round < 400; ++round) {
    reset_state();
    const two_graph g = random_two_graph(rng);
    netlist::opampcnt = g.opamps;
    const int edges = load(g.nodes, g.edges);
    ASSERT_EQ(run_product(g.nodes, edges, g.form), 0);

    // Every symbol edge is its own symbol, so a stored exponent vector names
    // the tree's symbol edges and its coefficient is that tree's sign.
    std::map<std::vector<int>, int> found;
    for (const auto& [key, coefficient] : stored_terms(trees::term_stores[0])) {
      std::vector<int> symbols;
      for (int s = 0; s < limits::symbols; ++s) {
        ASSERT_LE(key.second[s], 1);
        if (key.second[s]) symbols.push_back(s);
      }
      found[symbols] = coefficient;
    }
    const auto expected = expected_trees(g);
    ASSERT_EQ(found, expected) << "round " << round;
    EXPECT_EQ(trees::main_search.common_tree_count, static_cast<long>(expected.size()));
    nonempty += !expected.empty();
    for (const auto& [tree, sign] : expected) negative += sign < 0;
  }
  // The random graphs exercise both signs and plenty of non-empty results.
  EXPECT_GT(nonempty, 150);
  EXPECT_GT(negative, 100);
  reset_state();
}

TEST(TreeSign, PermutationsFollowTheWalkFromNodeOne) {
  // Star and path mixed: node 1 - e2 -> 2, node 3 - e3 -> 2 (reversed),
  // node 3 - e4 -> 4. The walk from 1 reaches 2 by +2, 3 by -3, 4 by +4.
  reset_state();
  load(4, {passive(1, 2), passive(3, 2), passive(3, 4)});
  const int edges[] = {0, 2, 3, 4};
  int permutation[limits::node_slots];
  trees::tree_permutation(3, formula::i_node1.data(), formula::i_node2.data(), edges, permutation);
  EXPECT_EQ(permutation[0], 0);
  EXPECT_EQ(permutation[1], 0);
  EXPECT_EQ(permutation[2], 2);
  EXPECT_EQ(permutation[3], -3);
  EXPECT_EQ(permutation[4], 4);
  reset_state();
}

}  // namespace
