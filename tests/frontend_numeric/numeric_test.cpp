// Sweeps, responses, CSV and roots of the front end's numeric side. Every
// expected value is worked out by hand from the function's formula.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "frontend/numeric.h"

namespace fn = frontend::numeric;

namespace {

constexpr double pi = 3.14159265358979323846;

// 20 log10(1/sqrt(2)), the corner of every Butterworth low-pass.
const double minus_3db = -10.0 * std::log10(2.0);

struct sweep_case {
  const char* text;
  fn::sweep::spacing kind;
  int points;
  double fstart, fstop;
};

TEST(SweepText, ReadsKindCountAndScaledFrequencies) {
  const sweep_case cases[] = {
      {"dec 10 1 1k", fn::sweep::spacing::dec, 10, 1, 1e3},
      {"DEC 5 1Meg 10MEGHz", fn::sweep::spacing::dec, 5, 1e6, 1e7},
      {"oct 3 100Hz 1.6kHz", fn::sweep::spacing::oct, 3, 100, 1600},
      {"lin 11 0 2.5e3", fn::sweep::spacing::lin, 11, 0, 2500},
      {"  dec\t2 10mil 1m ", fn::sweep::spacing::dec, 2, 254e-6, 1e-3},
      {"lin 1 50 50", fn::sweep::spacing::lin, 1, 50, 50},
      {"dec 4 2.2g 2.2t", fn::sweep::spacing::dec, 4, 2.2e9, 2.2e12},
  };
  for (const sweep_case& c : cases) {
    fn::sweep s{};
    std::string error;
    ASSERT_EQ(fn::parse_sweep(c.text, s, error), 0) << c.text << ": " << error;
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.points, c.points) << c.text;
    EXPECT_NEAR(s.fstart, c.fstart, 1e-12 * c.fstart) << c.text;
    EXPECT_NEAR(s.fstop, c.fstop, 1e-12 * c.fstop) << c.text;
  }
}

TEST(SweepText, RefusesWhatIsNoSweep) {
  const std::string long_word(10000, '7');
  const std::string cases[][2] = {
      {"", "the sweep is empty"},
      {" \t ", "the sweep is empty"},
      {"dec 10 1", "dec|oct|lin N FSTART FSTOP"},
      {"dec 10 1 1k 5", "dec|oct|lin N FSTART FSTOP"},
      {"log 10 1 1k", "kind must be dec, oct or lin"},
      {"dec 0 1 1k", "whole number of points"},
      {"dec 2.5 1 1k", "whole number of points"},
      {"dec -3 1 1k", "whole number of points"},
      {"dec +3 1 1k", "whole number of points"},
      {"dec 1e3 1 1k", "whole number of points"},
      {"dec 0x10 1 1k", "whole number of points"},
      {"dec 10 one 1k", "finite decimal numbers, got \"one\""},
      {"dec 10 1 1k2", "finite decimal numbers, got \"1k2\""},
      {"dec 10 1 inf", "finite decimal numbers"},
      {"dec 10 nan 1k", "finite decimal numbers"},
      {"dec 10 1 1e400", "finite decimal numbers"},
      {"lin 10 0xff 1k", "finite decimal numbers, got \"0xff\""},
      {"lin 10 0 -0Xab", "finite decimal numbers"},
      {"dec 10 0 1k", "above 0"},
      {"dec 10 1e-400 1k", "above 0"},  // underflows to 0
      {"oct 10 -1 1k", "above 0"},
      {"lin 10 -1 1k", "0 or more"},
      {"dec 10 1k 1", "below the start"},
      {"dec 4 1 1.5", "less than one step"},
      // The bound on the points, for each kind, and N past a long.
      {"lin 100001 0 1", "more than 100000 points"},
      {"dec 99999999999999999999 1 1k", "whole number of points"},
      {"lin 1000000000000 1 2", "more than 100000 points"},
      {"dec 1000 1 1e100", "more than 100000 points (1000 per decade from \"1\" to \"1e100\")"},
      {"dec 100000 1 1e300", "more than 100000 points"},
      {"oct 100000 1 2", "more than 100000 points"},
      {"dec 1 1e-300 1e300", ""},  // 601 points: taken
      // A long word is cut short in the message.
      {"dec 10 1 " + long_word + "x", "got \"" + long_word.substr(0, 40) + "...\""},
  };
  for (const auto& c : cases) {
    fn::sweep s{};
    std::string error;
    EXPECT_EQ(fn::parse_sweep(c[0], s, error), c[1].empty() ? 0 : 1) << c[0] << " -> " << error;
    EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " -> " << error;
    EXPECT_LT(error.size(), 200u) << c[0];
  }
}

