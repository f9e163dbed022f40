// Counts the common spanning trees of the current graph and the voltage
// graph of every formula listed in a graph file, with Boost.Graph's
// two-graph enumeration, building no terms. The edges that every counted
// tree must hold (the anchor edge and the forced port and op-amp edges) are
// contracted in both graphs first, since the library knows no forced edges.
//
// Graph file: per formula a line "formula <nodes> <edges>" followed by one
// line per edge "<class> <i1> <i2> <v1> <v2>", nodes numbered from 1.
// Prints "formula <k> common_trees <n>" per formula and
// "total <n> delivered <m>" (m: edge sets the library delivered).
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/two_graphs_common_spanning_trees.hpp>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using edge_descriptor = boost::graph_traits<graph>::edge_descriptor;

struct edge_row {
  int cls, i1, i2, v1, v2;
};

struct union_find {
  std::vector<int> parent;
  explicit union_find(int n) : parent(n + 1) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); }
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    parent[a] = b;
    return true;
  }
};

// Counts what the library delivers, and how many of the delivered edge sets
// really are spanning trees of both graphs: on some multigraphs the library
// also delivers sets that close a cycle in one graph, which are not counted.
struct counter {
  const std::vector<std::pair<int, int>>* i_ends;
  const std::vector<std::pair<int, int>>* v_ends;
  int nodes;
  long long* delivered;
  long long* common;
  static bool is_tree(const std::vector<std::pair<int, int>>& ends, const std::vector<bool>& in, int nodes) {
    union_find uf(nodes);
    int joined = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
      if (!in[k]) continue;
      if (!uf.join(ends[k].first, ends[k].second)) return false;
      ++joined;
    }
    return joined == nodes - 1;
  }
  template <typename Seq>
  void operator()(const Seq& in) {
    ++*delivered;
    std::vector<bool> set(in.begin(), in.end());
    if (is_tree(*i_ends, set, nodes) && is_tree(*v_ends, set, nodes)) ++*common;
  }
};

long long delivered_total = 0;

long long common_trees(int nodes, const std::vector<edge_row>& edges) {
  union_find ig(nodes), vg(nodes);
  std::vector<bool> forced(edges.size());
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const edge_row& e = edges[k];
    forced[k] = k == 0 || (e.cls & 7) != 0;
    if (!forced[k]) continue;
    if (!ig.join(e.i1, e.i2) || !vg.join(e.v1, e.v2)) return 0;  // a forced edge closes a cycle
  }
  // Renumber the contracted nodes of each graph from 0.
  std::vector<int> inum(nodes + 1, -1), vnum(nodes + 1, -1);
  int icount = 0, vcount = 0;
  for (int n = 1; n <= nodes; ++n) {
    if (inum[ig.find(n)] < 0) inum[ig.find(n)] = icount++;
    if (vnum[vg.find(n)] < 0) vnum[vg.find(n)] = vcount++;
  }
  if (icount != vcount) return 0;
  if (icount == 1) return 1;
  graph i_graph(icount), v_graph(vcount);
  std::vector<edge_descriptor> i_order, v_order;
  std::vector<std::pair<int, int>> i_ends, v_ends;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (forced[k]) continue;
    const edge_row& e = edges[k];
    const int a = inum[ig.find(e.i1)], b = inum[ig.find(e.i2)];
    const int c = vnum[vg.find(e.v1)], d = vnum[vg.find(e.v2)];
    if (a == b || c == d) continue;  // a loop in either graph is in no tree
    i_ends.emplace_back(a, b);
    v_ends.emplace_back(c, d);
    i_order.push_back(boost::add_edge(a, b, i_graph).first);
    v_order.push_back(boost::add_edge(c, d, v_graph).first);
  }
  if (i_order.empty()) return 0;
  long long count = 0, delivered = 0;
  std::vector<bool> in_tree(i_order.size(), false);
  boost::two_graphs_common_spanning_trees(i_graph, i_order, v_graph, v_order,
                                          counter{&i_ends, &v_ends, icount, &delivered, &count}, in_tree);
  delivered_total += delivered;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GRAPHFILE\n", argv[0]);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "r");
  if (!in) return 2;
  long long total = 0;
  int nodes, count, formula = 0;
  while (std::fscanf(in, " formula %d %d", &nodes, &count) == 2) {
    std::vector<edge_row> edges(count);
    for (edge_row& e : edges)
      if (std::fscanf(in, "%d %d %d %d %d", &e.cls, &e.i1, &e.i2, &e.v1, &e.v2) != 5) return 2;
    const long long n = common_trees(nodes, edges);
    std::printf("formula %d common_trees %lld\n", ++formula, n);
    total += n;
  }
  std::printf("total %lld delivered %lld\n", total, delivered_total);
  return 0;
}
