// frontend/numeric.h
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
std::vector<double> sweep_frequencies(const sweep& s);   // the points SPICE's .ac takes
// CSV "freq_hz,mag_db,phase_deg" per function: a line "# NAME", the header, the rows.
std::string ac_csv(const std::vector<named_function>& functions, const sweep& s);
// Poles (roots of the denominator) and/or zeros, in rad/s and Hz, Q and natural frequency
// for complex pairs; text for standard output.
std::string roots_report(const std::vector<named_function>& functions, bool poles, bool zeros);
// Writes the Bode plot (magnitude and phase) of the sweep to FILE.svg or FILE.png through
// gnuplot; 0 on success, 1 with a message (no partial file left behind).
int write_bode_plot(const std::string& path, const std::vector<named_function>& functions,
                    const sweep& s, std::string& error);
}
