// Physics of the printed two-port functions. Each textbook circuit is run
// through the whole program twice, once with a numeric value on every element
// and once purely symbolic; the 24 printed functions are parsed and evaluated
// at a few complex frequencies (the symbolic ones with the same values put in
// for the symbols). The z parameters must agree with a nodal analysis of the
// circuit done here, and every other family must follow from z by the
// textbook conversions: y = z^-1, g = h^-1, h and g from z, the chain
// parameters A B C D (port 2 current taken outward, B = v1/-i2 and
// D = i1/-i2 for v2 = 0) and the reverse chain parameters a b c d.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_capture.h"

namespace {

using cx = std::complex<double>;

// ------------------------------------------------------------ circuits

struct element {
  std::string name;         // netlist keyword; its first letters give the kind
  // For a four-label element stamp() reads the output pair first and the controlling pair second,
  // so {"u1", {4, 0, 3, 0}, 5} drives 4-0 with five times the voltage across 3-0.
  std::vector<int> labels;  // two or four node labels as written
  double value;             // 0 for an ideal op-amp
  bool negated = false;     // written after an x entry
};

// The title also becomes the test's name through case_name(), so two circuits must still differ
// once their punctuation has been replaced.
struct circuit {
  const char* title;
  std::vector<element> elements;
  std::array<int, 4> ports;  // +port1 -port1 +port2 -port2
};

// Names the circuit in failure messages of the parameterised tests.
void PrintTo(const circuit& net, std::ostream* out) { *out << net.title; }

const char* const function_names[] = {"g11", "g12", "g21", "g22", "h11", "h12", "h21", "h22",
                                      "y11", "y12", "y21", "y22", "z11", "z12", "z21", "z22",
                                      "A",   "B",   "C",   "D",   "a",   "b",   "c",   "d"};

// An element whose value is 0 is written without a value even in the numeric run, which is how an
// ideal op-amp gets its line. With numeric set, r1 from 1 to 3 with value 2 becomes "r1 1 3 v 2";
// otherwise it is just "r1 1 3".
std::string netlist(const circuit& net, bool numeric) {
  std::string text;
  char buf[64];
  for (const element& e : net.elements) {
    if (e.negated) text += "x\n";
    text += e.name;
    for (int label : e.labels) text += " " + std::to_string(label);
    if (numeric && e.value != 0.0) {
      std::snprintf(buf, sizeof buf, " v %g", e.value);
      text += buf;
    }
    text += "\n";
  }
  std::snprintf(buf, sizeof buf, "f %d %d %d %d\n", net.ports[0], net.ports[1], net.ports[2], net.ports[3]);
  text += buf;
  // Every run asks for all 24 functions, and check() insists on getting that many distinct names
  // back.
  for (const char* name : function_names) text += std::string("p ") + name + "\n";
  return text + "end\n";
}

// ------------------------------------------------------------ printed functions

struct term {
  int power = 0;
  double value = 0.0;
  // Symbol name and exponent; the product of these powers multiplies value and s^power.
  std::vector<std::pair<std::string, int>> symbols;
};

struct printed_function {
  std::vector<term> numerator, denominator;
};

// The catalogue names a function by its family letter and which port each
// subscript pair is; the chain families are named by the letter alone.
std::string function_name(const std::string& family, const std::array<int, 4>& pairs,
                          const std::array<int, 4>& ports) {
  // For the chain families the pairs are ignored. The case of the letter matters, since A and a
  // are different functions.
  if (family.size() == 1 && std::string("ABCDabcd").find(family) != std::string::npos) return family;
  auto port = [&](int a, int b) -> char {
    if (a == ports[0] && b == ports[1]) return '1';
    if (a == ports[2] && b == ports[3]) return '2';
    // A pair matching neither port, or written in reverse, gives a key such as "z1?", which none
    // of the lookups in check() asks for.
    return '?';
  };
  // With ports {1, 0, 2, 0}, family z and pairs 1, 0; 2, 0 give "z12".
  return family + port(pairs[0], pairs[1]) + port(pairs[2], pairs[3]);
}

// Reads terms up to end_line and consumes that line too, so a second call on the same stream
// starts directly with the next section. A body without terms gives an empty vector, which
// evaluate() sums to zero.
std::vector<term> parse_body(std::istringstream& lines, const std::string& end_line) {
  std::vector<term> terms;
  int power = 0;
  std::string line;
  while (std::getline(lines, line) && line != end_line) {
    // A power line applies to all term lines after it until the next one; terms before the first
    // power line keep power 0. The five characters skipped are " + s^", so " + s^2" gives 2.
    if (line.rfind(" + s^", 0) == 0) {
      power = std::stoi(line.substr(5));
    } else if (line.size() > 9 && line.compare(0, 9, "         ") == 0) {
      std::istringstream words(line);
      term t;
      t.power = power;
      words >> t.value;
      std::string word;
      // What follows the coefficient is a list of factors: "c1^2" is stored as (c1, 2) and a bare
      // "r1" as (r1, 1).
      while (words >> word) {
        const std::size_t caret = word.find('^');
        if (caret == std::string::npos)
          t.symbols.emplace_back(word, 1);
        else
          t.symbols.emplace_back(word.substr(0, caret), std::stoi(word.substr(caret + 1)));
      }
      terms.push_back(t);
    }
  }
  return terms;
}

// Walks the whole program output, skipping everything outside a " Function:" block. The stream is
// shared with parse_body(), so numerator and denominator have to be read in the order in which
// they are printed.
std::map<std::string, printed_function> parse_output(const std::string& output, const std::array<int, 4>& ports) {
  std::map<std::string, printed_function> functions;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line != " Function:") continue;
    std::getline(lines, line);
    char family[8] = {};
    std::array<int, 4> pairs{};
    // The width 7 leaves room for the terminating null in family[8]. All five conversions must
    // succeed, otherwise the block is skipped and the function is absent from the map.
    if (std::sscanf(line.c_str(), " %7[^(]( %d, %d; %d, %d)", family, &pairs[0], &pairs[1], &pairs[2], &pairs[3]) != 5)
      continue;
    printed_function f;
    while (std::getline(lines, line) && line != " Numerator:") {
    }
    f.numerator = parse_body(lines, " Denominator:");
    f.denominator = parse_body(lines, " End:");
    // A function printed twice overwrites its first entry, so the size of the map counts distinct
    // names and not blocks.
    functions[function_name(family, pairs, ports)] = f;
  }
  return functions;
}

