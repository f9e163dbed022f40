// Simplification during generation: thresholds per power of s are lowered
// until the heavy trees found make up every coefficient within bound, as
// measured against the exact coefficients; then the band check of the whole
// function tightens the bound as after generation.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "approx/approx.h"
#include "approx/approx_internal.h"

namespace approx {

namespace {

// Bounding frequencies: the radii the exact coefficients were best taken
// from (each is where its power of s weighs most), at most eight of them.
std::vector<real> bounding_frequencies(const exact_polynomial& num, const exact_polynomial& den) {
  // The zero test runs first because a coefficient lost in its rounding has no meaningful best
  // radius. The two polynomials are pooled so that both searches use the same frequencies.
  std::vector<real> radii;
  for (const exact_polynomial* p : {&num, &den})
    for (std::size_t k = 0; k < p->value.size(); ++k)
      if (!is_zero(*p, static_cast<int>(k))) radii.push_back(p->radius[k]);
  std::sort(radii.begin(), radii.end());
  // Both polynomials draw their radii from the same fixed grid, so repeated ones are exactly equal
  // and unique can drop them once sorted.
  radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
  // With every coefficient zero there is still one frequency to hand to the search.
  if (radii.empty()) return {1};
  constexpr std::size_t most = 8;
  if (radii.size() <= most) return radii;
  std::vector<real> picked;
  // Indices are spread evenly, with the smallest and largest radius included: 15 radii give 0, 2,
  // 4 up to 14, and 9 radii give 0 to 6 and then 8. None repeats, since this point needs more than
  // eight radii.
  for (std::size_t i = 0; i < most; ++i) picked.push_back(radii[i * (radii.size() - 1) / (most - 1)]);
  return picked;
}

// One polynomial's thresholds and what they found.
struct polynomial_search {
  // Both pointers are borrowed, so the graph and the exact polynomial must stay in place as long
  // as the search is used.
  const network_graph* graph;
  const exact_polynomial* exact;
  std::vector<real> weight;  // band_weights of the polynomial
  // Natural logarithm of the threshold for each power of s; infinity marks a power that is not
  // searched for. It is kept from one bound to the next.
  std::vector<real> tau_log;
  std::vector<std::vector<term>> found;
};

// Lowers thresholds until every coefficient's found terms are within bound
// of it; false when a search ran out of states.
bool search_until_within(polynomial_search& p, const std::vector<real>& omegas, double bound, long max_states,
                         long& states) {
  const int degree = static_cast<int>(p.exact->value.size()) - 1;
  // Only new entries are filled with infinity. On a later call with another bound the thresholds
  // already reached survive, so the search resumes there.
  p.tau_log.resize(degree + 1, std::numeric_limits<real>::infinity());
  for (int k = 0; k <= degree; ++k) {
    if (is_zero(*p.exact, k)) continue;
    // The tiny fraction of the coefficient keeps the logarithm finite when the allowed error is
    // zero.
    const real start = std::log(std::max(allowed_error(*p.exact, p.weight, k, bound), std::fabs(p.exact->value[k]) * real(1e-30)));
    p.tau_log[k] = std::min(p.tau_log[k], start);
  }
  // Running through all the rounds counts as failure, just like a search that runs out of states.
  for (int round = 0; round < 200; ++round) {
    bool complete = false;
    long used = 0;
    p.found = dominant_terms(*p.graph, p.tau_log, omegas, max_states, complete, used);
    states += used;
    if (!complete) return false;
    bool within = true;
    for (int k = 0; k <= degree; ++k) {
      if (is_zero(*p.exact, k)) continue;
      real sum = 0;
      for (const term& t : p.found[k]) sum += t.value;
      // The exact coefficient is itself uncertain, so four times its error is granted on top;
      // without it a very small bound could ask for more agreement than the reference can show.
      if (std::fabs(p.exact->value[k] - sum) > allowed_error(*p.exact, p.weight, k, bound) + 4 * p.exact->error[k]) {
        // Only the powers that missed are lowered, each by a factor of eight: a threshold of 1e-3
        // becomes 1.25e-4. Powers already within bound keep theirs and do not enlarge the next
        // search.
        p.tau_log[k] -= std::log(real(8));
        within = false;
      }
    }
    if (within) return true;
  }
  return false;
}

}  // namespace

// Counts the spanning trees of the current graph that contain all forced edges, by the matrix-tree
// theorem: forced edges are contracted, then a reduced Laplacian's determinant is taken. Common
// trees must also be trees of the voltage graph, so this is an upper bound. Three unforced edges
// in a triangle give the rows 2 -1 and -1 2, hence 3.
long double tree_count_bound(const network_graph& graph) {
  std::vector<int> group(graph.nodes + 1);
  std::iota(group.begin(), group.end(), 0);
  auto find = [&group](int x) {
    while (group[x] != x) x = group[x] = group[group[x]];
    return x;
  };
  for (const graph_edge& e : graph.edges)
    if (e.role == edge_role::forced) group[find(e.i1)] = find(e.i2);
  // Only the representative of a group gets a number, so index must be read through find; other
  // nodes keep -1.
  std::vector<int> index(graph.nodes + 1, -1);
  int n = 0;
  for (int v = 1; v <= graph.nodes; ++v)
    if (find(v) == v) index[v] = n++;
  // The forced edges already join all nodes, which leaves one way to complete the tree: adding
  // nothing.
  if (n <= 1) return 1;
  const int m = n - 1;  // the last group is the reference
  std::vector<real> lap(static_cast<std::size_t>(m) * m, 0);
  for (const graph_edge& e : graph.edges) {
    if (e.role == edge_role::forced) continue;
    const int a = index[find(e.i1)], b = index[find(e.i2)];
    // Within one contracted group the edge is a loop, which no tree can contain.
    if (a == b) continue;
    // The reference group's row and column are left out, as the full Laplacian is always singular.
    // Parallel edges add up, so each counts as a separate choice.
    if (a < m) lap[a * m + a] += 1;
    if (b < m) lap[b * m + b] += 1;
    if (a < m && b < m) lap[a * m + b] -= 1, lap[b * m + a] -= 1;
  }
  real det = 1;
  for (int c = 0; c < m; ++c) {
    int pivot = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(lap[r * m + c]) > std::fabs(lap[pivot * m + c])) pivot = r;
    // No pivot left means that the groups are not connected, so there is no tree at all.
    if (lap[pivot * m + c] == 0) return 0;
    if (pivot != c)
      for (int k = 0; k < m; ++k) std::swap(lap[c * m + k], lap[pivot * m + k]);
    det *= lap[c * m + c];
    for (int r = c + 1; r < m; ++r) {
      const real f = lap[r * m + c] / lap[c * m + c];
      for (int k = c; k < m; ++k) lap[r * m + k] -= f * lap[c * m + k];
    }
  }
  // A tree count is whole, so rounding removes the elimination's small errors. The absolute value
  // makes up for the row swaps, whose sign changes are not tracked above.
  return std::fabs(std::round(det));
}

