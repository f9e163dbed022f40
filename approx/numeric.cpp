// Numeric evaluation of a topological function from its edge list: the sum
// over the common trees equals a bordered determinant of the two graphs'
// incidence matrices, evaluated at complex s by LU decomposition with partial
// pivoting; the polynomial's coefficients follow by interpolation on circles.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "approx/approx.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"

namespace approx {

namespace {

edge_role role_of_symbol(const char* name) {
  // Only the first letter counts, in either case; any letter not listed is taken as a conductance.
  // The cast is needed because tolower is undefined for negative character values.
  switch (std::tolower(static_cast<unsigned char>(name[0]))) {
    case 'r':
    case 'z':
      return edge_role::resistance;
    case 'l':
    case 'm':
      return edge_role::inductance;
    case 'c':
      return edge_role::capacitance;
    default:
      return edge_role::conductance;
  }
}

// Resistances and inductances divide, so their values must not be zero, which capture_graph
// ensures, and s must not be zero when there is an inductance. A forced edge has no admittance;
// topofun_value handles it as a border.
complex admittance(const graph_edge& e, complex s) {
  switch (e.role) {
    case edge_role::unit: return 1;
    case edge_role::conductance: return e.value;
    case edge_role::resistance: return 1 / e.value;
    case edge_role::capacitance: return s * e.value;
    case edge_role::inductance: return real(1) / (s * e.value);
    case edge_role::forced: break;
  }
  return 0;
}

// Determinant of the n x n matrix a (row major), destroyed on the way.
complex determinant(std::vector<complex>& a, int n) {
  complex det = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    // The squared magnitude orders pivots just as well as the magnitude and saves the square root.
    real best = std::norm(a[c * n + c]);
    for (int r = c + 1; r < n; ++r)
      if (std::norm(a[r * n + c]) > best) best = std::norm(a[r * n + c]), pivot = r;
    if (best == 0) return 0;
    if (pivot != c) {
      // Columns left of c are not read again, so only the rest of the row is swapped. Each swap
      // flips the sign of the determinant.
      for (int k = c; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      det = -det;
    }
    const complex d = a[c * n + c];
    det *= d;
    for (int r = c + 1; r < n; ++r) {
      const complex f = a[r * n + c] / d;
      if (f == complex(0)) continue;
      for (int k = c + 1; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
    }
  }
  return det;
}

// Radii of the interpolation circles, rad/s: two per decade.
constexpr int radius_count = 41;
real radius_of(int m) { return std::pow(real(10), real(m - 8) / 2); }  // 1e-4 .. 1e16

}  // namespace

int capture_graph(int edge_count, int network_nodes, network_graph& graph, std::string& error) {
  using namespace formula;
  graph = network_graph{};
  graph.nodes = network_nodes;
  // Edge 1 is not captured; the graph takes edges 2 to edge_count.
  for (int e = 2; e <= edge_count; ++e) {
    graph_edge g{i_node1[e], i_node2[e], v_node1[e], v_node2[e], edge_role::forced, 0, 0};
    // Forced is tested as a bit, so it wins whatever other bits are set, while generated must
    // match exactly. The role was preset to forced above, so only the count changes here.
    if (dmap[e] & edge_class::forced) {
      ++graph.forced;
    } else if (dmap[e] == edge_class::generated) {
      g.role = edge_role::unit;
    } else {
      g.symbol = dbranchmap[e];
      g.role = role_of_symbol(netlist::name_of(d0[e]));
      double v = netlist::numeric_value[d0[e]];
      // The value under the edge's own entry goes first, then that of its mapped symbol. Zero
      // means no value and is refused, since resistances and inductances are divided by it later.
      if (v == 0.0) v = netlist::numeric_value[g.symbol];
      if (v == 0.0) {
        error = std::string("element ") + netlist::name_of(d0[e]) + " has no value";
        return 1;
      }
      g.value = v;
      // This count becomes the degree in exact_coefficients, so a reactive element missed here
      // would cut off the highest coefficients.
      if (g.role == edge_role::capacitance || g.role == edge_role::inductance) ++graph.reactive;
    }
    // Node numbers turn into matrix indices later without another check, so a bad one must stop
    // here.
    for (int n : {g.i1, g.i2, g.v1, g.v2})
      if (n < 1 || n > network_nodes) {
        error = "edge list names a node outside the network";
        return 1;
      }
    graph.edges.push_back(g);
  }
  return 0;
}

// Unforced edges fill the node block and each forced edge adds one row and one column. Expanding
// the determinant leaves just the edge sets that are trees in both graphs and contain all forced
// edges, each with the product of its admittances. Two nodes joined by one unforced edge in both
// graphs give simply its admittance.
complex topofun_value(const network_graph& graph, complex s) {
  const int nr = graph.nodes - 1;
  const int n = nr + graph.forced;
  // A single node has only the empty tree, whose product is 1.
  if (n == 0) return 1;
  std::vector<complex> m(static_cast<std::size_t>(n) * n, complex(0));
  // The reference node yields -1, which the tests below skip, so it has no row or column.
  auto row = [](int node) { return node - 2; };  // node 1 is the reference
  int f = 0;
  for (const graph_edge& e : graph.edges) {
    const int ir[2] = {row(e.i1), row(e.i2)};
    const int vc[2] = {row(e.v1), row(e.v2)};
    if (e.role == edge_role::forced) {
      // Current-graph incidence as a column, voltage-graph incidence as a row.
      for (int a = 0; a < 2; ++a) {
        // Adding rather than assigning lets the two ends cancel when they are the same node; the
        // border is then zero and so is the determinant, as no tree holds a loop.
        if (ir[a] >= 0) m[ir[a] * n + nr + f] += a == 0 ? 1 : -1;
        if (vc[a] >= 0) m[(nr + f) * n + vc[a]] += a == 0 ? 1 : -1;
      }
      ++f;
      continue;
    }
    // Rows follow the current graph and columns the voltage graph. Where both node pairs agree
    // this is the usual nodal stamp; where they differ it places a controlled source.
    const complex y = admittance(e, s);
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        if (ir[a] >= 0 && vc[b] >= 0) m[ir[a] * n + vc[b]] += a == b ? y : -y;
  }
  const complex det = determinant(m, n);
  // Each forced edge's border brings a factor of -1. One forced edge from node 2 to node 1 gives
  // the matrix 0 1 over 1 0 with determinant -1, although its only tree counts as 1.
  return graph.forced % 2 ? -det : det;
}

// Multiplying by every R and sL clears the denominators, so a true polynomial in s is left for the
// interpolation. R = 2 parallel to L = 3 has admittance 1/2 + 1/(3s); times 2 and 3s this is 3s +
// 2, of degree 1 for one reactive element.
complex polynomial_value(const network_graph& graph, complex s) {
  complex factor = 1;
  for (const graph_edge& e : graph.edges) {
    if (e.role == edge_role::resistance) factor *= e.value;
    if (e.role == edge_role::inductance) factor *= s * e.value;
  }
  return topofun_value(graph, s) * factor;
}

// Each circle yields all coefficients with one common absolute noise level on a_k r^k. Dividing by
// r^k makes that noise weigh differently for each power, so every coefficient is kept from the
// circle where its own error came out smallest.
exact_polynomial exact_coefficients(const network_graph& graph) {
  const int degree = graph.reactive;
  // Three points more than the degree needs: the coefficients above the
  // degree must vanish, and what they show is the noise of the samples.
  constexpr int spare = 3;
  // A degree of 2 takes 6 points: three for the coefficients and three whose results show the
  // noise.
  const int points = degree + 1 + spare;
  const int size = graph.nodes - 1 + graph.forced;
  const real rounding = std::numeric_limits<real>::epsilon() * 16 * (size + 4);
  exact_polynomial poly;
  poly.value.assign(degree + 1, 0);
  // The infinite error lets the first usable circle win. If no circle is usable, it also makes
  // is_zero report every coefficient as zero.
  poly.error.assign(degree + 1, std::numeric_limits<real>::infinity());
  poly.radius.assign(degree + 1, 0);
  std::vector<complex> samples(points), scaled(points);
  for (int m = 0; m < radius_count; ++m) {
    const real r = radius_of(m);
    real largest = 0;
    // Only the upper half circle is evaluated and the rest mirrored. With 6 points, 0 to 3 are
    // computed, 5 and 4 are copies, and 3 maps onto itself.
    for (int j = 0; j <= points / 2; ++j) {
      const real angle = 2 * std::numbers::pi_v<real> * j / points;
      samples[j] = polynomial_value(graph, std::polar(r, angle));
      if (j > 0) samples[points - j] = std::conj(samples[j]);  // real coefficients
      largest = std::max(largest, std::abs(samples[j]));
    }
    // A circle where the values overflow or all vanish says nothing about the coefficients.
    if (!std::isfinite(largest) || largest == 0) continue;
    // scaled[k] = a_k r^k, by the inverse discrete Fourier transform.
    for (int k = 0; k < points; ++k) {
      complex sum = 0;
      for (int j = 0; j < points; ++j)
        sum += samples[j] * std::polar(real(1), -2 * std::numbers::pi_v<real> * ((j * k) % points) / points);
      scaled[k] = sum / real(points);
    }
    real noise = 0;
    for (int k = degree + 1; k < points; ++k) noise = std::max(noise, std::abs(scaled[k]));
    const real floor = rounding * largest + 4 * noise;
    for (int k = 0; k <= degree; ++k) {
      const real scale = std::pow(r, real(k));
      const real error = floor / scale;
      // Written as a negation so that an error that is not a number is refused as well. On equal
      // errors the smaller radius stays.
      if (!(error < poly.error[k])) continue;
      poly.value[k] = scaled[k].real() / scale;
      poly.error[k] = error;
      poly.radius[k] = r;
    }
  }
  return poly;
}

bool is_zero(const exact_polynomial& poly, int k) {
  // Powers outside the polynomial count as zero, so callers may ask for any k. The margin is four
  // times the error: with an error of 1e-12, a value of 3e-12 is zero and 5e-12 is not.
  return k < 0 || k >= static_cast<int>(poly.value.size()) || std::fabs(poly.value[k]) <= 4 * poly.error[k];
}

complex exact_value(const exact_polynomial& poly, complex s) {
  // A coefficient within its rounding is left out: what it shows is noise,
  // which at high frequencies would outweigh every true coefficient.
  complex sum = 0;
  // Horner's scheme from the highest power down. A dropped coefficient still takes its step with
  // zero, or all higher powers would slip by one.
  for (int k = static_cast<int>(poly.value.size()) - 1; k >= 0; --k)
    sum = sum * s + (is_zero(poly, k) ? real(0) : poly.value[k]);
  return sum;
}

complex exact_response(const exact_polynomial& num, const exact_polynomial& den, int sign, complex s) {
  return real(sign) * exact_value(num, s) / exact_value(den, s);
}

complex polynomial_at(const std::vector<std::vector<term>>& kept, complex s) {
  complex sum = 0;
  for (int k = static_cast<int>(kept.size()) - 1; k >= 0; --k) {
    real c = 0;
    // An empty column adds zero but keeps its place, so kept must hold one column per power even
    // where no term survived.
    for (const term& t : kept[k]) c += t.value;
    sum = sum * s + c;
  }
  return sum;
}

complex approx_response(const approx_function& f, complex s) {
  return real(f.sign) * polynomial_at(f.num.kept, s) / polynomial_at(f.den.kept, s);
}

namespace {

// Root magnitudes from the upper convex hull of (k, log|a_k|).
void natural_frequencies(const exact_polynomial& p, real& low, real& high) {
  std::vector<std::pair<int, real>> pts;
  for (int k = 0; k < static_cast<int>(p.value.size()); ++k)
    if (!is_zero(p, k)) pts.push_back({k, std::log(std::fabs(p.value[k]))});
  std::vector<std::pair<int, real>> hull;
  for (const auto& q : pts) {
    while (hull.size() >= 2) {
      const auto& a = hull[hull.size() - 2];
      const auto& b = hull.back();
      const real cross = (b.first - a.first) * (q.second - a.second) - (b.second - a.second) * (q.first - a.first);
      // The middle point lies on or below the line between its neighbours, so it is no corner of
      // the upper hull.
      if (cross >= 0) hull.pop_back();
      else break;
    }
    hull.push_back(q);
  }
  for (std::size_t i = 1; i < hull.size(); ++i) {
    // The division by the distance in k covers skipped powers: 1 + 1e-6 s^2 has one hull edge over
    // two powers and gives 1000, the size of both roots.
    const real w = std::exp((hull[i - 1].second - hull[i].second) / (hull[i].first - hull[i - 1].first));
    low = std::min(low, w);
    high = std::max(high, w);
  }
}

}  // namespace

void default_band(const exact_polynomial& num, const exact_polynomial& den, double& low_hz, double& high_hz) {
  // Low starts at infinity and high at zero so that the first root found sets both; high still at
  // zero means that neither polynomial had one.
  real low = std::numeric_limits<real>::infinity(), high = 0;
  natural_frequencies(num, low, high);
  natural_frequencies(den, low, high);
  if (!(high > 0)) {
    low_hz = 1;
    high_hz = 1e6;
    return;
  }
  const real two_pi = 2 * std::numbers::pi_v<real>;
  // One decade is added on each side and rad/s become Hz: a single root at 1000 rad/s gives about
  // 15.9 Hz to 1.59 kHz.
  low_hz = static_cast<double>(low / 10 / two_pi);
  high_hz = static_cast<double>(high * 10 / two_pi);
}

// The points are spaced evenly on a logarithmic scale with both ends included, so both band limits
// must be positive. Three points over 1 to 100 Hz fall on 1, 10 and 100. The three maxima are
// independent and may come from different frequencies; at_hz belongs to the relative error.
band_error measure_band(const approx_function& f, int points) {
  band_error worst;
  const double lo = std::log10(f.band_low_hz), hi = std::log10(f.band_high_hz);
  for (int i = 0; i < points; ++i) {
    const double hz = std::pow(10.0, points > 1 ? lo + (hi - lo) * i / (points - 1) : lo);
    const complex s(0, 2 * std::numbers::pi_v<real> * hz);
    const complex exact = exact_response(f.num.exact, f.den.exact, f.sign, s);
    const complex approx = approx_response(f, s);
    // A function that is zero is matched exactly by the empty approximation.
    const complex ratio = exact == complex(0) && approx == complex(0) ? complex(1) : approx / exact;
    // Taken from the complex ratio, so a pure phase shift counts too. A ratio of 1.1 is 0.1
    // relative, about 0.83 dB and 0 degrees.
    double rel = static_cast<double>(std::abs(ratio - real(1)));
    // An exact value of zero that the approximation misses gives no finite ratio; as infinity it
    // still compares as the worst.
    if (!std::isfinite(rel)) rel = std::numeric_limits<double>::infinity();
    if (rel > worst.relative || (i == 0 && !(rel <= worst.relative))) worst.relative = rel, worst.at_hz = hz;
    worst.db = std::max(worst.db, std::fabs(20 * std::log10(static_cast<double>(std::abs(ratio)))));
    worst.degrees = std::max(worst.degrees, std::fabs(static_cast<double>(std::arg(ratio)) * 180 / std::numbers::pi));
  }
  return worst;
}

}  // namespace approx