// The largest sweep of each kind that is taken has all its points.
TEST(SweepText, TakesTheLargestSweeps) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"lin 100000 0 1", 100000},
      {"oct 99999 1 2", 100000},
      {"dec 1000 1 1e99", 99001},
  };
  for (const auto& [text, points] : cases) {
    fn::sweep s{};
    std::string error;
    ASSERT_EQ(fn::parse_sweep(text, s, error), 0) << text << ": " << error;
    const std::vector<double> f = fn::sweep_frequencies(s);
    EXPECT_EQ(f.size(), points) << text;
    EXPECT_EQ(f.front(), s.fstart) << text;
    EXPECT_EQ(f.back(), s.fstop) << text;
  }
}

TEST(SweepPoints, LogarithmicSweepsTakePointsPerDecadeOrOctave) {
  struct points_case {
    fn::sweep s;
    std::vector<double> want;
  };
  const double r2 = std::sqrt(2.0), r10 = std::sqrt(10.0);
  const points_case cases[] = {
      {{fn::sweep::spacing::dec, 2, 1, 100}, {1, r10, 10, 10 * r10, 100}},
      {{fn::sweep::spacing::oct, 2, 1, 4}, {1, r2, 2, 2 * r2, 4}},
      // Not a whole number of steps: the sweep ends at the last point below FSTOP.
      {{fn::sweep::spacing::dec, 1, 3, 2000}, {3, 30, 300}},
      {{fn::sweep::spacing::oct, 1, 5, 5}, {5}},
      {{fn::sweep::spacing::lin, 5, 1, 2}, {1, 1.25, 1.5, 1.75, 2}},
      {{fn::sweep::spacing::lin, 1, 7, 9}, {7}},
      {{fn::sweep::spacing::lin, 3, 0, 1}, {0, 0.5, 1}},
  };
  for (const points_case& c : cases) {
    const std::vector<double> f = fn::sweep_frequencies(c.s);
    ASSERT_EQ(f.size(), c.want.size()) << c.s.fstart << ".." << c.s.fstop;
    for (std::size_t i = 0; i < f.size(); ++i)
      EXPECT_NEAR(f[i], c.want[i], 1e-14 * c.want[i]) << "point " << i;
  }
  // 30 steps up three decades land on 1 kHz exactly, not a rounding short of it.
  const std::vector<double> f = fn::sweep_frequencies({fn::sweep::spacing::dec, 10, 1, 1000});
  ASSERT_EQ(f.size(), 31u);
  EXPECT_EQ(f.back(), 1000.0);
}

// H = 1 / (1 + s R C): -3.0103 dB and -45 degrees at 1/(2 pi R C), and
// -20 dB per decade with the phase near -90 well above it.
TEST(Response, RcLowPassAtAndAboveItsCorner) {
  const double r = 4.7e3, c = 22e-9;
  const fn::named_function h{"g21", {1.0}, {1.0, r * c}};
  const double corner = 1 / (2 * pi * r * c);
  const fn::response_point at = fn::response_at(h, corner);
  EXPECT_NEAR(at.mag_db, minus_3db, 1e-12);
  EXPECT_NEAR(at.phase_deg, -45.0, 1e-10);
  const fn::response_point above = fn::response_at(h, 1000 * corner);
  EXPECT_NEAR(above.mag_db, -10 * std::log10(1 + 1e6), 1e-10);
  EXPECT_NEAR(above.phase_deg, -std::atan(1000.0) * 180 / pi, 1e-10);
}

// The phase is the principal value: three poles at -1 give -3 atan(w),
// which passes -180 at w = sqrt(3) and is printed as +150 at w = tan 70.
TEST(Response, PhaseIsThePrincipalValue) {
  const fn::named_function h{"g21", {1.0}, {1.0, 3.0, 3.0, 1.0}};
  const double w = std::tan(70 * pi / 180);
  const fn::response_point p = fn::response_at(h, w / (2 * pi));
  EXPECT_NEAR(p.phase_deg, 150.0, 1e-9);
  EXPECT_NEAR(p.mag_db, -60 * std::log10(1 / std::cos(70 * pi / 180)), 1e-9);
  // Just below -180 the value wraps to near +180, never to -180.
  const fn::response_point q = fn::response_at({"g21", {-1.0}, {1.0}}, 1.0);
  EXPECT_EQ(q.phase_deg, 180.0);
  EXPECT_EQ(q.mag_db, 0.0);
}

