// Simplification during generation: the common trees whose terms are heavy
// at the design point, found without visiting the light ones. The search
// contracts or deletes one edge at a time, like the exact enumeration; a
// branch is left out when no completion can reach the threshold of any power
// of s it can still give. A tree of power k has |t| w^k = K(w) prod |y_e(jw)|
// over its edges at every frequency w (K the product of the ohm-unit
// impedances), so the maximum-weight spanning tree of what is left (Kruskal
// in log weights, in both graphs) bounds every completion at each of a few
// frequencies, and the least of those bounds over the frequencies is taken.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "approx/approx.h"
#include "approx/approx_internal.h"
#include "ground/workers.h"

namespace approx {

namespace {

// Logs of weights: double is ample for them (they stay below 1e4 in
// magnitude) and much faster than the wide type of the values.
using log_weight = double;
constexpr log_weight no_threshold = -std::numeric_limits<log_weight>::infinity();

// The search's fixed data and its running state, for one graph.
struct search_state {
  const network_graph* graph = nullptr;
  int nodes = 0;
  int edge_count = 0;
  std::vector<int> order;                       // edges in search order: forced first, then by weight
  std::vector<log_weight> omega_log;            // log of each bounding frequency
  std::vector<std::vector<log_weight>> edge_log;  // edge_log[j][e]: log |y_e| at frequency j
  std::vector<log_weight> factor_log;           // log K at frequency j
  std::vector<std::vector<int>> by_weight;      // by_weight[j]: edges by decreasing edge_log[j]
  std::vector<log_weight> tau_log;              // threshold per power of s (log)
  int degree = 0;
  int capacitors = 0, inductors = 0;
  // Running state.
  std::vector<signed char> status;               // 0 free, 1 contracted, -1 deleted
  std::vector<std::vector<int>> i_label, v_label;  // per depth: component of each node
  std::vector<int> tree;                         // contracted edges
  std::vector<log_weight> tree_log;              // per frequency: log of the contracted edges' |y|
  std::vector<log_weight> bound;                 // per frequency: scratch of promising
  // The heaviest completion of each depth's branch, per graph (0 current,
  // 1 voltage) and frequency. A child whose decision leaves it unchanged
  // (contracting an edge of it, deleting one outside it) takes it over, and
  // reads which edges it holds from the depth that computed it (`owner`).
  struct completion {
    bool valid;
    log_weight best;
    int owner;
  };
  std::vector<std::array<std::vector<completion>, 2>> completions;  // [depth][graph][frequency]
  std::vector<std::array<std::vector<std::vector<char>>, 2>> members;  // [depth][graph][frequency][edge]
  long states = 0;
  long max_states = 0;
  bool stopped = false;
  // Set while the search is being cut into parts: at this depth a branch is
  // recorded in `cuts` (its decisions, in search order) instead of searched.
  int cut_depth = -1;
  std::vector<std::vector<signed char>> cuts;
  // Shared by the parts of one search: their states together, and whether
  // they have run out.
  std::atomic<long>* shared_states = nullptr;
  std::atomic<bool>* shared_stop = nullptr;
  // Found terms: key (exponents per symbol of the table) to term.
  symbol_table symbols;
  std::vector<int> symbol_slot;  // per edge: index into symbols.list, -1 none
  std::vector<std::unordered_map<std::string, term>> columns;
};

// From how many edges a search is cut into parts for the worker threads,
// and how many parts the last search was cut into (for the tests).
struct split_setting {
  int from_edges = 24;
  int last_parts = 0;
};
split_setting split_settings;

// Room for the rounding of the log sums, so that a term of exactly the
// threshold is kept.
log_weight slack(log_weight tau_log) { return 1e-9 * (1 + std::fabs(tau_log)); }

int find(std::vector<int>& parent, int x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

// log of the heaviest spanning tree of the free edges over the components
// of the contracted ones, in one graph at frequency j; -inf when the free
// and contracted edges do not span.
log_weight heaviest_completion(const search_state& st, const std::vector<int>& label, int j, bool current_graph,
                         int components, std::vector<int>& parent, std::vector<char>& member) {
  member.assign(st.edge_count, 0);
  parent.resize(st.nodes + 1);
  for (int n = 1; n <= st.nodes; ++n) parent[n] = n;
  log_weight sum = 0;
  int joined = 0;
  for (int e : st.by_weight[j]) {
    if (st.status[e] != 0) continue;
    const graph_edge& g = st.graph->edges[e];
    const int a = find(parent, label[current_graph ? g.i1 : g.v1]);
    const int b = find(parent, label[current_graph ? g.i2 : g.v2]);
    if (a == b) continue;
    parent[a] = b;
    member[e] = 1;
    sum += st.edge_log[j][e];
    if (++joined == components - 1) break;
  }
  return joined == components - 1 ? sum : no_threshold;
}

// Sign of a common tree: det A_i[T] det A_v[T] of the reduced incidence
// matrices (columns in the same order), from the tree edge that leads to each
// node from the reference node in each graph: the product of the incidence
// entries times the sign of the permutation that matches the two.
int tree_sign(const search_state& st) {
  const int n = st.nodes;
  std::vector<int> via_i(n + 1, -1), via_v(n + 1, -1);
  int sign = 1;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int>& via = pass == 0 ? via_i : via_v;
    std::vector<char> seen(n + 1, 0);
    std::vector<int> stack{1};
    seen[1] = 1;
    while (!stack.empty()) {
      const int x = stack.back();
      stack.pop_back();
      for (int t = 0; t < static_cast<int>(st.tree.size()); ++t) {
        const graph_edge& g = st.graph->edges[st.tree[t]];
        const int a = pass == 0 ? g.i1 : g.v1, b = pass == 0 ? g.i2 : g.v2;
        const int y = a == x ? b : b == x ? a : 0;
        if (y == 0 || seen[y]) continue;
        seen[y] = 1;
        via[y] = t;
        sign *= (y == a) ? 1 : -1;  // incidence +1 at the first end
        stack.push_back(y);
      }
    }
  }
  // Permutation node -> node: the node the v-graph reaches through the edge
  // by which the i-graph reaches this one.
  std::vector<int> node_of_v(st.tree.size(), 0);
  for (int y = 2; y <= n; ++y) node_of_v[via_v[y]] = y;
  std::vector<char> done(n + 1, 0);
  for (int y = 2; y <= n; ++y) {
    if (done[y]) continue;
    int length = 0;
    for (int x = y; !done[x]; x = node_of_v[via_i[x]]) done[x] = 1, ++length;
    if (length % 2 == 0) sign = -sign;
  }
  return sign;
}

void take_tree(search_state& st) {
  int power = 0;
  log_weight magnitude_log = 0;
  real value = tree_sign(st);
  const int coefficient = static_cast<int>(value);
  std::vector<int> exponents(st.symbols.list.size(), 0);
  for (int e = 0; e < st.edge_count; ++e) {
    const graph_edge& g = st.graph->edges[e];
    const int slot = st.symbol_slot[e];
    if (slot < 0) continue;
    const bool in_tree = st.status[e] == 1;
    if (in_tree == ohm_unit(g.role)) continue;  // contributes nothing in the polynomial form
    ++exponents[slot];
    value *= g.value;
    magnitude_log += static_cast<log_weight>(std::log(std::fabs(g.value)));
    if (g.role == edge_role::capacitance || g.role == edge_role::inductance) ++power;
  }
  if (power > st.degree || magnitude_log < st.tau_log[power] - slack(st.tau_log[power])) return;
  std::string key(reinterpret_cast<const char*>(exponents.data()), exponents.size() * sizeof(int));
  auto [it, fresh] = st.columns[power].try_emplace(key, term{0, 0, {}});
  term& t = it->second;
  if (fresh)
    for (std::size_t s = 0; s < exponents.size(); ++s)
      if (exponents[s] > 0) t.symbols.push_back({st.symbols.list[s].symbol, exponents[s]});
  t.value += value;
  t.coefficient += coefficient;
}

// Whether some completion of the current branch can reach a threshold.
// Whether the bounds (log, per frequency) let some power in k_low..k_high
// reach its threshold.
bool reaches_threshold(const search_state& st, int k_low, int k_high) {
  for (int k = k_low; k <= k_high; ++k) {
    log_weight least = std::numeric_limits<log_weight>::infinity();
    for (std::size_t j = 0; j < st.bound.size(); ++j) least = std::min(least, st.bound[j] - k * st.omega_log[j]);
    if (least >= st.tau_log[k] - slack(st.tau_log[k])) return true;
  }
  return false;
}

// Whether some completion of the current branch can reach a threshold. The
// current graph's bounds come first; the voltage graph's, which can only
// lower them, are taken where those did not already decide.
bool promising(search_state& st, int depth, std::vector<int>& parent) {
  const int contracted = static_cast<int>(st.tree.size());
  const int left = st.nodes - 1 - contracted;
  int c_in = 0, c_free = 0, l_out = 0, l_free = 0;
  for (int e = 0; e < st.edge_count; ++e) {
    const edge_role r = st.graph->edges[e].role;
    const bool free = st.status[e] == 0;
    if (r == edge_role::capacitance) {
      if (st.status[e] == 1) ++c_in;
      else if (free) ++c_free;
    } else if (r == edge_role::inductance) {
      if (st.status[e] == -1) ++l_out;
      else if (free) ++l_free;
    }
  }
  const int k_low = c_in + l_out + std::max(0, l_free - left);
  const int k_high = std::min(st.degree, c_in + std::min(c_free, left) + l_out + l_free);
  if (k_low > k_high) return false;
  bool any_threshold = false;
  for (int k = k_low; k <= k_high; ++k) any_threshold = any_threshold || st.tau_log[k] == no_threshold;
  const int components = st.nodes - contracted;
  const std::size_t frequencies = any_threshold ? 1 : st.omega_log.size();
  for (int g = 0; g < 2; ++g)
    for (auto& c : st.completions[depth][g]) c.valid = false;
  auto completion_of = [&](int g, std::size_t j) {
    search_state::completion& c = st.completions[depth][g][j];
    if (depth > 0) {
      const search_state::completion& above = st.completions[depth - 1][g][j];
      const int e = st.order[depth - 1];
      if (above.valid) {
        const bool member = st.members[above.owner][g][j][e] != 0;
        if (st.status[e] == 1 && member) {
          c = {true, above.best - st.edge_log[j][e], above.owner};
          return c.best;
        }
        if (st.status[e] == -1 && !member) {
          c = above;
          return c.best;
        }
      }
    }
    const std::vector<int>& label = g == 0 ? st.i_label[depth] : st.v_label[depth];
    const log_weight best = heaviest_completion(st, label, static_cast<int>(j), g == 0, components, parent,
                                          st.members[depth][g][j]);
    c = {best != no_threshold, best, depth};
    return best;
  };
  for (std::size_t j = 0; j < frequencies; ++j) {
    const log_weight best = completion_of(0, j);
    if (best == no_threshold) return false;
    st.bound[j] = st.factor_log[j] + st.tree_log[j] + best;
  }
  if (!any_threshold && !reaches_threshold(st, k_low, k_high)) return false;
  for (std::size_t j = 0; j < frequencies; ++j) {
    const log_weight best = completion_of(1, j);
    if (best == no_threshold) return false;
    st.bound[j] = std::min(st.bound[j], st.factor_log[j] + st.tree_log[j] + best);
  }
  return any_threshold || reaches_threshold(st, k_low, k_high);
}

void relabel(std::vector<int>& label, int from, int to) {
  for (int& l : label)
    if (l == from) l = to;
}

// Counts one state; false once the search (all its parts) has run out.
bool count_state(search_state& st) {
  ++st.states;
  if (!st.shared_states) {
    if (st.states > st.max_states) st.stopped = true;
    return !st.stopped;
  }
  constexpr long batch = 4096;
  if (st.states % batch == 0 && st.shared_states->fetch_add(batch) + batch > st.max_states) st.shared_stop->store(true);
  if (st.shared_stop->load(std::memory_order_relaxed)) st.stopped = true;
  return !st.stopped;
}

void search(search_state& st, int depth, int position, std::vector<int>& parent) {
  if (st.stopped || !count_state(st)) return;
  if (static_cast<int>(st.tree.size()) == st.nodes - 1) {
    take_tree(st);
    return;
  }
  if (depth == st.cut_depth) {
    std::vector<signed char> decisions(depth);
    for (int p = 0; p < depth; ++p) decisions[p] = st.status[st.order[p]];
    st.cuts.push_back(std::move(decisions));
    return;
  }
  if (position == st.edge_count) return;
  if (!promising(st, depth, parent)) return;
  const int e = st.order[position];
  const graph_edge& g = st.graph->edges[e];
  const std::vector<int>& il = st.i_label[depth];
  const std::vector<int>& vl = st.v_label[depth];
  const bool can_contract = il[g.i1] != il[g.i2] && vl[g.v1] != vl[g.v2];
  if (can_contract) {
    st.i_label[depth + 1] = il;
    st.v_label[depth + 1] = vl;
    relabel(st.i_label[depth + 1], il[g.i1], il[g.i2]);
    relabel(st.v_label[depth + 1], vl[g.v1], vl[g.v2]);
    st.status[e] = 1;
    st.tree.push_back(e);
    for (std::size_t j = 0; j < st.tree_log.size(); ++j) st.tree_log[j] += st.edge_log[j][e];
    search(st, depth + 1, position + 1, parent);
    for (std::size_t j = 0; j < st.tree_log.size(); ++j) st.tree_log[j] -= st.edge_log[j][e];
    st.tree.pop_back();
  }
  if (g.role != edge_role::forced) {
    st.status[e] = -1;
    // The labels of this depth stand: deleting joins nothing.
    st.i_label[depth + 1] = il;
    st.v_label[depth + 1] = vl;
    search(st, depth + 1, position + 1, parent);
  }
  st.status[e] = 0;
}

// Brings a fresh copy of the prepared state to the branch of the given
// decisions, as the search would have left it there.
void replay(search_state& st, const std::vector<signed char>& decisions) {
  for (int p = 0; p < static_cast<int>(decisions.size()); ++p) {
    const int e = st.order[p];
    const graph_edge& g = st.graph->edges[e];
    st.i_label[p + 1] = st.i_label[p];
    st.v_label[p + 1] = st.v_label[p];
    st.status[e] = decisions[p];
    if (decisions[p] == 1) {
      relabel(st.i_label[p + 1], st.i_label[p][g.i1], st.i_label[p][g.i2]);
      relabel(st.v_label[p + 1], st.v_label[p][g.v1], st.v_label[p][g.v2]);
      st.tree.push_back(e);
      for (std::size_t j = 0; j < st.tree_log.size(); ++j) st.tree_log[j] += st.edge_log[j][e];
    }
  }
}

// Adds the terms of one part's columns into the merged ones.
void merge_columns(std::vector<std::unordered_map<std::string, term>>& into,
                   std::vector<std::unordered_map<std::string, term>>& from) {
  for (std::size_t k = 0; k < from.size(); ++k)
    for (auto& [key, t] : from[k]) {
      auto [it, fresh] = into[k].try_emplace(key, std::move(t));
      if (!fresh) {
        it->second.value += t.value;
        it->second.coefficient += t.coefficient;
      }
    }
}

// Searches from the prepared state, cut into parts for the worker threads
// where the graph is large enough to pay for them. The parts' terms are
// merged in the order of the parts, so the result does not depend on the
// threads.
void run_search(search_state& st) {
  std::vector<int> parent;
  split_settings.last_parts = 0;
  if (workers::count() < 2 || st.edge_count < split_settings.from_edges) {
    search(st, 0, 0, parent);
    return;
  }
  // Cut deep enough for some 256 parts, whatever the number of threads (so
  // the parts, and the order their terms are merged in, are always the
  // same); the first cut is past the forced edges, which branch nothing.
  int forced = 0;
  while (forced < st.edge_count && st.graph->edges[st.order[forced]].role == edge_role::forced) ++forced;
  const search_state prepared = st;
  for (int depth = forced + 6;; depth += 3) {
    st = prepared;
    st.cut_depth = std::min(depth, st.edge_count);
    search(st, 0, 0, parent);
    if (st.stopped || st.cuts.size() >= 256 || st.cut_depth == st.edge_count) break;
  }
  std::vector<std::vector<signed char>> cuts = std::move(st.cuts);
  split_settings.last_parts = static_cast<int>(cuts.size());
  st.cuts.clear();
  st.cut_depth = -1;
  std::atomic<long> states{st.states};
  std::atomic<bool> stop{st.stopped};
  std::vector<std::vector<std::unordered_map<std::string, term>>> parts(cuts.size());
  std::vector<long> part_states(cuts.size(), 0);
  workers::run_parts(static_cast<int>(cuts.size()), [&](int i) {
    search_state local = prepared;
    local.shared_states = &states;
    local.shared_stop = &stop;
    replay(local, cuts[i]);
    std::vector<int> scratch;
    const int depth = static_cast<int>(cuts[i].size());
    search(local, depth, depth, scratch);
    parts[i] = std::move(local.columns);
    part_states[i] = local.states;
  });
  for (std::size_t i = 0; i < parts.size(); ++i) {
    merge_columns(st.columns, parts[i]);
    st.states += part_states[i];
  }
  st.stopped = st.stopped || stop.load();
}

}  // namespace

void split_searches_from(int edges) { split_settings.from_edges = edges; }
int parts_of_last_search() { return split_settings.last_parts; }

std::vector<std::vector<term>> dominant_terms(const network_graph& graph, const std::vector<real>& tau_log,
                                             const std::vector<real>& omegas, long max_states, bool& complete,
                                             long& states) {
  search_state st;
  st.graph = &graph;
  st.nodes = graph.nodes;
  st.edge_count = static_cast<int>(graph.edges.size());
  st.degree = graph.reactive;
  st.tau_log.assign(tau_log.begin(), tau_log.end());
  st.tau_log.resize(st.degree + 1, std::numeric_limits<log_weight>::infinity());
  st.max_states = max_states;
  st.symbols = symbols_of(graph);
  st.symbol_slot.assign(st.edge_count, -1);
  for (int e = 0; e < st.edge_count; ++e)
    for (std::size_t s = 0; s < st.symbols.list.size(); ++s)
      if (st.symbols.list[s].symbol == graph.edges[e].symbol && graph.edges[e].symbol != 0)
        st.symbol_slot[e] = static_cast<int>(s);
  for (real w : omegas) st.omega_log.push_back(static_cast<log_weight>(std::log(w)));
  st.edge_log.assign(omegas.size(), std::vector<log_weight>(st.edge_count, 0));
  st.factor_log.assign(omegas.size(), 0);
  st.tree_log.assign(omegas.size(), 0);
  st.bound.assign(omegas.size(), 0);
  st.by_weight.resize(omegas.size());
  for (std::size_t j = 0; j < omegas.size(); ++j) {
    const log_weight lw = st.omega_log[j];
    for (int e = 0; e < st.edge_count; ++e) {
      const graph_edge& g = graph.edges[e];
      const log_weight lv =
          g.role == edge_role::forced || g.role == edge_role::unit ? 0 : static_cast<log_weight>(std::log(std::fabs(g.value)));
      switch (g.role) {
        case edge_role::conductance: st.edge_log[j][e] = lv; break;
        case edge_role::resistance: st.edge_log[j][e] = -lv; st.factor_log[j] += lv; break;
        case edge_role::capacitance: st.edge_log[j][e] = lv + lw; break;
        case edge_role::inductance: st.edge_log[j][e] = -lv - lw; st.factor_log[j] += lv + lw; break;
        default: break;
      }
    }
    st.by_weight[j].resize(st.edge_count);
    std::iota(st.by_weight[j].begin(), st.by_weight[j].end(), 0);
    std::stable_sort(st.by_weight[j].begin(), st.by_weight[j].end(),
                     [&](int a, int b) { return st.edge_log[j][a] > st.edge_log[j][b]; });
  }
  // Search order: forced edges, then the heaviest at the middle frequency first.
  const std::size_t middle = omegas.size() / 2;
  for (int e = 0; e < st.edge_count; ++e)
    if (graph.edges[e].role == edge_role::forced) st.order.push_back(e);
  if (omegas.empty()) {
    for (int e = 0; e < st.edge_count; ++e)
      if (graph.edges[e].role != edge_role::forced) st.order.push_back(e);
  } else {
    for (int e : st.by_weight[middle])
      if (graph.edges[e].role != edge_role::forced) st.order.push_back(e);
  }
  st.status.assign(st.edge_count, 0);
  st.i_label.assign(st.nodes + 2 + st.edge_count, std::vector<int>(st.nodes + 1));
  st.v_label.assign(st.nodes + 2 + st.edge_count, std::vector<int>(st.nodes + 1));
  std::iota(st.i_label[0].begin(), st.i_label[0].end(), 0);
  std::iota(st.v_label[0].begin(), st.v_label[0].end(), 0);
  st.columns.resize(st.degree + 1);
  st.completions.resize(st.edge_count + 1);
  st.members.resize(st.edge_count + 1);
  for (int d = 0; d <= st.edge_count; ++d)
    for (int g = 0; g < 2; ++g) {
      st.completions[d][g].assign(omegas.size(), {false, 0, 0});
      st.members[d][g].assign(omegas.size(), std::vector<char>(st.edge_count, 0));
    }
  run_search(st);
  complete = !st.stopped;
  states = st.states;
  std::vector<std::vector<term>> result(st.degree + 1);
  for (int k = 0; k <= st.degree; ++k) {
    for (auto& [key, t] : st.columns[k])
      if (t.coefficient != 0) result[k].push_back(std::move(t));
    std::sort(result[k].begin(), result[k].end(), [](const term& a, const term& b) {
      if (std::fabs(a.value) != std::fabs(b.value)) return std::fabs(a.value) > std::fabs(b.value);
      return std::lexicographical_compare(a.symbols.begin(), a.symbols.end(), b.symbols.begin(), b.symbols.end(),
                                          [](const symbol_power& x, const symbol_power& y) {
                                            return x.symbol != y.symbol ? x.symbol < y.symbol : x.exponent < y.exponent;
                                          });
    });
  }
  return result;
}

std::vector<std::vector<term>> all_terms_by_search(const network_graph& graph) {
  bool complete = false;
  long states = 0;
  return dominant_terms(graph, std::vector<real>(graph.reactive + 1, -std::numeric_limits<real>::infinity()), {1},
                        1L << 40, complete, states);
}

}  // namespace approx