// Returns nothing as soon as a symbol has no value, so that a stray name in the output is reported
// instead of being taken as zero or one.
std::optional<cx> evaluate(const std::vector<term>& terms, cx s, const std::map<std::string, double>& values) {
  cx sum = 0.0;
  for (const term& t : terms) {
    cx product = t.value * std::pow(s, t.power);
    for (const auto& [name, exponent] : t.symbols) {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      product *= std::pow(found->second, exponent);
    }
    sum += product;
  }
  return sum;
}

// ------------------------------------------------------------ nodal analysis

// Unknowns: the voltages of all nodes but the reference (-port1), then one
// current for every norator, voltage source output and zero-voltage
// controlling branch. Rows: the current leaving each node through the
// elements, then one constraint per extra unknown.
class nodal_analysis {
 public:
  // All nodes, the port nodes included, are numbered before the first stamp. add() turns an extra
  // unknown into a matrix index by counting the nodes known at that moment, so a node registered
  // later would shift the extras and make their indices collide.
  nodal_analysis(const circuit& net, cx s) {
    reference_ = net.ports[1];
    for (const element& e : net.elements)
      for (int label : e.labels) node(label);
    for (int label : net.ports) node(label);
    for (const element& e : net.elements) stamp(e, s);
  }

  // Port voltages for unit current into +port1 (column 0) or +port2 (1);
  // nothing when the network has no such solution.
  std::optional<std::array<std::array<cx, 2>, 2>> impedance(const circuit& net) const {
    // Each pass drives one port with a unit current and leaves the other open, so the port
    // voltages read back are directly one column of z: z[at][port] = v(at) / 1.
    std::array<std::array<cx, 2>, 2> z{};
    for (int port = 0; port < 2; ++port) {
      std::vector<cx> rhs(size(), 0.0);
      inject(rhs, net.ports[2 * port], +1.0);
      inject(rhs, net.ports[2 * port + 1], -1.0);
      std::optional<std::vector<cx>> v = solve(rhs);
      if (!v) return std::nullopt;
      for (int at = 0; at < 2; ++at) z[at][port] = voltage(*v, net.ports[2 * at]) - voltage(*v, net.ports[2 * at + 1]);
    }
    return z;
  }

