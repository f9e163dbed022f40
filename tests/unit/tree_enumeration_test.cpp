// The i-tree generator finds every spanning tree that holds all forced edges
// exactly once: its raw count is checked against the matrix-tree theorem
// (forced edges contracted) for a table of graphs, up to the largest graph
// the tables hold.
#include <gtest/gtest.h>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"

#include <set>

#include "unit/tree_test_support.h"

namespace {

using namespace tree_test;

struct count_case {
  const char* name;
  int nodes;
  std::vector<graph_edge> edges;  // forced edges first, as the formula setup lays them out
};

std::vector<graph_edge> complete_graph(int n) {
  std::vector<graph_edge> edges;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) edges.push_back(passive(a, b));
  return edges;
}

std::vector<graph_edge> grid(int rows, int cols) {
  std::vector<graph_edge> edges;
  auto node = [cols](int r, int c) { return r * cols + c + 1; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (c + 1 < cols) edges.push_back(passive(node(r, c), node(r, c + 1)));
      if (r + 1 < rows) edges.push_back(passive(node(r, c), node(r + 1, c)));
    }
  return edges;
}

std::vector<graph_edge> wheel(int rim) {
  std::vector<graph_edge> edges;
  for (int k = 0; k < rim; ++k) {
    edges.push_back(passive(1, k + 2));
    edges.push_back(passive(k + 2, (k + 1) % rim + 2));
  }
  return edges;
}

std::vector<graph_edge> with_front(std::vector<graph_edge> front, const std::vector<graph_edge>& rest) {
  front.insert(front.end(), rest.begin(), rest.end());
  return front;
}

std::vector<count_case> count_cases() {
  constexpr int port1 = formula::edge_class::port1, port2 = formula::edge_class::port2;
  constexpr int opamp = formula::edge_class::opamp;
  return {
      {"tree", 5, {passive(1, 2), passive(2, 3), passive(3, 4), passive(2, 5)}},
      {"parallel_pair", 2, {passive(1, 2), passive(2, 1)}},
      {"three_parallel_and_a_bridge", 3, {passive(1, 2), passive(1, 2), passive(2, 1), passive(2, 3)}},
      {"k5", 5, complete_graph(5)},
      {"k6", 6, complete_graph(6)},
      {"wheel_5", 6, wheel(5)},
      {"grid_3x3", 9, grid(3, 3)},
      {"grid_2x5", 10, grid(2, 5)},
      {"disconnected", 4, {passive(1, 2), passive(3, 4), passive(4, 3)}},
      {"isolated_node", 4, {passive(1, 2), passive(2, 3), passive(3, 1)}},
      {"self_loops_everywhere", 4,
       {passive(1, 1), passive(1, 2), passive(2, 2), passive(2, 3), passive(3, 4), passive(4, 4), passive(4, 1),
        passive(1, 3), passive(3, 3)}},
      {"only_loops_at_the_front", 3, {passive(2, 2), passive(3, 3), passive(1, 2), passive(2, 3), passive(3, 1)}},
      {"port_edge_in_k4", 4, with_front({passive(1, 3, port1)}, complete_graph(4))},
      {"two_port_edges_in_k5", 5, with_front({passive(1, 2, port1), passive(3, 5, port2)}, complete_graph(5))},
      {"opamps_and_port_in_grid", 9,
       with_front({passive(1, 5, port1), active(2, 3, 4, 7, opamp), active(6, 9, 8, 9, opamp)}, grid(3, 3))},
      {"two_port_edges_on_one_pair", 4, with_front({passive(1, 2, port1), passive(2, 1, port2)}, complete_graph(4))},
      {"opamp_parallel_to_port", 4, with_front({passive(2, 4, port1), active(1, 3, 4, 2, opamp)}, complete_graph(4))},
      {"forced_loop", 4, with_front({passive(3, 3, port1)}, complete_graph(4))},
      {"forced_cycle_of_three", 5,
       with_front({active(1, 2, 1, 2, opamp), active(3, 4, 2, 3, opamp), active(1, 5, 3, 1, opamp)},
                  complete_graph(5))},
  };
}

void PrintTo(const count_case& c, std::ostream* os) { *os << c.name; }