// w0^2 / (s^2 + s w0/Q + w0^2) at w0: magnitude Q and -90 degrees; order 8
// Butterworth at 1 GHz, coefficients from 1 to some 1e78: -3.0103 dB, and
// the phase -8 * 45 = -360, that is 0.
TEST(Response, WideCoefficientRanges) {
  const double w0 = 2 * pi * 1e9;
  const fn::named_function biquad{"g21", {w0 * w0}, {w0 * w0, w0 / 20, 1.0}};
  const fn::response_point b = fn::response_at(biquad, 1e9);
  EXPECT_NEAR(b.mag_db, 20 * std::log10(20.0), 1e-10);
  EXPECT_NEAR(b.phase_deg, -90.0, 1e-9);

  // Butterworth of order 8: prod over the 4 pole pairs of s^2 + 2 sin(theta_k) wc s + wc^2.
  fn::polynomial d{1.0};
  for (int k = 0; k < 4; ++k) {
    const double theta = pi * (2 * k + 1) / 16;
    const fn::polynomial factor{w0 * w0, 2 * std::sin(theta) * w0, 1.0};
    fn::polynomial next(d.size() + 2, 0.0);
    for (std::size_t i = 0; i < d.size(); ++i)
      for (std::size_t j = 0; j < 3; ++j) next[i + j] += d[i] * factor[j];
    d = next;
  }
  const fn::named_function butterworth{"g21", {d[0]}, d};
  const fn::response_point p = fn::response_at(butterworth, 1e9);
  EXPECT_NEAR(p.mag_db, minus_3db, 1e-9);
  EXPECT_NEAR(std::fabs(p.phase_deg), 0.0, 1e-7);
  EXPECT_NEAR(fn::response_at(butterworth, 1e10).mag_db, -10 * std::log10(1 + 1e16), 1e-8);
}

// s^40 / (s^40 + 1) at 1e10 rad/s: both polynomials are about 1e400, past a
// double; the ratio is 1.
TEST(Response, ValuesBeyondTheRangeOfADouble) {
  fn::polynomial num(41, 0.0), den(41, 0.0);
  num[40] = 1;
  den[40] = 1;
  den[0] = 1;
  const fn::response_point p = fn::response_at({"g21", num, den}, 1e10 / (2 * pi));
  EXPECT_NEAR(p.mag_db, 0.0, 1e-12);
  EXPECT_NEAR(p.phase_deg, 0.0, 1e-9);
}

TEST(Response, ZeroNumeratorOrDenominator) {
  const fn::response_point zero = fn::response_at({"g21", {}, {1.0, 1.0}}, 1.0);
  EXPECT_EQ(zero.mag_db, -INFINITY);
  const fn::response_point pole = fn::response_at({"z11", {1.0}, {0.0, 1.0}}, 0.0);
  EXPECT_EQ(pole.mag_db, INFINITY);
  EXPECT_TRUE(std::isnan(pole.phase_deg));
}

TEST(Csv, OneBlockPerFunctionWithHeaderAndRows) {
  const double rc = 1e-3;
  const double corner = 1 / (2 * pi * rc);
  const std::vector<fn::named_function> functions{{"g21", {1.0}, {1.0, rc}},
                                                  {"z11", {1.0, rc}, {0.0, 1.0}}};
  const std::string csv = fn::ac_csv(functions, {fn::sweep::spacing::lin, 2, corner, 2 * corner});
  std::istringstream in(csv);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 9u) << csv;
  EXPECT_EQ(lines[0], "# g21");
  EXPECT_EQ(lines[1], "freq_hz,mag_db,phase_deg");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "# z11");
  EXPECT_EQ(lines[6], "freq_hz,mag_db,phase_deg");
  double f, db, deg;
  char comma1, comma2;
  std::istringstream row(lines[2]);
  ASSERT_TRUE(row >> f >> comma1 >> db >> comma2 >> deg);
  EXPECT_NEAR(f, corner, 1e-13 * corner);
  EXPECT_NEAR(db, minus_3db, 1e-12);
  EXPECT_NEAR(deg, -45, 1e-11);
  // z = (1 + s RC) / s at the corner: sqrt(2) RC, +45 - 90 = -45 degrees.
  std::istringstream z(lines[7]);
  ASSERT_TRUE(z >> f >> comma1 >> db >> comma2 >> deg);
  EXPECT_NEAR(db, 20 * std::log10(std::sqrt(2.0) * rc), 1e-12);
  EXPECT_NEAR(deg, -45, 1e-11);
}

struct roots_case {
  const char* what;
  fn::polynomial p;
  std::vector<std::complex<double>> want;
};

