// A small driver of the approximate analysis for the tests and the
// benchmark: reads a netlist of the filters' language from a file,
// approximates one function and prints what was kept, the band error and,
// on request, the frequency response of the approximate and exact function.
//   approx_tool FILE FUNCTION EPS [after|during|auto] [--band F1:F2] [--freqs FILE] [--max-states N] [--latex]
// --freqs reads frequencies in Hz, one a line, and prints the approximate and
// the exact response at each.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "approx/approx.h"
#include "catalogue/catalogue.h"
#include "native_input.h"
#include "netlist/circuit_tables.h"

namespace {

// r1 -> R_{1}, gm6 -> g_{m6}, cc -> C_{c}.
std::string latex_symbol(const char* name) {
  // Only the first letter stays outside the subscript, and of the first letters only r, c and l
  // are raised to capitals. A one-letter name gets no subscript at all.
  std::string head(1, name[0]);
  if (head == "r" || head == "c" || head == "l") head[0] = static_cast<char>(head[0] - 'a' + 'A');
  return name[1] ? head + "_{" + (name + 1) + "}" : head;
}

// Index k of poly is the power of s. Each power's terms are gathered into one signed group first,
// because the sign that opens the group decides how it joins the powers already written.
std::string latex_polynomial(const std::vector<std::vector<approx::shown_term>>& poly) {
  std::string out;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    // Skipping an empty power also guarantees that the group is not empty when its first
    // characters are looked at below.
    if (poly[k].empty()) continue;
    std::string group;
    for (const approx::shown_term& t : poly[k]) {
      const double c = t.coefficient;
      std::string text;
      // A magnitude of 1 is left out beside symbols, but a term without symbols must show it or it
      // would print as nothing.
      if (std::fabs(c) != 1 || t.symbols.empty()) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", std::fabs(c));
        text = number;
      }
      for (const approx::symbol_power& f : t.symbols) {
        if (!text.empty()) text += " ";
        text += latex_symbol(netlist::name_of(f.symbol));
        if (f.exponent > 1) text += "^{" + std::to_string(f.exponent) + "}";
      }
      // A negative first term keeps its " - ", while a positive first term gets no sign.
      // Coefficients 1 and -2 on r1 and r2 give "R_{1} - 2 R_{2}".
      group += (c < 0 ? " - " : group.empty() ? "" : " + ") + text;
    }
    const std::string power = k == 0 ? "" : k == 1 ? " s" : " s^{" + std::to_string(k) + "}";
    // Several terms need brackets once a power of s multiplies them; the constant group does not.
    const bool bracket = poly[k].size() > 1 && k > 0;
    // An unbracketed group that opens with a minus brings its own separator: "1" followed by " -
    // R_{1}" at k = 1 becomes "1 - R_{1} s". Inside brackets that minus no longer separates, so "
    // + " is still written.
    if (!out.empty()) out += group[0] == ' ' && group[1] == '-' && !bracket ? "" : " + ";
    out += bracket ? "\\left(" + group + "\\right)" + power : group + power;
  }
  return out.empty() ? "0" : out;
}

}  // namespace

