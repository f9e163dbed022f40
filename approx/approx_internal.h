// Helpers shared by the two simplifications; not for use outside approx/.
#pragma once

#include <functional>

#include "approx/approx.h"

namespace approx {

// One symbol of a graph: its role and value, and how many edges carry it
// (an ohm-unit symbol's exponent in the polynomial form counts its edges
// outside the tree).
struct symbol_info {
  int symbol;
  edge_role role;
  real value;
  int edges;
};
struct symbol_table {
  std::vector<symbol_info> list;  // ascending symbol index
};
symbol_table symbols_of(const network_graph& graph);

inline bool ohm_unit(edge_role role) { return role == edge_role::resistance || role == edge_role::inductance; }

// Exponent in the polynomial form from the exponent in a tree's admittance
// product.
inline int corrected_exponent(const symbol_info& s, int raw) { return ohm_unit(s.role) ? s.edges - raw : raw; }

// Leading values (sorted by decreasing magnitude) to keep so that the rest
// of a coefficient is at most `allowed` of it.
std::size_t kept_within(const std::vector<real>& values, real target, real allowed);

// The error a coefficient may have (see after_generation.cpp), and the
// weights it is measured with: weight[k] is the least of |P(jw)| / w^k over
// the band.
real allowed_error(const exact_polynomial& exact, const std::vector<real>& weight, int k, double bound);
std::vector<real> band_weights(const exact_polynomial& poly, double low_hz, double high_hz);

// A fresh result: the bound checked (0, or 1 with a message), the exact
// coefficients of both graphs, and the band (given, or the default one).
int begin_result(approx_function& result, const network_graph& num, const network_graph& den, int sign, double eps,
                 generation how, double band_low_hz, double band_high_hz, std::string& error);

// Runs select(bound) with bound = eps, halving it while the band error
// exceeds eps; select returns true when it kept every term (no tighter bound
// can help). Leaves error, within and eps_used in result.
int tighten_for_band(approx_function& result,
                     const std::function<bool(double)>& select);

// The search for heavy common trees of one graph: every term of power k whose
// magnitude is at least exp(tau_log[k]) (-inf: every term), merged by symbol
// product, each column by decreasing magnitude. omegas are the bounding
// frequencies (at least one). complete is false when max_states ran out.
std::vector<std::vector<term>> dominant_terms(const network_graph& graph, const std::vector<real>& tau_log,
                                             const std::vector<real>& omegas, long max_states, bool& complete,
                                             long& states);

// Searches of graphs of at least this many edges are cut into parts for the
// worker threads (24 unless set; tests lower it to cut small searches too).
void split_searches_from(int edges);
// Parts the last search was cut into (0: searched whole).
int parts_of_last_search();

}  // namespace approx
