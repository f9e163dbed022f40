// The printed scattering functions against the physics of the same
// networks: the program runs in-process on networks with numeric values,
// the printed functions (default form) are parsed and evaluated at a few
// complex frequencies, and
//  - s11..s22 equal the standard scattering matrix S = (Z - R0)(Z + R0)^-1
//    = (1 - R0 Y)(1 + R0 Y)^-1 computed from the z or y parameters that the
//    same run prints, with the same real reference R0 on both ports (1 for
//    "n 2"; 1/Y0 and Z0 for "n 0" and "n 1", whose normalizing symbols have
//    no value and are given one here when the functions are evaluated);
//  - F11..F22 follow from S by the scattering chain convention below;
//  - a lossless reciprocal network (an LC ladder, a transformer built from
//    two inductors and a mutual inductance) has a symmetric, unitary S on
//    the imaginary axis.
//
// The scattering chain convention, worked out from the catalogue. The
// embedding makes every outer port k show the voltage 2 a_k and take the
// current -2 b_k, where a_k = (v_k + R0 i_k)/2 and b_k = (v_k - R0 i_k)/2
// are the waves at the network's port. With the rows
//   s11 = -Wklkl/U = -y11', s12 = Wklij/U = -y12', s21 = Wijkl/U = -y21',
//   s22 = -Wijij/U = -y22'   (y' of the outer ports: S = b/a)
// and
//   F11 = -V/Wijkl = -C', F12 = -Wklkl/Wijkl = -D', F21 = Wijij/Wijkl = A',
//   F22 = Uijkl/Wijkl = B'   (chain parameters of the outer ports)
// one gets F11 = b1/a2 (b2 = 0), F12 = b1/b2 (a2 = 0), F21 = a1/a2 (b2 = 0),
// F22 = a1/b2 (a2 = 0), that is (b1, a1) = F (a2, b2), and so
//   F11 = -det S / S21, F12 = S11/S21, F21 = -S22/S21, F22 = 1/S21.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_capture.h"

namespace {

using complex = std::complex<double>;
using matrix = std::array<std::array<complex, 2>, 2>;
using values = std::map<std::string, double>;

struct term {
  int power = 0;
  double value = 0.0;
  std::vector<std::pair<std::string, int>> symbols;
};

struct function {
  std::vector<term> num;
  std::vector<term> den;
};

// "s( 1, 0; 2, 0)" and the like, from the second header line.
std::string function_key(const std::string& header) {
  const auto start = header.find_first_not_of(' ');
  return header.substr(start, header.find(')') + 1 - start);
}

term parse_term(int power, const std::string& line) {
  std::istringstream words(line);
  term t;
  t.power = power;
  words >> t.value;
  std::string word;
  while (words >> word) {
    const auto caret = word.find('^');
    if (caret == std::string::npos)
      t.symbols.emplace_back(word, 1);
    else
      t.symbols.emplace_back(word.substr(0, caret), std::stoi(word.substr(caret + 1)));
  }
  return t;
}

// Every function of a run in the default form, by its key.
std::map<std::string, function> parse_functions(const std::string& out) {
  std::map<std::string, function> functions;
  std::istringstream lines(out);
  std::string line;
  std::string key;
  std::vector<term>* body = nullptr;
  int power = 0;
  bool header_next = false;
  while (std::getline(lines, line)) {
    if (header_next) {
      key = function_key(line);
      functions[key] = {};
      header_next = false;
    } else if (line == " Function:") {
      header_next = true;
    } else if (line == " Numerator:") {
      body = &functions[key].num;
    } else if (line == " Denominator:") {
      body = &functions[key].den;
    } else if (line == " End:") {
      body = nullptr;
    } else if (body != nullptr && line.rfind(" + s^", 0) == 0) {
      power = std::stoi(line.substr(5));
    } else if (body != nullptr && line.rfind("         ", 0) == 0) {
      body->push_back(parse_term(power, line));
    }
  }
  return functions;
}

complex evaluate(const std::vector<term>& poly, complex s, const values& given) {
  complex sum = 0.0;
  for (const term& t : poly) {
    complex product = t.value * std::pow(s, t.power);
    for (const auto& [name, exponent] : t.symbols) {
      const auto value = given.find(name);
      if (value == given.end()) {
        ADD_FAILURE() << "symbol " << name << " has no value";
        return 0.0;
      }
      product *= std::pow(value->second, exponent);
    }
    sum += product;
  }
  return sum;
}

struct network {
  const char* what;
  const char* elements;          // with numeric values
  const char* ports;             // "f 1 0 2 0"
  const char* normalization;     // "n 2", "n 1" or "" (Y0)
  values normalizing;            // value of the normalizing symbol, if any
  double reference;              // R0
  char immittance;               // 'z' or 'y': the printed family S is built from
};

void PrintTo(const network& n, std::ostream* os) { *os << n.what; }

// The printed functions of one network, evaluated at s.
class printed_network {
 public:
  explicit printed_network(const network& n) : net_(n) {
    std::istringstream ports(n.ports);
    std::string f;
    ports >> f >> labels_[0] >> labels_[1] >> labels_[2] >> labels_[3];
    std::string input = std::string(n.elements) + "\n" + n.ports + "\n" + n.normalization + "\n";
    for (const char* family : {"s", "f", n.immittance == 'z' ? "z" : "y"})
      for (const char* rc : {"11", "12", "21", "22"}) input += std::string("p ") + family + rc + "\n";
    functions_ = parse_functions(test_support::run(input + "e\n"));
  }

