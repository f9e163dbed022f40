// Helpers for the tree-enumeration tests: loading a two-graph straight into
// the edge list, reading a term store back, and the independent arithmetic
// the results are checked against (exact integer determinants for the
// matrix-tree theorem and the incidence determinants, determinants modulo a
// prime for whole formulas).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "formula/edge_list.h"
#include "evaluation/evaluate.h"
#include "netlist/circuit_tables.h"
#include "trees/enumeration.h"
#include "trees/term_store.h"

namespace tree_test {

// One edge of a two-graph; the anchor edge is added by load().
struct graph_edge {
  int i1, i2;        // i-graph ends
  int v1, v2;        // v-graph ends
  int cls = 0;       // dmap: 0 symbol, 1 op-amp, 2/4 port edge, 16 generated "a"
  int power = 0;     // dpowermap
  int symbol = 0;    // dbranchmap; 0 = the edge's own name slot
};

inline graph_edge passive(int a, int b, int cls = 0) { return {a, b, a, b, cls, 0, 0}; }
inline graph_edge active(int v1, int v2, int i1, int i2, int cls = 0) { return {i1, i2, v1, v2, cls, 0, 0}; }

// k passive elements between nodes 1 and 2 and k between 3 and 2, in turn:
// k * k spanning trees.
inline std::vector<graph_edge> two_bundles(int k) {
  std::vector<graph_edge> edges;
  for (int e = 0; e < k; ++e) {
    edges.push_back(passive(1, 2));
    edges.push_back(passive(3, 2));
  }
  return edges;
}

// Puts every piece of state these tests touch back to the start.
inline void reset_state() {
  ground::trace_bitmap = 0;
  ground::netlist_number = 1;
  ground::formula_tag = 0;
  memory::reset_failures();
  trees::reset_term_stores();
  netlist::opampcnt = 0;
}

// Loads the edge list: edge 1 is the anchor from the extra node
// (network_nodes + 1) to node 1, then the given edges as edges 2, 3, ...
// Edge k gets the name slot k, named "e<k>" ("x" for the anchor), unless
// names are given.
inline int load(int network_nodes, const std::vector<graph_edge>& edges,
                const std::vector<std::string>& names = {}) {
  using namespace formula;
  const int extra = network_nodes + 1;
  std::vector<graph_edge> all;
  all.push_back({extra, 1, extra, 1, 0, 0, 0});
  all.insert(all.end(), edges.begin(), edges.end());
  for (std::size_t n = 0; n < all.size(); ++n) {
    const int k = static_cast<int>(n) + 1;
    const graph_edge& g = all[n];
    d0[k] = k;
    i_node1[k] = g.i1;
    i_node2[k] = g.i2;
    v_node1[k] = g.v1;
    v_node2[k] = g.v2;
    dmap[k] = g.cls;
    dpowermap[k] = g.power;
    dbranchmap[k] = g.symbol == 0 ? k : g.symbol;
    const std::string name = k == 1 ? "x" : n - 1 < names.size() ? names[n - 1] : "e" + std::to_string(k);
    netlist::set_name(k, name.c_str());
    netlist::fmap[k] = dmap[k];
    netlist::powermap[k] = dpowermap[k];
    netlist::branchmap[k] = dbranchmap[k];
  }
  return static_cast<int>(all.size());
}

// Runs product on the loaded list into store slot 0 and returns its result.
inline int run_product(int network_nodes, int edge_count, int form, int slot = 0) {
  EXPECT_EQ(trees::alloc_term_store(trees::term_stores[slot]), 0);
  trees::topofun_evaluated[slot] = 1;
  return trees::product(network_nodes + 1, edge_count, network_nodes, form, edge_count, slot);
}

// --- circuit tables as netlist completion leaves them ---------------------------

struct named_passive {
  std::string name;
  int node1, node2;
};
struct named_active {
  std::string name;
  int plus_out, minus_out, plus_in, minus_in;
};

// Names go into slots 2.. in the order given (passives first); the anchor
// edge "x" runs from the extra node (nodes + 1) to node 1. Names beginning
// with o or O count as op-amps. Ends with classify_branches.
inline void install_network(int nodes, const std::vector<named_passive>& passives,
                            const std::vector<named_active>& actives, std::array<int, 4> ports) {
  netlist::set_name(1, "x");
  int name = 1;
  netlist::passive_edges[1] = {1, nodes + 1, 1};
  for (std::size_t k = 0; k < passives.size(); ++k) {
    netlist::set_name(++name, passives[k].name.c_str());
    netlist::passive_edges[k + 2] = {name, passives[k].node1, passives[k].node2};
  }
  netlist::opampcnt = 0;
  for (std::size_t k = 0; k < actives.size(); ++k) {
    const named_active& a = actives[k];
    netlist::set_name(++name, a.name.c_str());
    netlist::active_edges[k + 1] = {name, a.plus_out, a.minus_out, a.plus_in, a.minus_in};
    if (a.name[0] == 'o' || a.name[0] == 'O') ++netlist::opampcnt;
  }
  netlist::name_count = name;
  netlist::passive_edge_count = netlist::passive_count = static_cast<int>(passives.size()) + 1;
  netlist::active_edge_count = static_cast<int>(actives.size());
  netlist::actual_nodes = nodes;
  netlist::port_nodes = ports;
  netlist::classify_branches();
}

// Sets up one formula on the installed network as the evaluation driver does.
inline void setup(int topofun) {
  trees::topofun_evaluated[topofun] = 1;
  evaluation::setup_topofun(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, topofun);
}

// --- exact integer determinants --------------------------------------------

using matrix = std::vector<std::vector<__int128>>;

// Fraction-free (Bareiss) elimination with row pivoting.
inline __int128 bareiss_determinant(matrix a) {
  const std::size_t n = a.size();
  if (n == 0) return 1;
  __int128 sign = 1, previous = 1;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (a[k][k] == 0) {
      std::size_t p = k + 1;
      while (p < n && a[p][k] == 0) ++p;
      if (p == n) return 0;
      std::swap(a[p], a[k]);
      sign = -sign;
    }
    for (std::size_t i = k + 1; i < n; ++i)
      for (std::size_t j = k + 1; j < n; ++j) a[i][j] = (a[i][j] * a[k][k] - a[i][k] * a[k][j]) / previous;
    previous = a[k][k];
  }
  return sign * a[n - 1][n - 1];
}