class RawTreeCount : public ::testing::TestWithParam<count_case> {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

TEST_P(RawTreeCount, EqualsMatrixTreeCountWithForcedEdgesContracted) {
  const count_case& c = GetParam();
  const int edges = load(c.nodes, c.edges);
  int form = 0;
  for (const graph_edge& g : c.edges) {
    if (g.cls & formula::edge_class::opamp) ++netlist::opampcnt;
    form |= g.cls & (formula::edge_class::port1 | formula::edge_class::port2);
  }
  // The raw-tree count is a figure of the bit-64 report; the search keeps it
  // only when that report is asked for.
  ground::trace_bitmap = ground::trace_bit::resources;
  std::string report;
  console::capture_output(&report);
  const int result = run_product(c.nodes, edges, form);
  console::capture_output(nullptr);
  ground::trace_bitmap = 0;
  ASSERT_EQ(result, 0);
  const long long expected = matrix_tree_count(c.nodes, c.edges);
  EXPECT_EQ(trees::main_search.raw_tree_count, expected);
  // i-graph and v-graph coincide in every case but the op-amp ones, where the
  // v-graph of the two nullors differs; count common trees only without them.
  if (netlist::opampcnt == 0) {
    EXPECT_EQ(trees::main_search.common_tree_count, expected);
  }
  EXPECT_EQ(trees::main_search.enum_state, trees::search_phase::exhausted);
}

INSTANTIATE_TEST_SUITE_P(Graphs, RawTreeCount, ::testing::ValuesIn(count_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TreeSearch, IndependentCheckOfTheReferenceCounts) {
  // The independent counter itself, on textbook figures.
  EXPECT_EQ(matrix_tree_count(5, complete_graph(5)), 125);
  EXPECT_EQ(matrix_tree_count(6, wheel(5)), 121);
  EXPECT_EQ(matrix_tree_count(9, grid(3, 3)), 192);
}

TEST(TreeSearch, EveryTreeOnceInContractBeforeDeleteOrder) {
  // Symbol edges identify the trees: each delivered tree is new, and trees
  // come in lexicographic order of their edge lists (contract before delete).
  reset_state();
  const std::vector<graph_edge> edges = complete_graph(5);
  const int count = load(5, edges);
  trees::setup.minty_nodes = 6;
  trees::setup.edges = count;
  trees::setup.form = 0;
  trees::setup.real_node_count = 5;
  trees::search_state& state = trees::main_search;
  state.enum_state = trees::search_phase::not_started;
  std::set<std::vector<int>> seen;
  std::vector<int> previous;
  for (trees::next_i_tree(state); state.enum_state == trees::search_phase::tree_delivered;
       trees::next_i_tree(state)) {
    std::vector<int> tree(state.tree_edges.begin() + 1, state.tree_edges.begin() + 1 + state.tree_edge_count);
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_TRUE(seen.insert(tree).second);
    if (!previous.empty()) {
      EXPECT_LT(previous, tree);
    }
    previous = tree;
  }
  EXPECT_EQ(seen.size(), 125u);
  trees::next_i_tree(state);  // called again once exhausted
  EXPECT_EQ(trees::main_search.enum_state, trees::search_phase::exhausted);
}

TEST(TreeSearch, LargestNodeCountTheTablesHold) {
  // 43 network nodes and the extra node (minty_nodes 44): a ring of 43
  // elements, whose first descent saves an alternative for every edge and so
  // runs the stack of saved states to its greatest depth.
  reset_state();
  std::vector<graph_edge> edges;
  for (int k = 1; k <= 43; ++k) edges.push_back(passive(k, k % 43 + 1));
  const int count = load(43, edges);
  ASSERT_EQ(run_product(43, count, 0), 0);
  EXPECT_EQ(trees::main_search.raw_tree_count, 43);
  EXPECT_EQ(trees::main_search.common_tree_count, 43);
  EXPECT_EQ(trees::term_stores[0].term_count, 43);
  reset_state();
}

TEST(TreeSearch, LargestEdgeCountTheTablesHold) {
  // 103 edges: the anchor, 51 elements between nodes 1 and 2 and 51 between
  // nodes 2 and 3, so 51 * 51 trees.
  reset_state();
  const int count = load(3, two_bundles(51));
  ASSERT_EQ(count, 103);
  ASSERT_EQ(run_product(3, count, 0), 0);
  EXPECT_EQ(trees::main_search.raw_tree_count, 51 * 51);
  EXPECT_EQ(trees::main_search.common_tree_count, 51 * 51);
  reset_state();
}

TEST(TreeSearch, LargestNetworkWithManyTrees) {
  // A path of 43 nodes with four chords that each close a cycle of seven
  // edges: 7^4 trees, as the matrix-tree theorem confirms. Every tree of a
  // passive network is a common tree. The search is long enough to be
  // split among worker threads, whose raw-tree counts are not kept (only
  // trace bit 64 asks for them, and keeps the search on one thread), so the
  // delivered trees are counted.
  reset_state();
  std::vector<graph_edge> edges;
  for (int k = 1; k < 43; ++k) edges.push_back(passive(k, k + 1));
  for (int k = 1; k + 6 <= 43; k += 12) edges.push_back(passive(k, k + 6));
  const int count = load(43, edges);
  ASSERT_EQ(run_product(43, count, 0), 0);
  EXPECT_EQ(trees::main_search.common_tree_count, matrix_tree_count(43, edges));
  EXPECT_EQ(trees::main_search.common_tree_count, 2401);
  reset_state();
}

TEST(TreeSearch, ArgumentsBeyondTheTablesAreRefused) {
  reset_state();
  const int count = load(3, {passive(1, 2), passive(2, 3)});
  ASSERT_EQ(trees::alloc_term_store(trees::term_stores[0]), 0);
  trees::topofun_evaluated[0] = 1;
  EXPECT_EQ(trees::product(45, count, 44, 0, count, 0), 1);
  EXPECT_EQ(trees::topofun_evaluated[0], 0);
  EXPECT_EQ(trees::term_stores[0].termlist, nullptr);

  ASSERT_EQ(trees::alloc_term_store(trees::term_stores[0]), 0);
  formula::i_node2[3] = 7;  // a node above minty_nodes
  EXPECT_EQ(trees::product(4, count, 3, 0, count, 0), 1);
  EXPECT_EQ(trees::term_stores[0].termlist, nullptr);
  reset_state();
}

}  // namespace