 private:
  // Nodes are numbered from 0 in order of first appearance, and the reference is always -1. In the
  // first circuit, with reference 0, label 1 becomes 0, label 3 becomes 1 and label 2 becomes 2.
  int node(int label) {
    if (label == reference_) return -1;
    auto found = nodes_.find(label);
    if (found != nodes_.end()) return found->second;
    const int index = static_cast<int>(nodes_.size());
    nodes_[label] = index;
    return index;
  }
  // Extra unknowns are handed out as -2, -3, ... so that they can be told apart from nodes (0 and
  // up) and from the reference (-1).
  int extra() {
    extras_.emplace_back();
    return -2 - static_cast<int>(extras_.size() - 1);
  }
  int size() const { return static_cast<int>(nodes_.size() + extras_.size()); }
  // Extras come after all nodes in the matrix: with three nodes, -2 maps to index 3 and -3 to
  // index 4. The same index serves as the column of the extra current and as the row of its
  // constraint.
  int index(int unknown) const {
    return unknown >= 0 ? unknown : static_cast<int>(nodes_.size()) + (-2 - unknown);
  }
  void add(int row, int col, cx value) {
    // The reference has neither an equation nor an unknown, so its row and column are dropped here
    // and the stamps need no special case for a grounded terminal.
    if (row == -1 || col == -1) return;
    // Entries for the same position are kept separately and summed when solve() builds the matrix,
    // so elements in parallel simply add up.
    entries_.push_back({index(row), index(col), value});
  }
  void admittance(int a, int b, cx y) {
    add(a, a, y), add(b, b, y), add(a, b, -y), add(b, a, -y);
  }
  // Current g * v(c, d) leaves node a through the source and enters b.
  void transconductance(int a, int b, int c, int d, cx g) {
    add(a, c, g), add(a, d, -g), add(b, c, -g), add(b, d, g);
  }
  // A branch current k leaving a and entering b.
  void branch(int k, int a, int b) { add(a, k, 1.0), add(b, k, -1.0); }

  void stamp(const element& e, cx s) {
    std::vector<int> n;
    for (int label : e.labels) n.push_back(node(label));
    const std::string& w = e.name;
    const double v = e.value;
    // Swapping the output nodes reverses the sign of every four-label stamp below, including both
    // directions of the gyrator and the coupling. Two-label elements are negated at the end
    // through their admittance instead.
    if (n.size() == 4 && e.negated) std::swap(n[0], n[1]);
    // The two-letter kinds are tested before the single letters, because gm and gy would otherwise
    // fall through to a plain conductance and rm to a resistor.
    if (w.rfind("gm", 0) == 0) {
      transconductance(n[0], n[1], n[2], n[3], v);
    } else if (w.rfind("gy", 0) == 0) {
      transconductance(n[0], n[1], n[2], n[3], v);
      // The return direction has its nodes reversed, so the port currents are g * v2 and -g * v1.
      // The power v1 * g * v2 - v2 * g * v1 is then zero, as an ideal gyrator requires.
      transconductance(n[3], n[2], n[0], n[1], v);
    } else if (w.rfind("rm", 0) == 0) {
      // v(a, b) = rm * i, i entering c and leaving d through a short.
      const int control = extra(), output = extra();
      branch(control, n[2], n[3]);
      // The row of the control current forces v(c) = v(d), which makes the controlling branch a
      // short whose current is an unknown the output row can refer to.
      add(control, n[2], 1.0), add(control, n[3], -1.0);
      branch(output, n[0], n[1]);
      // This row reads v(a) - v(b) - rm * i = 0.
      add(output, n[0], 1.0), add(output, n[1], -1.0), add(output, control, -v);
    } else if (w[0] == 'o') {
      // The norator's current is free and its voltage unconstrained; the nullator supplies the one
      // equation that balances the added unknown. It leaves a zero on the diagonal, which is why
      // solve() has to pivot.
      const int norator = extra();
      branch(norator, n[0], n[1]);
      add(norator, n[2], 1.0), add(norator, n[3], -1.0);  // nullator: v(c) = v(d)
    } else if (w[0] == 'u') {
      const int output = extra();
      branch(output, n[0], n[1]);
      // This row reads v(a) - v(b) = v * (v(c) - v(d)). Nothing is added to the current rows of c
      // and d, so the input draws no current.
      add(output, n[0], 1.0), add(output, n[1], -1.0), add(output, n[2], -v), add(output, n[3], v);
    } else if (w[0] == 'b') {
      // beta * i leaves a and enters b, i entering c and leaving d.
      const int control = extra();
      branch(control, n[2], n[3]);
      add(control, n[2], 1.0), add(control, n[3], -1.0);
      // The output current is a fixed multiple of the control current, so it goes straight into
      // the node rows and needs no unknown of its own.
      add(n[0], control, v), add(n[1], control, -v);
    } else if (w[0] == 'm') {
      // The coupling element: the admittance 1/(s M) from each port's
      // voltage to the other port's current.
      transconductance(n[0], n[1], n[2], n[3], 1.0 / (s * v));
      transconductance(n[2], n[3], n[0], n[1], 1.0 / (s * v));
    } else {
      cx y;
      switch (w[0]) {
        case 'r': y = 1.0 / v; break;
        case 'l': y = 1.0 / (s * v); break;
        case 'c': y = s * v; break;
        case 'z': y = 1.0 / v; break;
        default: y = v; break;  // g, y
      }
      admittance(n[0], n[1], e.negated ? -y : y);
    }
  }