// Returns 2 for too few arguments, 1 when input or approximation fails, with the reason on stderr,
// and 0 once the results are printed.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: approx_tool FILE FUNCTION EPS [after|during|auto] [--band F1:F2] [--freqs FILE] [--max-states N] [--latex]\n");
    return 2;
  }
  // A failed open is not reported here; the stream keeps its failed state until the check after
  // the options.
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  const int row = catalogue::find_parameter(argv[2]);
  const double eps = std::atof(argv[3]);
  approx::method how = approx::method::automatic;
  // Left at 0 and 0, the band is chosen by the approximation itself, and the one used is printed
  // later.
  double lo = 0, hi = 0;
  std::vector<double> freqs;
  long max_states = 20000000;
  bool latex = false;
  // Options may come in any order, and a repeated one overrides the earlier value. Those with a
  // value step a past it, so that it is not read as an option.
  for (int a = 4; a < argc; ++a) {
    if (!std::strcmp(argv[a], "after")) how = approx::method::after_generation;
    else if (!std::strcmp(argv[a], "during")) how = approx::method::during_generation;
    else if (!std::strcmp(argv[a], "--band") && a + 1 < argc) std::sscanf(argv[++a], "%lf:%lf", &lo, &hi);
    else if (!std::strcmp(argv[a], "--latex")) latex = true;
    else if (!std::strcmp(argv[a], "--max-states") && a + 1 < argc) max_states = std::atol(argv[++a]);
    else if (!std::strcmp(argv[a], "--freqs") && a + 1 < argc) {
      std::ifstream list(argv[++a]);
      // Reading stops at the end of the list or at the first entry that is not a number.
      for (double hz; list >> hz;) freqs.push_back(hz);
    }
  }
  if (!in || row < 0) {
    std::fprintf(stderr, "approx_tool: cannot read %s or no function %s\n", argv[1], argv[2]);
    return 1;
  }
  // This fills the process-wide circuit tables, so it must come before the approximation and
  // before any symbol is looked up by name.
  if (approx_test::read_native(text.str())) {
    std::fprintf(stderr, "approx_tool: the netlist was not read\n");
    return 1;
  }
  approx::network_graph num, den;
  approx::approx_function f;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (approx::approximate(row, eps, lo, hi, how, num, den, f, error, max_states)) {
    std::fprintf(stderr, "approx_tool: %s\n", error.c_str());
    return 1;
  }
  // Covers the approximation alone, since the clock starts after the netlist has been read.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sign %d\n", f.sign);
  std::printf("method %s\n", f.how == approx::generation::after ? "after" : "during");
  std::printf("band %.6g %.6g\n", f.band_low_hz, f.band_high_hz);
  // Without an exact count, exact_terms is only an upper bound, hence the "at most".
  std::printf("numerator kept %ld of %s%.6Lg\n", f.num.kept_terms, f.num.counted ? "" : "at most ", f.num.exact_terms);
  std::printf("denominator kept %ld of %s%.6Lg\n", f.den.kept_terms, f.den.counted ? "" : "at most ",
              f.den.exact_terms);
  std::printf("eps used %.6g\n", f.eps_used);
  std::printf("band error %.6g relative, %.6g dB, %.6g degrees at %.6g Hz (%s)\n", f.error.relative, f.error.db,
              f.error.degrees, f.error.at_hz, f.within ? "within" : "NOT within");
  std::printf("guarantee measured: %s\n",
              f.how == approx::generation::after
                  ? "the exact terms ranked; each coefficient and the band checked against the exact response"
                  : "no term above its threshold is missed (bounded search); coefficients and band checked against "
                    "the exact response");
  std::printf("seconds %.3f\n", seconds);
  for (const approx::approx_polynomial* p : {&f.num, &f.den}) {
    std::printf("%s\n", p == &f.num ? "numerator" : "denominator");
    for (std::size_t k = 0; k < p->kept.size(); ++k)
      for (const approx::term& t : p->kept[k]) {
        std::printf("  s^%zu %+d", k, t.coefficient);
        // With exponent 1 the format has no place for the exponent; printf ignores the surplus
        // argument.
        for (const approx::symbol_power& s : t.symbols)
          std::printf(s.exponent == 1 ? " %s" : " %s^%d", netlist::name_of(s.symbol), s.exponent);
        std::printf("  (%.17Lg)\n", t.value);
      }
  }
  if (latex) {
    // Every symbol stays symbolic; the quotient's common factors cancelled.
    const approx::shown_function shown = approx::present(f, den, std::vector<bool>(limits::name_slots, true));
    // The overall sign is held apart from both polynomials, so it goes in front of the fraction.
    std::printf("latex H = %s\\frac{%s}{%s}\n", f.sign < 0 ? "-" : "", latex_polynomial(shown.num).c_str(),
                latex_polynomial(shown.den).c_str());
  }
  if (!freqs.empty()) {
    std::printf("response freq_hz approx_re approx_im exact_re exact_im\n");
    for (double hz : freqs) {
      // The list is in Hz but the responses take s = j 2 pi f; 159.155 Hz gives about 1000j.
      const approx::complex s(0, 2 * std::numbers::pi * hz);
      const approx::complex a = approx::approx_response(f, s);
      const approx::complex e = approx::exact_response(f.num.exact, f.den.exact, f.sign, s);
      std::printf("%.10g %.17Lg %.17Lg %.17Lg %.17Lg\n", hz, a.real(), a.imag(), e.real(), e.imag());
    }
  }
  return 0;
}
