// Simplification after generation: the terms of two evaluated term stores
// are ranked by magnitude at the design point, and each coefficient keeps its
// leading terms until the dropped part is within bound; the bound is halved
// while the whole function misses the exact response over the band.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "approx/approx.h"
#include "approx/approx_internal.h"
#include "trees/term_store.h"

namespace approx {

namespace {

// A store row ranked by its value in the polynomial form.
struct ranked_row {
  real value;
  std::int32_t row;
  int power;
};

// Every row of a raw store with a nonzero coefficient, in the polynomial
// form, grouped by corrected power.
std::vector<std::vector<ranked_row>> ranked_rows(const trees::term_store& store, const symbol_table& symbols,
                                                 int degree, long double& count) {
  std::vector<std::vector<ranked_row>> columns(degree + 1);
  count = 0;
  for (int p = 0; p < limits::powers; ++p)
    for (int k = 0; k < store.power_count[p]; ++k) {
      const std::int32_t r = store.poly[k][p];
      const trees::term_row& row = trees::row_of(store, r);
      if (row.coefficient == 0) continue;
      count += 1;
      real value = row.coefficient;
      int power = 0;
      for (const symbol_info& s : symbols.list) {
        const int raw = s.symbol < store.row_counters ? row.exponents[s.symbol] : 0;
        const int e = corrected_exponent(s, raw);
        if (e == 0) continue;
        value *= std::pow(s.value, real(e));
        if (s.role == edge_role::capacitance || s.role == edge_role::inductance) power += e;
      }
      if (power > degree) continue;  // cannot happen for a store of this graph
      columns[power].push_back({value, r, power});
    }
  for (auto& column : columns)
    std::sort(column.begin(), column.end(),
              [](const ranked_row& a, const ranked_row& b) { return std::fabs(a.value) > std::fabs(b.value); });
  return columns;
}

term term_of_row(const trees::term_store& store, const ranked_row& r, const symbol_table& symbols) {
  const trees::term_row& row = trees::row_of(store, r.row);
  term t{r.value, row.coefficient, {}};
  for (const symbol_info& s : symbols.list) {
    const int raw = s.symbol < store.row_counters ? row.exponents[s.symbol] : 0;
    const int e = corrected_exponent(s, raw);
    if (e > 0) t.symbols.push_back({s.symbol, e});
  }
  return t;
}

// Kept terms for one bound.
std::vector<std::vector<term>> keep(const trees::term_store& store, const std::vector<std::vector<ranked_row>>& columns,
                                    const exact_polynomial& exact, const std::vector<real>& weight,
                                    const symbol_table& symbols, double eps, long& kept) {
  std::vector<std::vector<term>> result(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    std::vector<real> values;
    values.reserve(columns[k].size());
    for (const ranked_row& r : columns[k]) values.push_back(r.value);
    const std::size_t n = is_zero(exact, static_cast<int>(k))
                              ? 0
                              : kept_within(values, exact.value[k], allowed_error(exact, weight, static_cast<int>(k), eps));
    for (std::size_t i = 0; i < n; ++i) result[k].push_back(term_of_row(store, columns[k][i], symbols));
    kept += static_cast<long>(n);
  }
  return result;
}

long total_terms(const std::vector<std::vector<ranked_row>>& columns) {
  long n = 0;
  for (const auto& c : columns) n += static_cast<long>(c.size());
  return n;
}

}  // namespace

// A coefficient is close enough when its error is at most `bound` of it, or
// when it is at most its share of `bound` times the polynomial's magnitude
// everywhere in the band: the errors of all coefficients then change the
// polynomial by at most half of `bound` at every frequency of the band, and
// the function by at most `bound`. So a coefficient that weighs little
// anywhere in the band (one that is largely cancelled, say) need not be
// matched term by term.
real allowed_error(const exact_polynomial& exact, const std::vector<real>& weight, int k, double bound) {
  int nonzero = 0;
  for (std::size_t j = 0; j < exact.value.size(); ++j) nonzero += !is_zero(exact, static_cast<int>(j));
  const real share = weight[k] * bound / (2 * std::max(nonzero, 1));
  return std::max(std::fabs(exact.value[k]) * bound, share);
}

// weight[k] = the least of |P(jw)| / w^k over log-spaced band points.
std::vector<real> band_weights(const exact_polynomial& poly, double low_hz, double high_hz) {
  constexpr int points = 61;
  const int degree = static_cast<int>(poly.value.size()) - 1;
  std::vector<real> weight(degree + 1, std::numeric_limits<real>::infinity());
  for (int i = 0; i < points; ++i) {
    const real hz = low_hz * std::pow(real(high_hz / low_hz), real(i) / (points - 1));
    const real w = 2 * std::numbers::pi_v<real> * hz;
    const real magnitude = std::abs(exact_value(poly, complex(0, w)));
    for (int k = 0; k <= degree; ++k) weight[k] = std::min(weight[k], magnitude / std::pow(w, real(k)));
  }
  return weight;
}

std::size_t kept_within(const std::vector<real>& values, real target, real allowed) {
  real sum = 0;
  if (std::fabs(target) <= allowed) return 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    sum += values[i];
    if (std::fabs(target - sum) <= allowed) return i + 1;
  }
  return values.size();
}

