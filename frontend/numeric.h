// The front end's numeric side: frequency sweeps of rational functions of s,
// their CSV, the roots of numerator and denominator, and the Bode plot.
//
// A function comes as two coefficient vectors (s^0 first) with every value
// already substituted. Everything here works on those numbers alone; none of
// it touches the engine's tables.
#pragma once

#include <chrono>
#include <complex>
#include <string>
#include <vector>

namespace frontend::numeric {

using polynomial = std::vector<double>;            // coefficients of s^0, s^1, ...
struct named_function { std::string name; polynomial numerator, denominator; };
struct sweep { enum class spacing { dec, oct, lin } kind; int points; double fstart, fstop; };

// Parses "dec|oct|lin N FSTART FSTOP" (SPICE .ac syntax, scale suffixes allowed);
// 0 on success, 1 with a message in error.
int parse_sweep(const std::string& text, sweep& out, std::string& error);

// The points SPICE's .ac takes. dec and oct: N points per decade or octave,
// FSTART * base^(k/N) for k = 0, 1, ... up to the last that does not pass
// FSTOP; lin: N points from FSTART to FSTOP, both included.
std::vector<double> sweep_frequencies(const sweep& s);

// CSV "freq_hz,mag_db,phase_deg" per function: a line "# NAME", the header, the rows.
// The phase is the principal value in (-180, 180] degrees (what a simulator's
// phase of a complex voltage gives, not unwrapped). A blank line separates
// the functions.
std::string ac_csv(const std::vector<named_function>& functions, const sweep& s);

// Poles (roots of the denominator) and/or zeros, in rad/s and Hz, Q and natural frequency
// for complex pairs; text for standard output.
std::string roots_report(const std::vector<named_function>& functions, bool poles, bool zeros);

// The longest gnuplot may take over one plot before it is stopped.
inline constexpr std::chrono::milliseconds gnuplot_time_limit{60000};

// The Bode plot (magnitude and phase) of a sweep, for FILE.svg or FILE.png,
// in two steps, so that a run that fails after drawing leaves no plot
// behind and an older one as it was. draw() has gnuplot draw it in a
// private temporary folder, where gnuplot sees only fixed names, never the
// target's, and moves it beside the target under a temporary name; place()
// renames it onto the target. A plot drawn but not placed is removed by
// the destructor, at exit, and on SIGINT, SIGTERM, SIGHUP and SIGPIPE
// (which then end the program as they would have). One plot is drawn or
// waiting at a time.
class bode_plot {
 public:
  bode_plot() = default;
  bode_plot(const bode_plot&) = delete;
  bode_plot& operator=(const bode_plot&) = delete;
  ~bode_plot() { discard(); }

  // 0 on success; 1 with a message, and no file left behind.
  [[nodiscard]] int draw(const std::string& target, const std::vector<named_function>& functions,
                         const sweep& s, std::string& error,
                         std::chrono::milliseconds time_limit = gnuplot_time_limit);
  // Puts the drawn plot onto its target; 0 on success, 1 with a message.
  [[nodiscard]] int place(std::string& error);
  // Removes a plot drawn and not placed.
  void discard();

 private:
  std::string target_, waiting_;  // the target, and the drawn plot beside it
};

// ---- The pieces the operations above are made of.

// p(s), by Horner's rule in long double: its exponent range holds the
// products of coefficients and powers that a double would overflow (a
// coefficient of 1e-60 times s^8 at 1e9 rad/s), and the rounding is that
// of one multiply-add per coefficient.
std::complex<long double> evaluate(const polynomial& p, std::complex<long double> s);

// One point of a frequency response: N(j w) / D(j w) at w = 2 pi f, as
// magnitude in dB and principal phase in degrees. A zero numerator gives
// -inf dB, a zero denominator +inf dB and a NaN phase.
struct response_point { double freq_hz, mag_db, phase_deg; };
response_point response_at(const named_function& f, double freq_hz);

// The roots of a polynomial (zero coefficients of the highest powers
// ignored, each zero coefficient of the lowest powers a root at 0),
// from the eigenvalues of the balanced companion matrix, each polished by
// Newton steps on the polynomial itself. Complex roots come as exact
// conjugate pairs, the one with the positive imaginary part first; the
// roots are ordered by magnitude, then by imaginary part. 0 on success; 1
// with a message when the polynomial is identically zero or the
// eigenvalue iteration fails.
int polynomial_roots(const polynomial& p, std::vector<std::complex<double>>& roots,
                     std::string& error);

// Parses one number with an optional SPICE scale suffix (f p n u m k meg g
// t mil, any case) and trailing letters ignored ("4.7kOhm", "22nF"); 0 on
// success.
int parse_scaled_number(const std::string& text, double& value);

}  // namespace frontend::numeric