  // Family letter as printed ("s", "F", "z", "y"); ports 1 or 2.
  complex at(const std::string& family, int row, int column, complex s) const {
    const std::string key = family + "( " + port(row) + "; " + port(column) + ")";
    const auto found = functions_.find(key);
    if (found == functions_.end()) {
      ADD_FAILURE() << "no printed function " << key;
      return 0.0;
    }
    return evaluate(found->second.num, s, net_.normalizing) / evaluate(found->second.den, s, net_.normalizing);
  }

  matrix family(const std::string& name, complex s) const {
    return {{{at(name, 1, 1, s), at(name, 1, 2, s)}, {at(name, 2, 1, s), at(name, 2, 2, s)}}};
  }

  std::size_t count() const { return functions_.size(); }

 private:
  std::string port(int k) const {
    return std::to_string(labels_[2 * (k - 1)]) + ", " + std::to_string(labels_[2 * (k - 1) + 1]);
  }

  network net_;
  std::array<int, 4> labels_{};
  std::map<std::string, function> functions_;
};

matrix product(const matrix& a, const matrix& b) {
  matrix p{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) p[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
  return p;
}

matrix inverse(const matrix& m) {
  const complex det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  return {{{m[1][1] / det, -m[0][1] / det}, {-m[1][0] / det, m[0][0] / det}}};
}

// S from z (equal reference R0 at both ports): (Z - R0)(Z + R0)^-1; from
// y: (1 - R0 Y)(1 + R0 Y)^-1.
matrix standard_s(const matrix& m, char immittance, double r0) {
  matrix minus{}, plus{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double unit = i == j ? 1.0 : 0.0;
      if (immittance == 'z') {
        minus[i][j] = m[i][j] - r0 * unit;
        plus[i][j] = m[i][j] + r0 * unit;
      } else {
        minus[i][j] = unit - r0 * m[i][j];
        plus[i][j] = unit + r0 * m[i][j];
      }
    }
  return product(minus, inverse(plus));
}

void expect_near(complex got, complex want, const std::string& what) {
  EXPECT_LT(std::abs(got - want), 1e-6 * (1.0 + std::abs(want))) << what << ": got " << got << ", want " << want;
}

const std::vector<complex>& frequencies(bool imaginary_axis) {
  static const std::vector<complex> general{{0.3, 0.7}, {1.1, -0.4}, {0.0, 2.0}, {2.5, 0.0}};
  static const std::vector<complex> axis{{0.0, 0.5}, {0.0, 1.3}, {0.0, 2.0}, {0.0, 7.0}};
  return imaginary_axis ? axis : general;
}

class ScatteringPhysics : public ::testing::TestWithParam<network> {};

TEST_P(ScatteringPhysics, SEqualsTheStandardScatteringMatrixOfTheImmittances) {
  const network& n = GetParam();
  const printed_network printed(n);
  ASSERT_EQ(printed.count(), 12u);
  for (complex s : frequencies(false)) {
    const matrix got = printed.family("s", s);
    const matrix want = standard_s(printed.family(std::string(1, n.immittance), s), n.immittance, n.reference);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        expect_near(got[i][j], want[i][j], "s" + std::to_string(i + 1) + std::to_string(j + 1));
  }
}

TEST_P(ScatteringPhysics, FFollowsFromSByTheScatteringChainConvention) {
  const network& n = GetParam();
  const printed_network printed(n);
  for (complex s : frequencies(false)) {
    const matrix S = printed.family("s", s);
    const matrix F = printed.family("F", s);
    const complex det = S[0][0] * S[1][1] - S[0][1] * S[1][0];
    expect_near(F[0][0], -det / S[1][0], "F11");
    expect_near(F[0][1], S[0][0] / S[1][0], "F12");
    expect_near(F[1][0], -S[1][1] / S[1][0], "F21");
    expect_near(F[1][1], 1.0 / S[1][0], "F22");
  }
}

class LosslessScattering : public ::testing::TestWithParam<network> {};

TEST_P(LosslessScattering, ReciprocalNetworkHasASymmetricUnitaryS) {
  const network& n = GetParam();
  const printed_network printed(n);
  for (complex s : frequencies(true)) {
    const matrix S = printed.family("s", s);
    expect_near(S[0][1], S[1][0], "s12 = s21");
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const complex sum = std::conj(S[0][i]) * S[0][j] + std::conj(S[1][i]) * S[1][j];
        expect_near(sum, i == j ? 1.0 : 0.0, "(S^H S)" + std::to_string(i + 1) + std::to_string(j + 1));
      }
  }
}

// Lossless and reciprocal; they take part in the other tests as well.
const network lossless[] = {
    {"lc_ladder", "l1 1 2 v 1\nc1 2 0 v 2\nl2 2 3 v 0.5", "f 1 0 3 0", "n 2", {}, 1.0, 'z'},
    // Two inductors in series with the sides of a mutual inductance.
    {"transformer", "l1 1 3 v 1\nm1 3 0 4 0 v 0.5\nl2 2 4 v 2", "f 1 0 2 0", "n 2", {}, 1.0, 'z'},
};

INSTANTIATE_TEST_SUITE_P(
    Networks, ScatteringPhysics,
    ::testing::Values(
        network{"rc_lowpass_unity", "r1 1 2 v 2\nc1 2 0 v 3", "f 1 0 2 0", "n 2", {}, 1.0, 'z'},
        network{"rc_lowpass_y0", "r1 1 2 v 2\nc1 2 0 v 3", "f 1 0 2 0", "", {{"Y0", 0.5}}, 2.0, 'z'},
        network{"rlc_tee_z0", "l1 1 3 v 1\nc3 3 0 v 2\nr3 3 2 v 0.5", "f 1 0 2 0", "n 1", {{"Z0", 3.0}}, 3.0, 'z'},
        // Not reciprocal: a transconductance from port 1 to port 2 with a
        // feedback capacitor.
        network{"transconductance_y0", "r1 1 0 v 2\ngm1 2 0 1 0 v 0.5\nr2 2 0 v 4\nc2 1 2 v 0.25", "f 1 0 2 0", "",
                {{"Y0", 0.25}}, 4.0, 'y'},
        network{"shunt_bridge_unity", "g1 1 0 v 0.5\nr2 1 2 v 3\nl2 1 2 v 2\ng3 2 0 v 1.5", "f 1 0 2 0", "n 2", {},
                1.0, 'y'},
        lossless[0], lossless[1]),
    [](const ::testing::TestParamInfo<network>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Networks, LosslessScattering, ::testing::ValuesIn(lossless),
                         [](const ::testing::TestParamInfo<network>& info) { return std::string(info.param.what); });

}  // namespace
