// Simplification after and during generation: fixtures whose dominant terms
// are known by hand, the tightening of the bound where the band demands it,
// the search's thresholds against the exact terms, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "approx/approx.h"
#include "approx/approx_internal.h"
#include "ground/workers.h"
#include "native_input.h"
#include "netlist/circuit_tables.h"

namespace {

using approx::real;

constexpr int g21 = 2;

// The kept terms as text, "s^k name name", per polynomial.
std::multiset<std::string> texts(const approx::approx_polynomial& p) {
  std::multiset<std::string> out;
  for (std::size_t k = 0; k < p.kept.size(); ++k)
    for (const approx::term& t : p.kept[k]) {
      std::string s = "s^" + std::to_string(k);
      for (const approx::symbol_power& f : t.symbols)
        for (int e = 0; e < f.exponent; ++e) s += std::string(" ") + netlist::name_of(f.symbol);
      out.insert(s);
    }
  return out;
}

int run(const char* text, double eps, approx::method how, approx::approx_function& f, std::string& error) {
  if (approx_test::read_native(text)) return 1;
  approx::network_graph num, den;
  return approx::approximate(g21, eps, 0, 0, how, num, den, f, error);
}

// Two RC sections: the denominator is 1 + s (R1 C1 + R1 C2 + R2 C2) + s^2 R1 R2 C1 C2
// with R1 C1 = R2 C2 = 1e-6 and R1 C2 = 1e-8, half a per cent of its coefficient.
const char* const ladder = "r1 1 2 v 1000 c1 2 0 v 1e-9 r2 2 3 v 100000 c2 3 0 v 1e-11 f 1 0 3 0 e";

struct ladder_case {
  double eps;
  approx::method how;
  std::multiset<std::string> denominator;
};

TEST(ApproxSimplify, LadderKeepsTheTermsAboveTheBound) {
  const std::multiset<std::string> dominant{"s^0", "s^1 r1 c1", "s^1 r2 c2", "s^2 r1 c1 r2 c2"};
  std::multiset<std::string> all = dominant;
  all.insert("s^1 r1 c2");
  const ladder_case cases[] = {
      {0.1, approx::method::after_generation, dominant},
      {0.1, approx::method::during_generation, dominant},
      {0.001, approx::method::after_generation, all},
      {0.001, approx::method::during_generation, all},
  };
  for (const ladder_case& c : cases) {
    approx::approx_function f;
    std::string error;
    ASSERT_EQ(run(ladder, c.eps, c.how, f, error), 0) << error;
    EXPECT_EQ(texts(f.den), c.denominator) << "eps " << c.eps;
    EXPECT_EQ(texts(f.num), std::multiset<std::string>{"s^0"});
    EXPECT_TRUE(f.within);
    EXPECT_LE(f.error.relative, c.eps);
    EXPECT_EQ(f.eps_used, c.eps);  // the coefficient bound sufficed
  }
}

TEST(ApproxSimplify, BandErrorTightensTheBound) {
  // A series RLC of Q about 30 loaded by C1 || C2 with C2 = 0.09 C1: dropping
  // the C2 terms (8.3 per cent of the s and s^2 coefficients) keeps every
  // coefficient within 10 per cent but moves the resonance by 4 per cent,
  // which is far outside 10 per cent of the response there; at 5 per cent
  // they are kept.
  const char* rlc = "r1 1 2 v 1 l1 2 3 v 1e-3 c1 3 0 v 1e-6 c2 3 0 v 9e-8 f 1 0 3 0 e";
  for (approx::method how : {approx::method::after_generation, approx::method::during_generation}) {
    approx::approx_function f;
    std::string error;
    ASSERT_EQ(run(rlc, 0.1, how, f, error), 0) << error;
    EXPECT_EQ(f.eps_used, 0.05);
    EXPECT_EQ(f.den.kept_terms, 5);
    EXPECT_TRUE(f.within);
    // The band holds the resonance, 4.8 kHz.
    EXPECT_LT(f.band_low_hz, 4.8e3);
    EXPECT_GT(f.band_high_hz, 4.8e3);
  }
}

TEST(ApproxSimplify, ZeroFunctionKeepsNothing) {
  // Port 2 is not connected to port 1: g21 is 0, and so is what is kept.
  for (approx::method how : {approx::method::after_generation, approx::method::during_generation}) {
    approx::approx_function f;
    std::string error;
    ASSERT_EQ(run("r1 1 0 v 100 r2 2 0 v 100 c2 2 0 v 1e-9 f 1 0 2 0 e", 0.1, how, f, error), 0) << error;
    EXPECT_EQ(f.num.kept_terms, 0);
    EXPECT_TRUE(f.within);
    EXPECT_EQ(f.error.relative, 0.0);
  }
}

TEST(ApproxSimplify, Errors) {
  struct error_case {
    const char* text;
    int row;
    double eps;
    const char* message;
  };
  const error_case cases[] = {
      {"r1 1 2 v 1000 r2 2 0 f 1 0 2 0 e", g21, 0.1, "element r2 has no value"},
      {ladder, g21, 1.5, "the error bound must lie in [0, 1)"},
      {ladder, g21, -0.1, "the error bound must lie in [0, 1)"},
      {ladder, 26, 0.1, "scattering functions are not approximated"},
  };
  for (const error_case& c : cases)
    for (approx::method how : {approx::method::after_generation, approx::method::during_generation}) {
      ASSERT_EQ(approx_test::read_native(c.text), 0);
      approx::network_graph num, den;
      approx::approx_function f;
      std::string error;
      EXPECT_EQ(approx::approximate(c.row, c.eps, 0, 0, how, num, den, f, error), 1);
      EXPECT_EQ(error, c.message);
    }
}

// A common-emitter stage and a three-section ladder: every term at least
// tau in magnitude, and no other, comes out of the search with threshold tau.
TEST(ApproxSimplify, SearchThresholdsLoseNoHeavyTerm) {
  const char* const nets[] = {
      "rs 1 2 v 50 rpi 2 0 v 2500 cpi 2 0 v 2e-11 cmu 2 3 v 2e-12 gm1 3 0 2 0 v 0.04 ro 3 0 v 50000 "
      "rl 3 0 v 5000 cl 3 0 v 1e-12 f 1 0 3 0 e",
      "r1 1 2 v 1000 c1 2 0 v 1e-9 r2 2 3 v 2200 c2 3 0 v 4.7e-10 r3 3 4 v 10000 c3 4 0 v 1e-10 "
      "r4 4 5 v 330 c4 5 0 v 2.2e-9 f 1 0 5 0 e",
  };
  for (const char* text : nets) {
    ASSERT_EQ(approx_test::read_native(text), 0);
    approx::network_graph num, den;
    int sign = 0;
    std::string error;
    ASSERT_EQ(approx::function_graphs(g21, num, den, sign, error), 0);
    const approx::exact_polynomial exact = approx::exact_coefficients(den);
    const auto all = approx::all_terms_by_search(den);
    std::vector<real> omegas;
    for (real r : exact.radius) omegas.push_back(r);
    // No term lies on one of these thresholds.
    for (real fraction : {real(0.3), real(0.07), real(1.3e-3)}) {
      std::vector<real> tau_log;
      for (const auto& column : all)
        tau_log.push_back(column.empty() ? 0 : std::log(std::fabs(column.front().value) * fraction));
      bool complete = false;
      long states = 0;
      const auto found = approx::dominant_terms(den, tau_log, omegas, 1L << 30, complete, states);
      ASSERT_TRUE(complete);
      for (std::size_t k = 0; k < all.size(); ++k) {
        // The threshold holds for each tree; a term of several trees weighs
        // one tree's magnitude each.
        std::multiset<double> heavy, got;
        for (const approx::term& t : all[k])
          if (std::log(std::fabs(t.value / t.coefficient)) >= tau_log[k]) heavy.insert(static_cast<double>(t.value));
        for (const approx::term& t : found[k]) got.insert(static_cast<double>(t.value));
        EXPECT_EQ(got, heavy) << text << " s^" << k << " fraction " << static_cast<double>(fraction);
      }
    }
  }
}


// Shown terms as text: "coefficient name name" per power.
std::vector<std::vector<std::string>> shown_texts(const std::vector<std::vector<approx::shown_term>>& poly) {
  std::vector<std::vector<std::string>> out;
  for (const auto& column : poly) {
    out.emplace_back();
    for (const approx::shown_term& t : column) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", t.coefficient);
      std::string s = number;
      for (const approx::symbol_power& f : t.symbols)
        for (int e = 0; e < f.exponent; ++e) s += std::string(" ") + netlist::name_of(f.symbol);
      out.back().push_back(s);
    }
  }
  return out;
}

