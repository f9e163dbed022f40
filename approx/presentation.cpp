// The kept terms made presentable: values substituted where asked, equal
// terms merged and the common factors of the quotient cancelled, so that a
// reader sees the dominant terms in their simplest form.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>

#include "approx/approx.h"

namespace approx {

namespace {

using column = std::vector<shown_term>;

// One polynomial with the unchosen symbols' values taken in, merged within
// each power in the order the terms came (largest first).
std::vector<column> substituted(const approx_polynomial& p, const network_graph& graph,
                                const std::vector<bool>& symbolic) {
  std::vector<column> out(p.kept.size());
  for (std::size_t k = 0; k < p.kept.size(); ++k) {
    std::map<std::vector<std::pair<int, int>>, std::size_t> where;
    for (const term& t : p.kept[k]) {
      shown_term s{static_cast<double>(t.coefficient), {}};
      std::vector<std::pair<int, int>> key;
      for (const symbol_power& f : t.symbols) {
        const bool stays = f.symbol < static_cast<int>(symbolic.size()) && symbolic[f.symbol];
        if (stays) {
          s.symbols.push_back(f);
          key.push_back({f.symbol, f.exponent});
        } else {
          s.coefficient *= static_cast<double>(std::pow(symbol_value(graph, f.symbol), real(f.exponent)));
        }
      }
      auto [it, fresh] = where.try_emplace(key, out[k].size());
      if (fresh) out[k].push_back(s);
      else out[k][it->second].coefficient += s.coefficient;
    }
    std::erase_if(out[k], [](const shown_term& s) { return s.coefficient == 0; });
    // Merged terms in decreasing magnitude at the design point again.
    auto weight = [&graph](const shown_term& s) {
      real w = std::fabs(s.coefficient);
      for (const symbol_power& f : s.symbols) w *= std::pow(std::fabs(symbol_value(graph, f.symbol)), real(f.exponent));
      return w;
    };
    std::stable_sort(out[k].begin(), out[k].end(),
                     [&weight](const shown_term& a, const shown_term& b) { return weight(a) > weight(b); });
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

real symbol_value(const network_graph& graph, int symbol) {
  for (const graph_edge& e : graph.edges)
    if (e.symbol == symbol) return e.value;
  return 0;
}

shown_function present(const approx_function& f, const network_graph& graph, const std::vector<bool>& symbolic) {
  shown_function shown{substituted(f.num, graph, symbolic), substituted(f.den, graph, symbolic)};
  std::vector<column>* both[2] = {&shown.num, &shown.den};

  // The lowest power of s and the least exponent of each symbol over every term.
  int lowest = INT_MAX;
  std::map<int, int> least;
  bool first = true;
  bool integral = true;
  long divisor = 0;
  for (auto* poly : both)
    for (std::size_t k = 0; k < poly->size(); ++k)
      for (const shown_term& t : (*poly)[k]) {
        lowest = std::min(lowest, static_cast<int>(k));
        std::map<int, int> here;
        for (const symbol_power& s : t.symbols) here[s.symbol] = s.exponent;
        if (first) {
          least = here;
          first = false;
        } else {
          for (auto it = least.begin(); it != least.end();) {
            auto h = here.find(it->first);
            if (h == here.end()) it = least.erase(it);
            else it++->second = std::min(it->second, h->second);
          }
        }
        const double c = std::fabs(t.coefficient);
        if (c != std::round(c) || c > 1e15) integral = false;
        else divisor = std::gcd(divisor, static_cast<long>(c));
      }
  if (first) return shown;
  const double scale = integral && divisor > 1 ? 1.0 / static_cast<double>(divisor) : 1.0;
  double sign = 1;
  for (const column& c : shown.den)
    if (!c.empty()) {
      sign = c.front().coefficient < 0 ? -1 : 1;
      break;
    }
  for (auto* poly : both) {
    for (column& c : *poly)
      for (shown_term& t : c) {
        t.coefficient *= scale * sign;
        for (symbol_power& s : t.symbols)
          if (auto it = least.find(s.symbol); it != least.end()) s.exponent -= it->second;
        std::erase_if(t.symbols, [](const symbol_power& s) { return s.exponent == 0; });
      }
    poly->erase(poly->begin(), poly->begin() + std::min<std::size_t>(lowest, poly->size()));
  }
  return shown;
}

}  // namespace approx