  // Current into the reference is dropped along with its equation. The constructor has registered
  // every other port node, so no other injection is lost.
  void inject(std::vector<cx>& rhs, int label, double current) const {
    auto found = nodes_.find(label);
    if (found != nodes_.end()) rhs[found->second] += current;
  }
  cx voltage(const std::vector<cx>& x, int label) const {
    auto found = nodes_.find(label);
    return found == nodes_.end() ? 0.0 : x[found->second];
  }

  // Gaussian elimination with partial pivoting on a freshly built dense matrix; nothing is kept
  // between calls, so the two port excitations do not affect each other.
  std::optional<std::vector<cx>> solve(std::vector<cx> rhs) const {
    const int n = size();
    std::vector<std::vector<cx>> m(n, std::vector<cx>(n, 0.0));
    for (const auto& [row, col, value] : entries_) m[row][col] += value;
    // The singularity test is relative to the largest entry, since admittances, plus and minus
    // ones and gains share the matrix and an absolute limit would depend on the element values.
    double scale = 0.0;
    for (const auto& row : m)
      for (cx value : row) scale = std::max(scale, std::abs(value));
    for (int k = 0; k < n; ++k) {
      int pivot = k;
      for (int r = k + 1; r < n; ++r)
        if (std::abs(m[r][k]) > std::abs(m[pivot][k])) pivot = r;
      // No usable pivot remains in this column, so the voltages are not uniquely determined, for
      // example when part of the network floats free of the reference.
      if (std::abs(m[pivot][k]) < 1e-12 * scale) return std::nullopt;
      std::swap(m[k], m[pivot]);
      std::swap(rhs[k], rhs[pivot]);
      for (int r = k + 1; r < n; ++r) {
        const cx f = m[r][k] / m[k][k];
        for (int c = k; c < n; ++c) m[r][c] -= f * m[k][c];
        rhs[r] -= f * rhs[k];
      }
    }
    std::vector<cx> x(n);
    // Back substitution runs from the last unknown upwards, because each row now involves only its
    // own unknown and later ones.
    for (int k = n - 1; k >= 0; --k) {
      cx sum = rhs[k];
      for (int c = k + 1; c < n; ++c) sum -= m[k][c] * x[c];
      x[k] = sum / m[k][k];
    }
    return x;
  }

  struct entry {
    int row, col;
    cx value;
  };
  int reference_ = 0;
  std::map<int, int> nodes_;
  // Only the length of this vector is used; it counts the extra unknowns.
  std::vector<int> extras_;
  std::vector<entry> entries_;
};

// ------------------------------------------------------------ the checks

using matrix = std::array<std::array<cx, 2>, 2>;

cx det(const matrix& m) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }

// Divides by the determinant without a check, so z and h of every circuit in the table must be
// invertible at the chosen frequencies.
matrix inverse(const matrix& m) {
  const cx d = det(m);
  return {{{m[1][1] / d, -m[0][1] / d}, {-m[1][0] / d, m[0][0] / d}}};
}