int simplify_by_search(const network_graph& num, const network_graph& den, int sign, double eps,
                       double band_low_hz, double band_high_hz, approx_function& result, std::string& error,
                       long max_states) {
  // This has to come first: the frequencies and weights below are computed from the exact
  // polynomials and the band held in result.
  if (begin_result(result, num, den, sign, eps, generation::during, band_low_hz, band_high_hz, error)) return 1;
  result.num.exact_terms = tree_count_bound(num);
  result.den.exact_terms = tree_count_bound(den);
  // The term numbers just set are bounds, not the outcome of an enumeration.
  result.num.counted = result.den.counted = false;
  const std::vector<real> omegas = bounding_frequencies(result.num.exact, result.den.exact);
  polynomial_search ps[2] = {
      {&num, &result.num.exact, band_weights(result.num.exact, result.band_low_hz, result.band_high_hz), {}, {}},
      {&den, &result.den.exact, band_weights(result.den.exact, result.band_low_hz, result.band_high_hz), {}, {}}};
  // Carries a failure out of the callback, whose true return also stands for a bound that has
  // become tiny.
  bool failed = false;
  long states = 0;
  tighten_for_band(result, [&](double bound) {
    for (polynomial_search& p : ps)
      if (!search_until_within(p, omegas, bound, max_states, states)) failed = true;
    if (failed) return true;
    approx_polynomial* out[2] = {&result.num, &result.den};
    for (int i = 0; i < 2; ++i) {
      out[i]->kept = ps[i].found;
      for (std::size_t k = 0; k < out[i]->kept.size(); ++k) {
        std::vector<term>& column = out[i]->kept[k];
        if (is_zero(*ps[i].exact, static_cast<int>(k))) {
          column.clear();
          continue;
        }
        std::vector<real> values;
        for (const term& t : column) values.push_back(t.value);
        // The last lowering by eight may find more terms than the bound needs. Only the leading
        // part of the column stays, so the order in which the search delivers terms decides which
        // survive.
        column.resize(kept_within(values, ps[i].exact->value[k], allowed_error(*ps[i].exact, ps[i].weight, static_cast<int>(k), bound)));
      }
      out[i]->kept_terms = 0;
      for (const auto& column : out[i]->kept) out[i]->kept_terms += static_cast<long>(column.size());
    }
    return bound < 1e-15;
  });
  if (failed) {
    error = "the search for the dominant terms ran out of states before the bound was met";
    return 1;
  }
  return 0;
}

}  // namespace approx
