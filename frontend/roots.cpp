// Roots of the numerator and denominator polynomials: eigenvalues of the
// balanced companion matrix, polished on the polynomial itself, and the
// report of poles and zeros.
#include <Eigen/Dense>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "frontend/numeric.h"

namespace frontend::numeric {

namespace {

using cld = std::complex<long double>;

// Newton steps per root after the eigenvalues: from the eigenvalues'
// accuracy (a few units of rounding of the balanced matrix) two or three
// steps reach the rounding of the polynomial; the rest are a margin for
// clustered roots, where Newton converges slowly.
constexpr int polish_steps = 8;

// A root whose imaginary part is below this share of its magnitude is
// real: after polishing, a real root's imaginary part is rounding.
constexpr double real_share = 64 * DBL_EPSILON;

// Scales rows and columns of a by powers of two until every row and the
// column of the same index have about the same norm; the eigenvalues stay
// exactly as they were, and those of a companion matrix of widely spread
// coefficients come out accurate.
void balance(Eigen::MatrixXd& a) {
  const Eigen::Index n = a.rows();
  bool changed = true;
  for (int pass = 0; changed && pass < 100; ++pass) {
    changed = false;
    for (Eigen::Index i = 0; i < n; ++i) {
      double c = 0, r = 0;
      for (Eigen::Index j = 0; j < n; ++j) {
        if (j == i) continue;
        c += std::fabs(a(j, i));
        r += std::fabs(a(i, j));
      }
      if (c == 0 || r == 0) continue;
      double f = 1;
      const double s = c + r;
      while (c < r / 2) c *= 2, r /= 2, f *= 2;
      while (c >= r * 2) c /= 2, r *= 2, f /= 2;
      if ((c + r) < 0.95 * s) {
        changed = true;
        a.row(i) /= f;
        a.col(i) *= f;
      }
    }
  }
}

// The root of a cluster Newton walks away from is kept as it was.
cld polish(const std::vector<long double>& p, cld z) {
  auto value = [&](cld x, cld& derivative) {
    cld v = 0, d = 0;
    for (auto c = p.rbegin(); c != p.rend(); ++c) {
      d = d * x + v;
      v = v * x + *c;
    }
    derivative = d;
    return v;
  };
  cld d;
  cld v = value(z, d);
  for (int step = 0; step < polish_steps && v != cld(0) && d != cld(0); ++step) {
    const cld next = z - v / d;
    cld d_next;
    const cld v_next = value(next, d_next);
    if (!(std::abs(v_next) < std::abs(v))) break;
    z = next, v = v_next, d = d_next;
  }
  return z;
}

// Roots of c[0] + c[1] t + ... + c[n] t^n, n >= 1, c[0] and c[n] not zero.
int companion_roots(const std::vector<long double>& c, std::vector<cld>& roots,
                    std::string& error) {
  const int n = static_cast<int>(c.size()) - 1;
  if (n == 1) {
    roots.push_back(-c[0] / c[1]);
    return 0;
  }
  // The variable scaled by a power of two near the roots' geometric mean
  // |c0/cn|^(1/n): the scaled coefficients spread less, and no rounding
  // comes from the scaling itself.
  const int shift = static_cast<int>(
      std::lround(std::log2(std::fabs(c[0] / c[n])) / n));
  std::vector<long double> scaled(c.size());
  for (int k = 0; k <= n; ++k) scaled[k] = std::ldexp(c[k], shift * k);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  for (int k = 0; k < n; ++k) a(0, k) = static_cast<double>(-scaled[n - 1 - k] / scaled[n]);
  for (int k = 1; k < n; ++k) a(k, k - 1) = 1;
  if (!a.allFinite()) {
    error = "coefficients out of the range of the root finder";
    return 1;
  }
  balance(a);
  Eigen::EigenSolver<Eigen::MatrixXd> solver(a, false);
  if (solver.info() != Eigen::Success) {
    error = "the eigenvalue iteration did not converge";
    return 1;
  }
  for (Eigen::Index k = 0; k < n; ++k) {
    const std::complex<double> e = solver.eigenvalues()[k];
    roots.push_back(cld(std::ldexp(static_cast<long double>(e.real()), shift),
                        std::ldexp(static_cast<long double>(e.imag()), shift)));
  }
  return 0;
}

bool root_order(const std::complex<double>& x, const std::complex<double>& y) {
  const double ax = std::abs(x), ay = std::abs(y);
  if (ax != ay) return ax < ay;
  if (x.imag() != y.imag()) return x.imag() > y.imag();
  return x.real() < y.real();
}

// Ordered by magnitude, each complex root followed by its conjugate.
void order_roots(std::vector<std::complex<double>>& roots) {
  std::vector<std::complex<double>> upper, lower;
  for (const auto& r : roots) (r.imag() >= 0 ? upper : lower).push_back(r);
  std::vector<std::complex<double>> alone;
  for (const auto& r : lower) {
    if (std::find(upper.begin(), upper.end(), std::conj(r)) == upper.end()) alone.push_back(r);
  }
  upper.insert(upper.end(), alone.begin(), alone.end());
  std::sort(upper.begin(), upper.end(), root_order);
  roots.clear();
  for (const auto& r : upper) {
    roots.push_back(r);
    if (r.imag() > 0) roots.push_back(std::conj(r));
  }
}

// Real roots get an imaginary part of exactly 0, and complex ones their
// partner as the exact conjugate: the polynomial is real.
void pair_conjugates(std::vector<std::complex<double>>& roots) {
  std::vector<bool> done(roots.size(), false);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (std::fabs(roots[i].imag()) <= real_share * std::abs(roots[i])) {
      roots[i].imag(0);
      done[i] = true;
    }
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (done[i] || roots[i].imag() < 0) continue;
    std::size_t best = roots.size();
    double best_distance = 0;
    for (std::size_t j = 0; j < roots.size(); ++j) {
      if (done[j] || j == i || roots[j].imag() >= 0) continue;
      const double distance = std::abs(roots[j] - std::conj(roots[i]));
      if (best == roots.size() || distance < best_distance) best = j, best_distance = distance;
    }
    if (best == roots.size()) continue;
    const std::complex<double> mean = (roots[i] + std::conj(roots[best])) / 2.0;
    roots[i] = mean;
    roots[best] = std::conj(mean);
    done[i] = done[best] = true;
  }
}

std::string format_number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.12g", x);
  return text;
}

