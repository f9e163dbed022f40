// Numeric evaluation from the edge list against the exact terms: the sum of
// each power's terms at the design point equals the interpolated
// coefficient, and the search for common trees without a threshold finds
// exactly the terms of the exact enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "approx/approx.h"
#include "catalogue/catalogue.h"
#include "native_input.h"

namespace {

using approx::real;

// Networks with a value on every element: passive ladders, op-amps, every
// controlled source, a gyrator, coupled inductors and a negated element.
const char* const networks[] = {
    // Three-section RC ladder.
    "r1 1 2 v 1000 c1 2 0 v 1e-9 r2 2 3 v 2200 c2 3 0 v 4.7e-10 r3 3 4 v 10000 c3 4 0 v 1e-10 f 1 0 4 0 e",
    // Sallen-Key low-pass, unity-gain buffer as a VCVS of gain 1.
    "r1 1 4 v 10000 r2 4 5 v 10000 c1 2 4 v 2e-8 c2 5 3 v 1e-8 U 2 3 5 3 v 1 f 1 3 2 3 e",
    // Inverting amplifier with an ideal op-amp and a feedback capacitor.
    "o1 2 0 0 3 rin 1 3 v 1000 rf 2 3 v 47000 cf 2 3 v 1e-10 f 1 0 2 0 e",
    // Common-emitter stage, hybrid-pi model.
    "rs 1 2 v 50 rpi 2 0 v 2500 cpi 2 0 v 2e-11 cmu 2 3 v 2e-12 gm1 3 0 2 0 v 0.04 ro 3 0 v 50000 "
    "rl 3 0 v 5000 f 1 0 3 0 e",
    // CCCS, CCVS and a gyrator.
    "r1 1 2 v 100 b1 3 0 2 0 v 50 r2 3 0 v 1000 rm1 4 0 3 0 v 200 r3 4 5 v 300 c1 5 0 v 1e-9 "
    "gy1 5 0 6 0 v 0.01 l1 6 0 v 1e-3 f 1 0 5 0 e",
    // Coupled inductors with a load, and a negated resistor.
    "r1 1 2 v 50 l1 2 0 v 1e-4 l2 3 0 v 4e-4 m1 2 0 3 0 v 1.5e-4 r2 3 0 v 200 x r3 3 4 v 1000 c1 4 0 v 1e-9 "
    "f 1 0 4 0 e",
};

const int rows[] = {2, 0, 14, 10, 16, 6};  // g21, g11, z21, y21, A, h21

// Sum of each power's terms, with the largest magnitude of a term there.
struct column_sum {
  real sum = 0;
  real largest = 0;
};

class ApproxNumeric : public ::testing::TestWithParam<int> {};

// Every exact term of function `row` of the network (a bound of 0 keeps them all).
void every_term(const std::string& text, int row, approx::network_graph& num, approx::network_graph& den,
                approx::approx_function& f) {
  ASSERT_EQ(approx_test::read_native(text), 0);
  std::string error;
  ASSERT_EQ(approx::approximate(row, 0.0, 1, 1e6, approx::method::after_generation, num, den, f, error), 0) << error;
}

// The graphs of g21 of the network and their exact coefficients.
void exact_g21(const std::string& text, approx::network_graph& num, approx::network_graph& den, int& sign,
               approx::exact_polynomial& n, approx::exact_polynomial& d) {
  ASSERT_EQ(approx_test::read_native(text), 0);
  std::string error;
  ASSERT_EQ(approx::function_graphs(2, num, den, sign, error), 0) << error;
  n = approx::exact_coefficients(num);
  d = approx::exact_coefficients(den);
}

TEST(ApproxNumeric, LowPassCoefficientsByHand) {
  // g21 = 1 / (1 + s R C); in the polynomial form both are multiplied by R.
  approx::network_graph num, den;
  int sign = 0;
  approx::exact_polynomial n, d;
  ASSERT_NO_FATAL_FAILURE(exact_g21("r1 1 2 v 1000 c1 2 0 v 1e-6 f 1 0 2 0 e", num, den, sign, n, d));
  ASSERT_EQ(d.value.size(), 2u);
  EXPECT_NEAR(static_cast<double>(n.value[0]), 1.0, 1e-12);
  EXPECT_TRUE(approx::is_zero(n, 1));
  EXPECT_NEAR(static_cast<double>(d.value[0]), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(d.value[1] / 1e-3), 1.0, 1e-12);
  // The exact response at 159.15 Hz (w = 1/RC): 1 / (1 + j).
  const approx::complex h = approx::exact_response(n, d, sign, approx::complex(0, 1000));
  const approx::complex by_determinants =
      real(sign) * approx::topofun_value(num, approx::complex(0, 1000)) / approx::topofun_value(den, approx::complex(0, 1000));
  EXPECT_NEAR(static_cast<double>(std::abs(h - by_determinants)), 0.0, 1e-12);
  // The default band: a decade either side of the pole at 1000 rad/s.
  double low = 0, high = 0;
  approx::default_band(n, d, low, high);
  EXPECT_NEAR(low, 100 / (2 * M_PI), 1e-9);
  EXPECT_NEAR(high, 10000 / (2 * M_PI), 1e-6);
  EXPECT_NEAR(static_cast<double>(h.real()), 0.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(h.imag()), -0.5, 1e-12);
}

TEST_P(ApproxNumeric, StoreColumnsSumToTheInterpolatedCoefficients) {
  const std::string text = networks[GetParam()];
  for (int row : rows) {
    approx::network_graph num, den;
    approx::approx_function f;
    ASSERT_NO_FATAL_FAILURE(every_term(text, row, num, den, f));
    for (const approx::approx_polynomial* p : {&f.num, &f.den}) {
      ASSERT_EQ(p->kept.size(), p->exact.value.size());
      long terms = 0;
      for (std::size_t k = 0; k < p->kept.size(); ++k) {
        column_sum c;
        for (const approx::term& t : p->kept[k]) c.sum += t.value, c.largest = std::max(c.largest, std::fabs(t.value));
        terms += static_cast<long>(p->kept[k].size());
        if (approx::is_zero(p->exact, static_cast<int>(k))) {
          // A coefficient lost in the rounding: its terms cancel.
          EXPECT_LE(std::fabs(c.sum), 1e-9 * c.largest + 8 * p->exact.error[k]) << "row " << row << " s^" << k;
          continue;
        }
        EXPECT_NEAR(static_cast<double>(c.sum / p->exact.value[k]), 1.0, 1e-9) << "row " << row << " s^" << k;
      }
      EXPECT_EQ(terms, static_cast<long>(p->exact_terms));
    }
  }
}

// Symbol product to coefficient, for comparing term lists.
std::map<std::vector<std::pair<int, int>>, int> keyed(const std::vector<std::vector<approx::term>>& columns) {
  std::map<std::vector<std::pair<int, int>>, int> out;
  for (std::size_t k = 0; k < columns.size(); ++k)
    for (const approx::term& t : columns[k]) {
      std::vector<std::pair<int, int>> key{{-1, static_cast<int>(k)}};
      for (const approx::symbol_power& s : t.symbols) key.push_back({s.symbol, s.exponent});
      out[key] += t.coefficient;
    }
  return out;
}

TEST_P(ApproxNumeric, SearchWithoutThresholdFindsTheExactTerms) {
  const std::string text = networks[GetParam()];
  for (int row : rows) {
    approx::network_graph num, den;
    approx::approx_function f;
    ASSERT_NO_FATAL_FAILURE(every_term(text, row, num, den, f));
    EXPECT_EQ(keyed(approx::all_terms_by_search(num)), keyed(f.num.kept)) << "row " << row;
    EXPECT_EQ(keyed(approx::all_terms_by_search(den)), keyed(f.den.kept)) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Networks, ApproxNumeric, ::testing::Range(0, static_cast<int>(std::size(networks))));


TEST(ApproxTreeCount, MatrixTreeBound) {
  // K4: 16 spanning trees; with one edge forced, the trees that hold it,
  // 16 * 3 / 6 = 8 (each tree has 3 of the 6 edges, all edges alike).
  approx::network_graph k4;
  k4.nodes = 4;
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b) k4.edges.push_back({a, b, a, b, approx::edge_role::unit, 0, 0});
  EXPECT_EQ(approx::tree_count_bound(k4), 16.0L);
  k4.edges[0].role = approx::edge_role::forced;
  k4.forced = 1;
  EXPECT_EQ(approx::tree_count_bound(k4), 8.0L);
  // Disconnected: none.
  approx::network_graph apart;
  apart.nodes = 3;
  apart.edges.push_back({1, 2, 1, 2, approx::edge_role::unit, 0, 0});
  EXPECT_EQ(approx::tree_count_bound(apart), 0.0L);
}


TEST(ApproxNumeric, LadderStopBandMatchesTheChainProduct) {
  // A uniform RC ladder of ten sections, far into its stop band, where the
  // response is 1e-30 of the pass band: the exact response must follow the
  // chain of section matrices (worked from the output back, V = 1, I = 0),
  // which neither a determinant at s nor a noisy coefficient may spoil.
  std::string text;
  for (int k = 1; k <= 10; ++k)
    text += "r" + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " v 1000 c" +
            std::to_string(k) + " " + std::to_string(k + 1) + " 0 v 1e-9 ";
  text += "f 1 0 11 0 e";
  approx::network_graph num, den;
  int sign = 0;
  approx::exact_polynomial n, d;
  ASSERT_NO_FATAL_FAILURE(exact_g21(text, num, den, sign, n, d));
  for (double hz : {1e3, 1e5, 1e6, 1e7, 1e8}) {
    const approx::complex s(0, 2 * M_PI * hz);
    approx::complex v = 1, i = 0;
    for (int k = 0; k < 10; ++k) {
      i += v * s * real(1e-9);
      v += i * real(1000);
    }
    const approx::complex expected = real(1) / v;
    const approx::complex got = approx::exact_response(n, d, sign, s);
    EXPECT_LT(static_cast<double>(std::abs(got / expected - real(1))), 1e-9) << hz << " Hz";
  }
}

}  // namespace