::testing::AssertionResult close(const char* what, cx actual, cx expected, double tolerance) {
  const double err = std::abs(actual - expected);
  // The tolerance is relative to the sum of both magnitudes, so 1e-5 accepts 2.00003 for 2 (an
  // error of 3e-5 against about 4e-5). The added 1e-12 lets two values that should both be zero
  // pass despite rounding.
  if (err <= tolerance * (std::abs(actual) + std::abs(expected)) + 1e-12) return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << what << ": printed " << actual << ", expected " << expected;
  return ::testing::AssertionFailure() << text.str();
}

// Each point has nonzero real and imaginary parts, so the stamps may divide by s and an error in
// either part of a function can show.
const std::vector<cx> frequencies = {{0.3, 0.7}, {-0.4, 1.3}, {1.7, -0.2}};

class TwoPortPhysics : public ::testing::TestWithParam<circuit> {
 protected:
  // The element values are entered in the map for both runs, but evaluate() looks one up only
  // where a term names a symbol. A failing ASSERT leaves this function, so the remaining
  // frequencies are then not tried.
  void check(bool numeric, double tolerance) {
    const circuit& net = GetParam();
    const std::string input = netlist(net, numeric);
    const std::map<std::string, printed_function> printed = parse_output(test_support::run(input), net.ports);
    ASSERT_EQ(printed.size(), 24u) << input;
    std::map<std::string, double> values;
    for (const element& e : net.elements) values[e.name] = e.value;

    for (cx s : frequencies) {
      SCOPED_TRACE(::testing::Message() << net.title << (numeric ? ", numeric" : ", symbolic") << ", s = " << s);
      std::map<std::string, cx> f;
      for (const auto& [name, fn] : printed) {
        std::optional<cx> num = evaluate(fn.numerator, s, values);
        std::optional<cx> den = evaluate(fn.denominator, s, values);
        ASSERT_TRUE(num && den) << name << " holds a symbol that is not an element of the circuit";
        // Stops before the division, since a ratio over a nearly zero denominator would make every
        // later comparison meaningless.
        ASSERT_GT(std::abs(*den), 1e-9) << name << " has a vanishing denominator";
        f[name] = *num / *den;
      }
      const matrix z = {{{f["z11"], f["z12"]}, {f["z21"], f["z22"]}}};
      const matrix y = {{{f["y11"], f["y12"]}, {f["y21"], f["y22"]}}};
      const matrix h = {{{f["h11"], f["h12"]}, {f["h21"], f["h22"]}}};
      const matrix g = {{{f["g11"], f["g12"]}, {f["g21"], f["g22"]}}};

      // The stamps depend on s, so the analysis is rebuilt for each frequency. It is the only
      // check against the circuit itself; the comparisons after it use the printed z and h and so
      // test the families against one another.
      std::optional<matrix> reference = nodal_analysis(net, s).impedance(net);
      ASSERT_TRUE(reference) << "the nodal analysis finds no impedance matrix";
      const char* z_names[2][2] = {{"z11", "z12"}, {"z21", "z22"}};
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_TRUE(close(z_names[i][j], z[i][j], (*reference)[i][j], tolerance));

      // g is compared here with the inverse of the printed h and again further down with
      // expressions in z, so an error common to g and h would still be caught.
      const matrix zi = inverse(z), hi = inverse(h);
      const char* y_names[2][2] = {{"y11", "y12"}, {"y21", "y22"}};
      const char* g_names[2][2] = {{"g11", "g12"}, {"g21", "g22"}};
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          EXPECT_TRUE(close(y_names[i][j], y[i][j], zi[i][j], tolerance));
          EXPECT_TRUE(close(g_names[i][j], g[i][j], hi[i][j], tolerance));
        }

      // The conversions below divide by each of the four z parameters in turn, so a circuit added
      // to the table needs all of them nonzero, with transmission in both directions.
      const cx dz = det(z);
      EXPECT_TRUE(close("h11", h[0][0], dz / z[1][1], tolerance));
      EXPECT_TRUE(close("h12", h[0][1], z[0][1] / z[1][1], tolerance));
      EXPECT_TRUE(close("h21", h[1][0], -z[1][0] / z[1][1], tolerance));
      EXPECT_TRUE(close("h22", h[1][1], 1.0 / z[1][1], tolerance));
      EXPECT_TRUE(close("g11", g[0][0], 1.0 / z[0][0], tolerance));
      EXPECT_TRUE(close("g12", g[0][1], -z[0][1] / z[0][0], tolerance));
      EXPECT_TRUE(close("g21", g[1][0], z[1][0] / z[0][0], tolerance));
      EXPECT_TRUE(close("g22", g[1][1], dz / z[0][0], tolerance));

      EXPECT_TRUE(close("A", f["A"], z[0][0] / z[1][0], tolerance));
      // With v2 = 0, i1 = -z22 * i2 / z21, so v1 = z11 * i1 + z12 * i2 = -i2 * dz / z21 and v1/-i2
      // is dz / z21.
      EXPECT_TRUE(close("B", f["B"], dz / z[1][0], tolerance));
      EXPECT_TRUE(close("C", f["C"], 1.0 / z[1][0], tolerance));
      EXPECT_TRUE(close("D", f["D"], z[1][1] / z[1][0], tolerance));
      EXPECT_TRUE(close("a", f["a"], z[1][1] / z[0][1], tolerance));
      EXPECT_TRUE(close("b", f["b"], dz / z[0][1], tolerance));
      EXPECT_TRUE(close("c", f["c"], 1.0 / z[0][1], tolerance));
      EXPECT_TRUE(close("d", f["d"], z[0][0] / z[0][1], tolerance));
    }
  }
};