void report_roots(std::string& out, const std::string& name, const char* what,
                  const polynomial& p) {
  std::vector<std::complex<double>> roots;
  std::string error;
  if (polynomial_roots(p, roots, error)) {
    out += name + " " + what + ": " + error + "\n";
    return;
  }
  out += name + " " + what + ": " + std::to_string(roots.size()) + "\n";
  constexpr double two_pi = 6.283185307179586;
  for (const std::complex<double>& r : roots) {
    const double w0 = std::abs(r);
    std::string line = "  " + format_number(r.real()) + (r.imag() < 0 ? " -" : " +") +
                       format_number(std::fabs(r.imag())) + "j rad/s  " +
                       format_number(w0 / two_pi) + " Hz";
    if (r.imag() != 0) {
      const double q = -w0 / (2 * r.real());
      line += "  w0 " + format_number(w0) + " rad/s  Q " +
              (std::isinf(q) ? std::string(q > 0 ? "inf" : "-inf") : format_number(q));
    }
    out += line + "\n";
  }
}

}  // namespace

int polynomial_roots(const polynomial& p, std::vector<std::complex<double>>& roots,
                     std::string& error) {
  roots.clear();
  std::size_t high = p.size();
  while (high > 0 && p[high - 1] == 0) --high;
  if (high == 0) {
    error = "the polynomial is identically zero";
    return 1;
  }
  for (double c : p) {
    if (!std::isfinite(c)) {
      error = "a coefficient is not a finite number";
      return 1;
    }
  }
  std::size_t low = 0;
  while (p[low] == 0) ++low;
  for (std::size_t k = 0; k < low; ++k) roots.emplace_back(0.0, 0.0);
  std::vector<long double> c(p.begin() + static_cast<std::ptrdiff_t>(low),
                             p.begin() + static_cast<std::ptrdiff_t>(high));
  if (c.size() > 1) {
    std::vector<cld> found;
    if (companion_roots(c, found, error)) {
      roots.clear();
      return 1;
    }
    for (const cld& z : found) {
      const cld polished = polish(c, z);
      roots.emplace_back(static_cast<double>(polished.real()),
                         static_cast<double>(polished.imag()));
    }
  }
  pair_conjugates(roots);
  order_roots(roots);
  return 0;
}

std::string roots_report(const std::vector<named_function>& functions, bool poles, bool zeros) {
  std::string out;
  for (const named_function& f : functions) {
    if (poles) report_roots(out, f.name, "poles", f.denominator);
    if (zeros) report_roots(out, f.name, "zeros", f.numerator);
  }
  return out;
}

}  // namespace frontend::numeric