TEST(ApproxSimplify, SearchCutIntoPartsFindsWhatOneSearchFinds) {
  // The common-emitter stage and the ladder of the threshold test, searched
  // whole and cut into parts for the worker threads.
  const char* const nets[] = {
      "rs 1 2 v 50 rpi 2 0 v 2500 cpi 2 0 v 2e-11 cmu 2 3 v 2e-12 gm1 3 0 2 0 v 0.04 ro 3 0 v 50000 "
      "rl 3 0 v 5000 cl 3 0 v 1e-12 f 1 0 3 0 e",
      "r1 1 2 v 1000 c1 2 0 v 1e-9 r2 2 3 v 2200 c2 3 0 v 4.7e-10 r3 3 4 v 10000 c3 4 0 v 1e-10 "
      "r4 4 5 v 330 c4 5 0 v 2.2e-9 f 1 0 5 0 e",
  };
  for (const char* text : nets) {
    ASSERT_EQ(approx_test::read_native(text), 0);
    approx::network_graph num, den;
    int sign = 0;
    std::string error;
    ASSERT_EQ(approx::function_graphs(g21, num, den, sign, error), 0);
    const approx::exact_polynomial exact = approx::exact_coefficients(den);
    for (real fraction : {real(1e-3), real(0)}) {
      std::vector<real> tau_log;
      for (std::size_t k = 0; k < exact.value.size(); ++k)
        tau_log.push_back(fraction > 0 ? std::log(std::fabs(exact.value[k]) * fraction) : -INFINITY);
      std::vector<std::vector<approx::term>> found[2];
      for (int cut : {0, 1}) {
        approx::split_searches_from(cut ? 0 : 1 << 30);
        bool complete = false;
        long states = 0;
        found[cut] = approx::dominant_terms(den, tau_log, exact.radius, 1L << 30, complete, states);
        ASSERT_TRUE(complete);
        // Where there are threads to share it, the search was cut.
        if (cut && workers::count() > 1) {
          EXPECT_GT(approx::parts_of_last_search(), 1);
        }
      }
      approx::split_searches_from(24);
      ASSERT_EQ(found[0].size(), found[1].size());
      for (std::size_t k = 0; k < found[0].size(); ++k) {
        ASSERT_EQ(found[0][k].size(), found[1][k].size()) << text << " s^" << k;
        for (std::size_t i = 0; i < found[0][k].size(); ++i) {
          EXPECT_EQ(found[0][k][i].coefficient, found[1][k][i].coefficient);
          EXPECT_NEAR(static_cast<double>(found[0][k][i].value / found[1][k][i].value), 1.0, 1e-15);
        }
      }
    }
  }
}