// Number of spanning trees of the i-graph of `edges` (network nodes 1..n)
// that contain every forced edge: the forced edges are contracted first
// (none may close a cycle), then the matrix-tree theorem on what is left.
inline long long matrix_tree_count(int n, const std::vector<graph_edge>& edges) {
  std::vector<int> parent(n + 1);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const graph_edge& g : edges) {
    if ((g.cls & 7) == 0) continue;
    const int a = find(g.i1), b = find(g.i2);
    if (a == b) return 0;
    parent[a] = b;
  }
  std::map<int, int> index;  // component root -> row, the component of node 1 left out
  const int root1 = find(1);
  for (int v = 1; v <= n; ++v) {
    const int r = find(v);
    if (r != root1 && !index.count(r)) {
      const int next = static_cast<int>(index.size());
      index[r] = next;
    }
  }
  matrix laplacian(index.size(), std::vector<__int128>(index.size(), 0));
  for (const graph_edge& g : edges) {
    if ((g.cls & 7) != 0) continue;
    const int a = find(g.i1), b = find(g.i2);
    if (a == b) continue;
    const bool ha = a != root1, hb = b != root1;
    if (ha) laplacian[index[a]][index[a]] += 1;
    if (hb) laplacian[index[b]][index[b]] += 1;
    if (ha && hb) {
      laplacian[index[a]][index[b]] -= 1;
      laplacian[index[b]][index[a]] -= 1;
    }
  }
  return static_cast<long long>(bareiss_determinant(laplacian));
}