int tighten_for_band(approx_function& result,
                     const std::function<bool(double)>& select) {
  result.eps_used = result.eps;
  for (int round = 0; round < 64; ++round) {
    const bool everything = select(result.eps_used);
    result.error = measure_band(result);
    result.within = result.error.relative <= result.eps * (1 + 1e-9) + 1e-12;  // room for the rounding at a bound of 0
    if (result.within || everything) return 0;
    result.eps_used /= 2;
  }
  return 0;
}

int begin_result(approx_function& result, const network_graph& num, const network_graph& den, int sign, double eps,
                 generation how, double band_low_hz, double band_high_hz, std::string& error) {
  if (!(eps >= 0 && eps < 1)) {
    error = "the error bound must lie in [0, 1)";
    return 1;
  }
  result = approx_function{};
  result.sign = sign;
  result.eps = eps;
  result.how = how;
  result.num.exact = exact_coefficients(num);
  result.den.exact = exact_coefficients(den);
  if (band_low_hz > 0 && band_high_hz > band_low_hz) {
    result.band_low_hz = band_low_hz;
    result.band_high_hz = band_high_hz;
  } else {
    default_band(result.num.exact, result.den.exact, result.band_low_hz, result.band_high_hz);
  }
  return 0;
}

int simplify_stores(int num_slot, int den_slot, const network_graph& num, const network_graph& den, int sign,
                    double eps, double band_low_hz, double band_high_hz, approx_function& result,
                    std::string& error) {
  const trees::term_store& num_store = trees::term_stores[num_slot];
  const trees::term_store& den_store = trees::term_stores[den_slot];
  if (!num_store.poly || !den_store.poly) {
    error = "the exact terms are not at hand";
    return 1;
  }
  if (begin_result(result, num, den, sign, eps, generation::after, band_low_hz, band_high_hz, error)) return 1;
  const symbol_table symbols = symbols_of(den);
  const auto num_rows = ranked_rows(num_store, symbols, num.reactive, result.num.exact_terms);
  const auto den_rows = ranked_rows(den_store, symbols, den.reactive, result.den.exact_terms);
  const std::vector<real> num_weight = band_weights(result.num.exact, result.band_low_hz, result.band_high_hz);
  const std::vector<real> den_weight = band_weights(result.den.exact, result.band_low_hz, result.band_high_hz);
  tighten_for_band(result, [&](double bound) {
    result.num.kept_terms = result.den.kept_terms = 0;
    result.num.kept = keep(num_store, num_rows, result.num.exact, num_weight, symbols, bound, result.num.kept_terms);
    result.den.kept = keep(den_store, den_rows, result.den.exact, den_weight, symbols, bound, result.den.kept_terms);
    return result.num.kept_terms == total_terms(num_rows) && result.den.kept_terms == total_terms(den_rows);
  });
  return 0;
}

symbol_table symbols_of(const network_graph& graph) {
  std::map<int, symbol_info> found;
  for (const graph_edge& e : graph.edges) {
    if (e.symbol == 0) continue;
    auto [it, fresh] = found.try_emplace(e.symbol, symbol_info{e.symbol, e.role, e.value, 0});
    ++it->second.edges;
  }
  symbol_table table;
  for (const auto& [symbol, info] : found) table.list.push_back(info);
  return table;
}

}  // namespace approx