TEST(ApproxPresent, SubstitutedSymbolsMergeAndCommonFactorsCancel) {
  // The ladder above with only r1 and r2 kept symbolic: the s coefficient
  // r1 c1 + r1 c2 + r2 c2 becomes r1 (C1 + C2) + r2 C2, the s^2 one r1 r2 C1 C2.
  approx::approx_function f;
  std::string error;
  ASSERT_EQ(run(ladder, 0.0, approx::method::after_generation, f, error), 0) << error;
  approx::network_graph num, den;
  int sign = 0;
  ASSERT_EQ(approx::function_graphs(g21, num, den, sign, error), 0);
  std::vector<bool> symbolic(limits::name_slots, false);
  for (const approx::graph_edge& e : den.edges)
    if (e.symbol && netlist::name_of(e.symbol)[0] == 'r') symbolic[e.symbol] = true;
  const approx::shown_function shown = approx::present(f, den, symbolic);
  using texts_t = std::vector<std::vector<std::string>>;
  EXPECT_EQ(shown_texts(shown.num), (texts_t{{"1"}}));
  EXPECT_EQ(shown_texts(shown.den), (texts_t{{"1"}, {"1.01e-09 r1", "1e-11 r2"}, {"1e-20 r1 r2"}}));

  // Every term of a CE stage's g21 holds gm1 in the numerator only, but r_o
  // and r_l in both after the unit correction: with everything symbolic,
  // the common ohmic factors go and the first denominator term is positive.
  const char* stage = "gm1 2 0 1 0 v 0.01 ro 2 0 v 50000 rl 2 0 v 5000 f 1 0 2 0 e";
  ASSERT_EQ(run(stage, 0.0, approx::method::after_generation, f, error), 0) << error;
  ASSERT_EQ(approx::function_graphs(g21, num, den, sign, error), 0);
  const approx::shown_function all = approx::present(f, den, std::vector<bool>(limits::name_slots, true));
  EXPECT_EQ(shown_texts(all.num), (texts_t{{"-1 gm1 ro rl"}}));
  EXPECT_EQ(shown_texts(all.den), (texts_t{{"1 ro", "1 rl"}}));
}

}  // namespace