// Determinant of the reduced incidence matrix (node 1 the reference; +1 at
// the first node of an edge, -1 at its second) of the given edges, columns in
// the given order.
inline int incidence_determinant(int n, const std::vector<std::pair<int, int>>& pairs) {
  matrix a(n - 1, std::vector<__int128>(pairs.size(), 0));
  if (static_cast<int>(pairs.size()) != n - 1) return 0;
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const auto [p, q] = pairs[c];
    if (p == q) continue;
    if (p >= 2) a[p - 2][c] += 1;
    if (q >= 2) a[q - 2][c] -= 1;
  }
  return static_cast<int>(bareiss_determinant(a));
}

// --- arithmetic modulo a prime ------------------------------------------------

inline constexpr std::uint64_t prime = 2305843009213693951ULL;  // 2^61 - 1

inline std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(a) * b) % prime);
}
inline std::uint64_t add_mod(std::uint64_t a, std::uint64_t b) { return (a + b) % prime; }
inline std::uint64_t sub_mod(std::uint64_t a, std::uint64_t b) { return (a + prime - b) % prime; }
inline std::uint64_t pow_mod(std::uint64_t a, std::uint64_t e) {
  std::uint64_t r = 1;
  for (; e; e >>= 1, a = mul_mod(a, a))
    if (e & 1) r = mul_mod(r, a);
  return r;
}
inline std::uint64_t from_signed(long long v) {
  long long m = v % static_cast<long long>(prime);
  return static_cast<std::uint64_t>(m < 0 ? m + static_cast<long long>(prime) : m);
}

inline std::uint64_t determinant_mod(std::vector<std::vector<std::uint64_t>> a) {
  const std::size_t n = a.size();
  std::uint64_t det = 1;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    while (p < n && a[p][k] == 0) ++p;
    if (p == n) return 0;
    if (p != k) {
      std::swap(a[p], a[k]);
      det = sub_mod(0, det);
    }
    det = mul_mod(det, a[k][k]);
    const std::uint64_t inverse = pow_mod(a[k][k], prime - 2);
    for (std::size_t i = k + 1; i < n; ++i) {
      const std::uint64_t f = mul_mod(a[i][k], inverse);
      for (std::size_t j = k; j < n; ++j) a[i][j] = sub_mod(a[i][j], mul_mod(f, a[k][j]));
    }
  }
  return det;
}

// One edge of a nodal matrix: its two pairs, its value and whether it is
// forced (its value then only marks which trees must contain it).
struct weighted_edge {
  int i1, i2, v1, v2;
  std::uint64_t value;
  bool forced;
};

// The sum over the common trees that contain every forced edge of the
// product of their two incidence determinants and the values of their other
// edges: the coefficient of the product of the forced edges' variables in
// det(A_i diag(y) A_v^T), which is multilinear in every y, taken by
// inclusion and exclusion over the forced edges.
inline std::uint64_t two_graph_determinant(int n, const std::vector<weighted_edge>& edges) {
  std::vector<std::size_t> forced;
  for (std::size_t k = 0; k < edges.size(); ++k)
    if (edges[k].forced) forced.push_back(k);
  std::uint64_t total = 0;
  for (unsigned mask = 0; mask < (1u << forced.size()); ++mask) {
    std::vector<std::vector<std::uint64_t>> y(n - 1, std::vector<std::uint64_t>(n - 1, 0));
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const weighted_edge& e = edges[k];
      std::uint64_t value = e.value;
      if (e.forced) {
        const std::size_t f = std::find(forced.begin(), forced.end(), k) - forced.begin();
        value = (mask >> f) & 1u;
      }
      if (value == 0) continue;
      // The rank-one contribution value * a_i a_v^T, a = +1 at node1, -1 at node2.
      const int ri[2] = {e.i1, e.i2}, rv[2] = {e.v1, e.v2};
      for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t) {
          if (ri[s] < 2 || rv[t] < 2) continue;
          const std::uint64_t term = (s == t) ? value : sub_mod(0, value);
          y[ri[s] - 2][rv[t] - 2] = add_mod(y[ri[s] - 2][rv[t] - 2], term);
        }
    }
    const std::uint64_t d = determinant_mod(y);
    const bool odd = (forced.size() - static_cast<std::size_t>(__builtin_popcount(mask))) % 2 == 1;
    total = odd ? sub_mod(total, d) : add_mod(total, d);
  }
  return total;
}

