// Approximate symbolic analysis at a design point. A parameter function is a
// signed quotient of two topological functions; here each is taken as a
// polynomial in s whose coefficients are sums of element products, and only
// the terms largest in magnitude at the design point (the netlist's values)
// are kept, until the dropped part of every coefficient is at most a given
// fraction of it (or, for a coefficient that weighs little anywhere in the
// band, of its weight there). The exact coefficients come from numeric evaluation of the
// edge list (a determinant at complex s), never from the terms, so the error
// of what is kept is measured against the exact function. Terms are taken
// from an evaluated term store where the exact terms fit (after generation)
// or found directly by a bounded search for the heavy common trees (during
// generation).
//
// The polynomial form: every ohm-unit edge (symbol beginning with r, z, l or
// m) is multiplied through by its impedance (R, or s L), so a tree term reads
// as the product of the values of its non-ohm edges in the tree and of its
// ohm-unit edges outside the tree, times s to the count of its capacitors in
// the tree and inductors outside it. The factor is the same for numerator and
// denominator of a function (their edge lists differ only in port edges).
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace approx {

using real = long double;  // wide exponent range: products of 100 values stay finite
using complex = std::complex<real>;

// What an edge stands for in the admittance products.
enum class edge_role {
  forced,       // port edge or nullor: in every counted tree, no value
  unit,         // generated unit element: admittance 1
  conductance,  // g, y, gm, gy, u, b...: admittance = value
  resistance,   // r, z, rm: admittance 1/value
  capacitance,  // c: admittance s value
  inductance,   // l, m: admittance 1/(s value)
};

// One edge of the two graphs (the anchor edge left out: it is a bridge of
// both and carries no symbol).
struct graph_edge {
  int i1, i2;      // current-graph ends, nodes 1..nodes
  int v1, v2;      // voltage-graph ends
  edge_role role;
  int symbol;      // symbol index (0 for forced and unit edges)
  real value;      // design-point value of the element (0 for forced and unit)
};

// A topological function's graphs at the design point.
struct network_graph {
  int nodes = 0;  // network nodes 1..nodes; node 1 is the reference
  std::vector<graph_edge> edges;
  int forced = 0;    // forced edges among them
  int reactive = 0;  // capacitance and inductance edges: the degree bound in s
};

// Copies the current edge list (edges 1..edge_count, as the formula room's
// set-up left it) with the values of the current netlist. Returns 0,
// or 1 with a message in `error` when an element symbol has no value.
int capture_graph(int edge_count, int network_nodes, network_graph& graph, std::string& error);

// Value of the topological function in the polynomial form at s.
complex polynomial_value(const network_graph& graph, complex s);
// The topological function itself: the signed sum over the common trees of
// their admittance products, (-1)^k det [[B, U], [V^T, 0]].
complex topofun_value(const network_graph& graph, complex s);

// The exact coefficients of the polynomial form, by interpolation on circles
// of several radii; each coefficient comes from the radius where its
// estimated error is least (the rounding of the largest sample and the noise
// that the coefficients above the degree show, divided by r^k), and
// error[k] is that estimate.
struct exact_polynomial {
  std::vector<real> value;   // value[k]: coefficient of s^k
  std::vector<real> error;   // estimated absolute error of value[k]
  std::vector<real> radius;  // the radius value[k] was taken from
};
exact_polynomial exact_coefficients(const network_graph& graph);

// A coefficient is taken as structurally zero when it is within its error.
bool is_zero(const exact_polynomial& poly, int k);

// One product of element symbols in the polynomial form.
struct symbol_power {
  int symbol;
  int exponent;
};
struct term {
  real value;                         // coefficient times the product of the values
  int coefficient;                    // signed count of the trees of this product
  std::vector<symbol_power> symbols;  // ascending symbol index
};

// Kept terms of one polynomial, per power of s, each power's in decreasing
// magnitude.
struct approx_polynomial {
  std::vector<std::vector<term>> kept;  // kept[k]: terms of s^k
  exact_polynomial exact;
  long double exact_terms = 0;  // exact term count, or an estimate (see counted)
  bool counted = true;          // exact_terms counts the terms; false: an upper bound from tree counts
  long kept_terms = 0;
};

// Largest deviation of the approximate function from the exact one over the
// band, at log-spaced points.
struct band_error {
  double relative = 0;  // max |H_approx / H_exact - 1|
  double db = 0;        // max |20 log10 |H_approx / H_exact||
  double degrees = 0;   // max |arg(H_approx / H_exact)|
  double at_hz = 0;     // where the relative error is largest
};

// How the kept terms were found.
enum class generation { after, during };

struct approx_function {
  approx_polynomial num, den;
  int sign = 1;
  double eps = 0;       // the requested bound
  double eps_used = 0;  // the per-coefficient bound after tightening for the band
  double band_low_hz = 0, band_high_hz = 0;
  band_error error;
  generation how = generation::after;
  bool within = false;  // the band error is at most eps
};

// The exact polynomial at s, and the exact function. The coefficients are
// used rather than the determinants at s: where the function is far smaller
// than the admittances (a ladder's far stop band), a determinant's rounding
// is of the order of the value, while each coefficient was taken where it is
// well conditioned. Coefficients within their rounding (is_zero) count as 0.
complex exact_value(const exact_polynomial& poly, complex s);
complex exact_response(const exact_polynomial& num, const exact_polynomial& den, int sign, complex s);
// The approximate function at s.
complex approx_response(const approx_function& f, complex s);
complex polynomial_at(const std::vector<std::vector<term>>& kept, complex s);

// The default band: a decade beyond the lowest and the highest natural
// frequency of numerator and denominator, estimated from the coefficients'
// magnitudes (Newton polygon). Hz.
void default_band(const exact_polynomial& num, const exact_polynomial& den, double& low_hz, double& high_hz);

band_error measure_band(const approx_function& f, int points = 241);

// Simplification after generation: the terms of evaluated stores (slots of
// trees::term_stores holding the raw tree products of num and den). Keeps,
// per coefficient, the largest terms until the dropped part is at most
// eps_used of the coefficient (or of its weight over the band, see
// after_generation.cpp), starting with eps_used = eps and halving it
// while the band error exceeds eps. band_low_hz <= 0 takes the default band.
// Returns 0, or 1 with a message.
int simplify_stores(int num_slot, int den_slot, const network_graph& num, const network_graph& den, int sign,
                    double eps, double band_low_hz, double band_high_hz, approx_function& result,
                    std::string& error);

// Simplification during generation: per power of s, the common trees whose
// term is at least tau_k in magnitude are found by a search that leaves out
// every branch whose completions are all lighter (bounded by maximum-weight
// spanning trees at several frequencies), lowering tau_k until the measured
// coefficient error is within bound. Same contract as simplify_stores;
// max_states caps the search states of one pass (the result then says it
// did not converge through `error`).
int simplify_by_search(const network_graph& num, const network_graph& den, int sign, double eps,
                       double band_low_hz, double band_high_hz, approx_function& result, std::string& error,
                       long max_states = 20000000);

// Every common tree's term of one graph, merged by symbol product: the
// search with no threshold. For tests on small networks.
std::vector<std::vector<term>> all_terms_by_search(const network_graph& graph);

// Upper bound of the common trees of one graph: the spanning trees of its
// current graph with the forced edges contracted (matrix-tree count).
long double tree_count_bound(const network_graph& graph);


// How the kept terms are to be found: from the exact terms where they fit,
// by the search otherwise (auto), or as told.
enum class method { automatic, after_generation, during_generation };

// Common trees below which the automatic choice expands the exact terms.
inline constexpr long double exact_tree_limit = 2e6;

// The two graphs of parameter function `row` (catalogue::parameter_table;
// not a scattering row) of the netlist just read, at its design point.
int function_graphs(int row, network_graph& num, network_graph& den, int& sign, std::string& error);

// Approximates parameter function `row` of the netlist just read: its graphs
// into num and den, the result into f. 0, or 1 with a message.
int approximate(int row, double eps, double band_low_hz, double band_high_hz, method how, network_graph& num,
                network_graph& den, approx_function& f, std::string& error, long max_states = 20000000);


// The kept terms as they are shown: the symbols chosen to stay symbolic, the
// others' values multiplied into the coefficient, terms equal in what stays
// merged, and the factors common to every term of numerator and denominator
// (symbols, a power of s, an integer divisor and the sign that makes the
// denominator's first term positive) cancelled.
struct shown_term {
  double coefficient;
  std::vector<symbol_power> symbols;  // ascending symbol index
};
struct shown_function {
  std::vector<std::vector<shown_term>> num, den;  // by power of s, the lowest common power taken out
};
shown_function present(const approx_function& f, const network_graph& graph, const std::vector<bool>& symbolic);

// The design-point value of a symbol of the graph (0 when it has none).
real symbol_value(const network_graph& graph, int symbol);

}  // namespace approx