TEST(Roots, FromHandFactoredPolynomials) {
  const double h = std::sqrt(3.0) / 2;
  const roots_case cases[] = {
      {"(s+1)(s+2)(s+3)", {6, 11, 6, 1}, {-1.0, -2.0, -3.0}},
      {"s^2 + s + 1", {1, 1, 1}, {{-0.5, h}, {-0.5, -h}}},
      {"s^2 (s+5): zero roots", {0, 0, 5, 1}, {0.0, 0.0, -5.0}},
      {"2 + s with zero high coefficients", {2, 1, 0, 0}, {-2.0}},
      {"constant", {3}, {}},
      {"s^2 + 1e12: pure imaginary", {1e12, 0, 1}, {{0, 1e6}, {0, -1e6}}},
      // Roots over twelve decades, coefficients from 1 to 1e36.
      {"(s+1)(s+1e4)(s+1e8)(s+1e12)",
       {1e24, 1e24 + 1e20 + 1e16 + 1e12, 1e20 + 1e16 + 2e12 + 1e8 + 1e4, 1e12 + 1e8 + 1e4 + 1, 1},
       {-1.0, -1e4, -1e8, -1e12}},
  };
  for (const roots_case& c : cases) {
    std::vector<std::complex<double>> roots;
    std::string error;
    ASSERT_EQ(fn::polynomial_roots(c.p, roots, error), 0) << c.what << ": " << error;
    ASSERT_EQ(roots.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < roots.size(); ++i) {
      const double scale = std::abs(c.want[i]) > 0 ? std::abs(c.want[i]) : 1.0;
      EXPECT_LE(std::abs(roots[i] - c.want[i]), 1e-12 * scale)
          << c.what << " root " << i << " " << roots[i];
    }
  }
}

// Order 8 Butterworth at 1 MHz: the poles wc exp(j pi (2k + 9) / 16), from
// coefficients that spread over 54 decades.
TEST(Roots, ButterworthOfOrderEightAtOneMegahertz) {
  const double wc = 2 * pi * 1e6;
  fn::polynomial d{1.0};
  for (int k = 0; k < 4; ++k) {
    const fn::polynomial factor{wc * wc, 2 * std::sin(pi * (2 * k + 1) / 16) * wc, 1.0};
    fn::polynomial next(d.size() + 2, 0.0);
    for (std::size_t i = 0; i < d.size(); ++i)
      for (std::size_t j = 0; j < 3; ++j) next[i + j] += d[i] * factor[j];
    d = next;
  }
  std::vector<std::complex<double>> roots;
  std::string error;
  ASSERT_EQ(fn::polynomial_roots(d, roots, error), 0) << error;
  ASSERT_EQ(roots.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    const std::complex<double> want = std::polar(wc, pi * (2 * k + 9) / 16);
    double best = 1;
    for (const auto& r : roots) best = std::min(best, std::abs(r - want) / wc);
    EXPECT_LE(best, 1e-12) << "pole " << want;
  }
  for (std::size_t i = 0; i + 1 < roots.size(); i += 2) EXPECT_EQ(roots[i + 1], std::conj(roots[i]));
}

TEST(Roots, RefusesTheZeroPolynomialAndNonNumbers) {
  std::vector<std::complex<double>> roots;
  std::string error;
  EXPECT_EQ(fn::polynomial_roots({0, 0, 0}, roots, error), 1);
  EXPECT_NE(error.find("identically zero"), std::string::npos);
  EXPECT_EQ(fn::polynomial_roots({}, roots, error), 1);
  EXPECT_EQ(fn::polynomial_roots({1, NAN, 1}, roots, error), 1);
  EXPECT_NE(error.find("not a finite number"), std::string::npos);
}

// The report of 1000 rad/s real and w0 = 1e4, Q = 2: lines a reader can take apart.
TEST(Roots, ReportGivesHertzNaturalFrequencyAndQ) {
  // (s + 1000)(s^2 + 5000 s + 1e8)
  const fn::named_function f{"g21", {1e8, 1.0}, {1e11, 1e8 + 5e6, 6000, 1}};
  const std::string text = fn::roots_report({f}, true, true);
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "g21 poles: 3");
  EXPECT_EQ(lines[1], "  -1000 +0j rad/s  159.154943092 Hz");
  const double im = std::sqrt(1e8 - 2500 * 2500.0);
  char want[160];
  std::snprintf(want, sizeof want, "  -2500 +%.12gj rad/s  %.12g Hz  w0 10000 rad/s  Q 2", im,
                1e4 / (2 * pi));
  EXPECT_EQ(lines[2], want);
  want[8] = '-';
  EXPECT_EQ(lines[3], want);
  EXPECT_EQ(lines[4], "g21 zeros: 1");
  EXPECT_EQ(lines[5], "  -100000000 +0j rad/s  15915494.3092 Hz");
  EXPECT_EQ(fn::roots_report({{"z11", {}, {1}}}, false, true),
            "z11 zeros: the polynomial is identically zero\n");
}

}  // namespace