// --- reading a term store back --------------------------------------------------

using exponent_key = std::pair<int, std::vector<int>>;  // power, 104 exponents

inline std::map<exponent_key, int> stored_terms(const trees::term_store& store) {
  std::map<exponent_key, int> terms;
  for (int p = 0; p < limits::powers; ++p)
    for (int k = 0; k < store.power_count[p]; ++k) {
      const trees::term_row& row = trees::row_of(store, store.poly[k][p]);
      std::vector<int> exponents(limits::symbols, 0);
      std::copy(row.exponents, row.exponents + store.row_counters, exponents.begin());
      terms[{p, exponents}] += row.coefficient;
    }
  return terms;
}

// The layout every completed insertion leaves behind.
inline ::testing::AssertionResult store_invariants_hold(const trees::term_store& store) {
  if (store.term_count >= store.termlist_size) return ::testing::AssertionFailure() << "no spare term row";
  std::vector<int> listed(store.term_count, 0);
  int total = 0;
  for (int p = 0; p < limits::powers; ++p) {
    if (store.power_count[p] + 1 >= store.poly_size)
      return ::testing::AssertionFailure() << "column " << p << " fills poly";
    total += store.power_count[p];
    for (int k = 0; k < store.power_count[p]; ++k) {
      const int r = store.poly[k][p];
      if (r < 0 || r >= store.term_count) return ::testing::AssertionFailure() << "row " << r << " out of range";
      ++listed[r];
      if (trees::row_of(store, r).mark != 0) return ::testing::AssertionFailure() << "mark set on row " << r;
      if (k > 0) {
        const auto& a = trees::row_of(store, store.poly[k - 1][p]).exponents;
        const auto& b = trees::row_of(store, r).exponents;
        if (!std::lexicographical_compare(b, b + store.row_counters, a, a + store.row_counters))
          return ::testing::AssertionFailure() << "column " << p << " not strictly descending at " << k;
      }
    }
  }
  if (total != store.term_count) return ::testing::AssertionFailure() << "rows listed " << total;
  for (int r = 0; r < store.term_count; ++r)
    if (listed[r] != 1) return ::testing::AssertionFailure() << "row " << r << " listed " << listed[r] << " times";
  return ::testing::AssertionSuccess();
}

// --- direct insertions ------------------------------------------------------------

// Edge e of the edge list carries symbol e, so a list of edge numbers is a
// list of symbols.
inline void symbols_are_edge_numbers() {
  for (int e = 1; e <= limits::max_edges; ++e) formula::dbranchmap[e] = e;
}

// Inserts term number i: its symbols are the set bits of i + 1 (symbol
// b + 1 for bit b), so different i give different exponent vectors.
inline int insert_numbered(trees::term_store& store, int i, int power, int sign = 1) {
  int edges[32];
  int count = 0;
  for (int b = 0; b < 31; ++b)
    if (((i + 1) >> b) & 1) edges[count++] = b + 1;
  return trees::insert_term(sign, power, count, edges, store);
}

// Captures everything printed while f runs.
template <class F>
std::string captured(F&& f) {
  std::string out;
  console::capture_output(&out);
  f();
  console::capture_output(nullptr);
  return out;
}

}  // namespace tree_test
