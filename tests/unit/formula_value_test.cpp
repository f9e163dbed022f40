// Whole topological formulas: random networks in the circuit tables go
// through setup_topofun and the tree enumeration; the signed sum of the
// stored terms at random symbol values must equal, modulo a large prime, the
// two-graph nodal determinant det(A_i diag(y) A_v^T) in which the port edges
// and op-amp edges must be present. For passive networks the tree count also
// equals the matrix-tree count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "catalogue/catalogue.h"
#include "unit/tree_test_support.h"

namespace {

using namespace tree_test;

struct network {
  int nodes = 0;
  std::vector<netlist::passive_edge> passives;  // rows 2.. (the anchor is added)
  std::vector<netlist::active_edge> actives;
  std::vector<std::string> passive_names, active_names;
  std::array<int, 4> ports{};
};

bool reactive(const std::string& name) { return std::strchr("cClLmM", name[0]) != nullptr; }
bool opamp(const std::string& name) { return name[0] == 'o' || name[0] == 'O'; }

network random_network(std::mt19937& rng, bool passive_only) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* passive_pool[] = {"r1", "r2", "c1", "l1", "y3", "a", "R1", "m1", "g4", "c1"};
  static const char* active_pool[] = {"gm1", "gm2", "gy1", "gy1", "a", "b5", "o", "o2", "l7"};
  network n;
  n.nodes = pick(2, 6);
  auto node = [&] { return pick(1, n.nodes); };
  const int passive_rows = pick(n.nodes - 1, n.nodes + 4);
  for (int k = 0; k < passive_rows; ++k) {
    n.passives.push_back({0, node(), node()});
    n.passive_names.push_back(passive_pool[pick(0, 9)]);
  }
  const int active_rows = passive_only ? 0 : pick(0, 3);
  int opamps = 0;
  for (int k = 0; k < active_rows; ++k) {
    std::string name = active_pool[pick(0, 8)];
    if (opamp(name) && (++opamps > n.nodes - 2)) name = "gm3";  // no more nullors than a tree can hold
    n.actives.push_back({0, node(), node(), node(), node()});
    n.active_names.push_back(name);
  }
  for (int& p : n.ports) p = node();
  return n;
}

// Writes the network into the circuit tables as completion leaves them.
void install(const network& n) {
  std::vector<named_passive> passives;
  std::vector<named_active> actives;
  for (std::size_t k = 0; k < n.passives.size(); ++k)
    passives.push_back({n.passive_names[k], n.passives[k].node1, n.passives[k].node2});
  for (std::size_t k = 0; k < n.actives.size(); ++k) {
    const netlist::active_edge& a = n.actives[k];
    actives.push_back({n.active_names[k], a.plus_out, a.minus_out, a.plus_in, a.minus_in});
  }
  install_network(n.nodes, passives, actives, n.ports);
}

// The port edges of each formula, as (v-graph port, i-graph port).
std::vector<std::pair<int, int>> port_edges(int topofun) {
  switch (topofun) {
    case catalogue::V: return {};
    case catalogue::Wijkl: case catalogue::unconjugated_Wijkl: return {{1, 2}};
    case catalogue::Wijij: return {{1, 1}};
    case catalogue::Wklkl: return {{2, 2}};
    case catalogue::Wklij: return {{2, 1}};
    default: return {{1, 1}, {2, 2}};
  }
}

std::uint64_t expected_value(const network& n, int topofun, std::map<std::string, std::uint64_t>& values) {
  std::vector<weighted_edge> edges;
  auto value_of = [&values](const std::string& name) { return name[0] == 'a' ? 1 : values.at(name); };
  for (std::size_t k = 0; k < n.passives.size(); ++k) {
    const auto& p = n.passives[k];
    edges.push_back({p.node1, p.node2, p.node1, p.node2, value_of(n.passive_names[k]), false});
  }
  for (std::size_t k = 0; k < n.actives.size(); ++k) {
    const auto& a = n.actives[k];
    const bool nullor = opamp(n.active_names[k]);
    edges.push_back({a.plus_in, a.minus_in, a.plus_out, a.minus_out, nullor ? 0 : value_of(n.active_names[k]), nullor});
  }
  for (auto [v_port, i_port] : port_edges(topofun))
    edges.push_back({n.ports[2 * i_port - 2], n.ports[2 * i_port - 1], n.ports[2 * v_port - 2], n.ports[2 * v_port - 1],
                     0, true});
  return two_graph_determinant(n.nodes, edges);
}

// Sum of coefficient times the product of the symbol values over the store;
// also checks that every term's power of s counts its reactive symbols.
std::uint64_t store_value(const trees::term_store& store, const std::map<std::string, std::uint64_t>& values) {
  std::uint64_t total = 0;
  for (const auto& [key, coefficient] : stored_terms(store)) {
    std::uint64_t term = from_signed(coefficient);
    int power = 0;
    for (int s = 0; s < limits::symbols; ++s) {
      if (key.second[s] == 0) continue;
      const std::string name = netlist::name_of(s);
      power += reactive(name) ? key.second[s] : 0;
      term = mul_mod(term, pow_mod(values.at(name), key.second[s]));
    }
    EXPECT_EQ(key.first, power);
    total = add_mod(total, term);
  }
  return total;
}

class FormulaValue : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

TEST_F(FormulaValue, StoredTermsEvaluateToTheTwoGraphDeterminant) {
  std::mt19937 rng(7331);
  int nonzero = 0;
  for (int round = 0; round < 120; ++round) {
    const network n = random_network(rng, false);
    install(n);
    std::map<std::string, std::uint64_t> values;
    for (const auto& names : {n.passive_names, n.active_names})
      for (const std::string& name : names) values.emplace(name, std::uniform_int_distribution<std::uint64_t>(1, prime - 1)(rng));
    for (int topofun = 0; topofun < limits::topofun_count; ++topofun) {
      setup(topofun);
      ASSERT_EQ(trees::topofun_evaluated[topofun], 1);
      const trees::term_store& store = trees::term_stores[topofun];
      ASSERT_TRUE(store_invariants_hold(store));
      const std::uint64_t expected = expected_value(n, topofun, values);
      EXPECT_EQ(store_value(store, values), expected) << "round " << round << " topofun " << topofun;
      nonzero += expected != 0;
      trees::free_term_store(trees::term_stores[topofun]);
    }
  }
  EXPECT_GT(nonzero, 300);
}

TEST_F(FormulaValue, PassiveNetworksCountTheirSpanningTrees) {
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    const network n = random_network(rng, true);
    install(n);
    setup(catalogue::V);
    std::vector<graph_edge> edges;
    for (const auto& p : n.passives) edges.push_back(passive(p.node1, p.node2));
    const long long count = matrix_tree_count(n.nodes, edges);
    EXPECT_EQ(trees::main_search.raw_tree_count, count);
    EXPECT_EQ(trees::main_search.common_tree_count, count);
    long long coefficients = 0;
    for (const auto& [key, coefficient] : stored_terms(trees::term_stores[0])) {
      EXPECT_GT(coefficient, 0);  // one graph: every sign is +1
      coefficients += coefficient;
    }
    EXPECT_EQ(coefficients, count);
    trees::free_term_store(trees::term_stores[0]);
  }
}

}  // namespace
