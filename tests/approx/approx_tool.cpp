// A small driver of the approximate analysis for the tests and the
// benchmark: reads a netlist of the filters' language from a file,
// approximates one function and prints what was kept, the band error and,
// on request, the frequency response of the approximate and exact function.
//   approx_tool FILE FUNCTION EPS [after|during|auto] [--band F1:F2] [--freqs FILE]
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

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: approx_tool FILE FUNCTION EPS [after|during|auto] [--band F1:F2] [--freqs FILE]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  const int row = catalogue::find_parameter(argv[2]);
  const double eps = std::atof(argv[3]);
  approx::method how = approx::method::automatic;
  double lo = 0, hi = 0;
  std::vector<double> freqs;
  for (int a = 4; a < argc; ++a) {
    if (!std::strcmp(argv[a], "after")) how = approx::method::after_generation;
    else if (!std::strcmp(argv[a], "during")) how = approx::method::during_generation;
    else if (!std::strcmp(argv[a], "--band") && a + 1 < argc) std::sscanf(argv[++a], "%lf:%lf", &lo, &hi);
    else if (!std::strcmp(argv[a], "--freqs") && a + 1 < argc) {
      std::ifstream list(argv[++a]);
      for (double hz; list >> hz;) freqs.push_back(hz);
    }
  }
  if (!in || row < 0) {
    std::fprintf(stderr, "approx_tool: cannot read %s or no function %s\n", argv[1], argv[2]);
    return 1;
  }
  if (approx_test::read_native(text.str())) {
    std::fprintf(stderr, "approx_tool: the netlist was not read\n");
    return 1;
  }
  approx::network_graph num, den;
  approx::approx_function f;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (approx::approximate(row, eps, lo, hi, how, num, den, f, error)) {
    std::fprintf(stderr, "approx_tool: %s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sign %d\n", f.sign);
  std::printf("method %s\n", f.how == approx::generation::after ? "after" : "during");
  std::printf("band %.6g %.6g\n", f.band_low_hz, f.band_high_hz);
  std::printf("numerator kept %ld of %s%.6Lg\n", f.num.kept_terms, f.num.counted ? "" : "at most ", f.num.exact_terms);
  std::printf("denominator kept %ld of %s%.6Lg\n", f.den.kept_terms, f.den.counted ? "" : "at most ",
              f.den.exact_terms);
  std::printf("eps used %.6g\n", f.eps_used);
  std::printf("band error %.6g relative, %.6g dB, %.6g degrees at %.6g Hz (%s)\n", f.error.relative, f.error.db,
              f.error.degrees, f.error.at_hz, f.within ? "within" : "NOT within");
  std::printf("seconds %.3f\n", seconds);
  for (const approx::approx_polynomial* p : {&f.num, &f.den}) {
    std::printf("%s\n", p == &f.num ? "numerator" : "denominator");
    for (std::size_t k = 0; k < p->kept.size(); ++k)
      for (const approx::term& t : p->kept[k]) {
        std::printf("  s^%zu %+d", k, t.coefficient);
        for (const approx::symbol_power& s : t.symbols)
          std::printf(s.exponent == 1 ? " %s" : " %s^%d", netlist::name_of(s.symbol), s.exponent);
        std::printf("  (%.17Lg)\n", t.value);
      }
  }
  if (!freqs.empty()) {
    std::printf("response freq_hz approx_re approx_im exact_re exact_im\n");
    for (double hz : freqs) {
      const approx::complex s(0, 2 * std::numbers::pi * hz);
      const approx::complex a = approx::approx_response(f, s);
      const approx::complex e = approx::exact_response(num, den, f.sign, s);
      std::printf("%.10g %.17Lg %.17Lg %.17Lg %.17Lg\n", hz, a.real(), a.imag(), e.real(), e.imag());
    }
  }
  return 0;
}