// Values are short binary fractions and small integers, so that the numbers
// printed with six digits are exact or nearly so.
const circuit circuits[] = {
    {"passive RLC bridge (reciprocal)",
     {{"r1", {1, 3}, 2}, {"l1", {3, 2}, 0.5}, {"c1", {3, 0}, 0.25}, {"r2", {2, 0}, 4}, {"c2", {1, 2}, 1}},
     {1, 0, 2, 0}},
    {"twin tee with load",
     {{"r1", {1, 4}, 1}, {"r2", {4, 2}, 1}, {"c3", {4, 0}, 2}, {"c1", {1, 5}, 0.5}, {"c2", {5, 2}, 0.5},
      {"r3", {5, 0}, 0.5}, {"r4", {2, 0}, 8}},
     {1, 0, 2, 0}},
    {"floating ports of a lattice",
     {{"r1", {1, 2}, 1}, {"r2", {3, 4}, 2}, {"c1", {1, 4}, 0.5}, {"l1", {3, 2}, 0.25}, {"r3", {2, 4}, 4}},
     {1, 3, 2, 4}},
    {"transconductance amplifier with feedback capacitor",
     {{"r1", {1, 0}, 2}, {"gm1", {2, 0, 1, 0}, 3}, {"r2", {2, 0}, 0.5}, {"c1", {1, 2}, 0.25}},
     {1, 0, 2, 0}},
    {"inverting op-amp stage with output resistor and bridge",
     {{"r1", {1, 3}, 1}, {"r2", {3, 4}, 4}, {"o1", {4, 0, 0, 3}, 0}, {"r3", {4, 2}, 0.5}, {"r4", {1, 2}, 2},
      {"c1", {2, 0}, 0.25}},
     {1, 0, 2, 0}},
    {"loaded gyrator with a bridging inductor",
     {{"gy1", {1, 0, 2, 0}, 0.5}, {"r1", {1, 0}, 2}, {"c1", {2, 0}, 0.25}, {"l1", {1, 2}, 1}},
     {1, 0, 2, 0}},
    {"coupled inductors with series and load resistors",
     {{"r1", {1, 3}, 1}, {"l1", {3, 0}, 0.5}, {"l2", {2, 0}, 0.25}, {"m1", {3, 0, 2, 0}, 2}, {"r2", {2, 0}, 4}},
     {1, 0, 2, 0}},
    {"voltage amplifier with feedback",
     {{"r1", {1, 3}, 2}, {"u1", {4, 0, 3, 0}, 5}, {"r2", {4, 2}, 1}, {"r3", {3, 2}, 4}, {"c1", {3, 0}, 0.5}},
     {1, 0, 2, 0}},
    {"current amplifier with feedback",
     {{"r1", {1, 3}, 1}, {"b1", {2, 0, 3, 0}, 2}, {"r2", {2, 0}, 4}, {"r3", {1, 2}, 2}, {"c1", {1, 0}, 0.5}},
     {1, 0, 2, 0}},
    {"transresistance amplifier with feedback",
     {{"r1", {1, 3}, 1}, {"rm1", {4, 0, 3, 0}, 3}, {"r2", {4, 2}, 2}, {"r3", {1, 2}, 4}, {"r4", {2, 0}, 1}},
     {1, 0, 2, 0}},
    {"negated resistor and negated transconductance",
     {{"r1", {1, 2}, 3, true}, {"c1", {2, 0}, 0.5}, {"r2", {2, 0}, 1}, {"gm1", {2, 0, 1, 0}, 2, true},
      {"r3", {1, 0}, 4}},
     {1, 0, 2, 0}},
    {"negated coupling and negated gyrator",
     {{"r1", {1, 3}, 1}, {"l1", {3, 0}, 0.5}, {"l2", {2, 0}, 0.25}, {"m1", {3, 0, 2, 0}, 2, true},
      {"r2", {2, 0}, 4}, {"gy1", {1, 0, 2, 0}, 0.5, true}},
     {1, 0, 2, 0}},
    {"negated voltage amplifier",
     {{"r1", {1, 3}, 2}, {"u1", {4, 0, 3, 0}, 5, true}, {"r2", {4, 2}, 1}, {"r3", {3, 2}, 4}, {"c1", {3, 0}, 0.5}},
     {1, 0, 2, 0}},
    {"negated current amplifier",
     {{"r1", {1, 3}, 1}, {"b1", {2, 0, 3, 0}, 2, true}, {"r2", {2, 0}, 4}, {"r3", {1, 2}, 2}, {"c1", {1, 0}, 0.5}},
     {1, 0, 2, 0}},
    {"negated transresistance amplifier",
     {{"r1", {1, 3}, 1}, {"rm1", {4, 0, 3, 0}, 3, true}, {"r2", {4, 2}, 2}, {"r3", {1, 2}, 4}, {"l1", {2, 0}, 1}},
     {1, 0, 2, 0}},
    {"negated capacitor in a ladder",
     {{"r1", {1, 2}, 2}, {"c1", {2, 0}, 0.5, true}, {"l1", {2, 3}, 0.25}, {"r2", {3, 0}, 1}},
     {1, 0, 3, 0}},
};

// The looser tolerance allows for coefficients rounded to six digits in the printout; the symbolic
// test below inserts the element values at full double precision and can be much stricter.
TEST_P(TwoPortPhysics, NumericResultsAgreeWithNodalAnalysisAndConversions) { check(true, 1e-5); }

TEST_P(TwoPortPhysics, SymbolicResultsAgreeWithNodalAnalysisAndConversions) { check(false, 1e-9); }

// GoogleTest accepts only letters, digits and underscores here. Each run of other characters
// becomes one underscore, and a leading run is dropped: "passive RLC bridge (reciprocal)" gives
// "passive_RLC_bridge_reciprocal_".
std::string case_name(const ::testing::TestParamInfo<circuit>& info) {
  std::string name;
  for (const char* p = info.param.title; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    else if (!name.empty() && name.back() != '_') name += '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Circuits, TwoPortPhysics, ::testing::ValuesIn(circuits), case_name);

// The symmetric circuits must come out reciprocal with z12 = z21 exactly as
// printed, term by term.
TEST(TwoPortPhysics, PassiveNetworkPrintsEqualTransferImpedances) {
  // Relies on the passive RLC bridge staying first in the table; a circuit with a controlled
  // source would in general not be reciprocal.
  const circuit& net = circuits[0];
  const auto printed = parse_output(test_support::run(netlist(net, false)), net.ports);
  const printed_function& z12 = printed.at("z12");
  const printed_function& z21 = printed.at("z21");
  // Must be an ASSERT, because the loop indexes both numerators with the same k.
  ASSERT_EQ(z12.numerator.size(), z21.numerator.size());
  for (std::size_t k = 0; k < z12.numerator.size(); ++k) {
    // Compared without tolerance and position by position, so the order of the terms and of the
    // symbols within a term has to match as well.
    EXPECT_EQ(z12.numerator[k].value, z21.numerator[k].value);
    EXPECT_EQ(z12.numerator[k].symbols, z21.numerator[k].symbols);
  }
}

}  // namespace
