// Frequency sweeps: the sweep text, its points, the response of a rational
// function at s = j 2 pi f and the CSV of it.
#include "frontend/numeric.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace frontend::numeric {

namespace {

// The most points a sweep may have, of any kind: ten times what a fine
// plot needs (1000 points per decade over a hundred decades), and a CSV of
// some megabytes per function. More is surely a typing error, and would
// cost memory and time in proportion.
constexpr long max_sweep_points = 100000;

// The longest part of the sweep's text a message shows.
constexpr std::size_t longest_shown = 40;

// Relative slack for the last point of a dec or oct sweep: FSTOP given as
// "1meg" is 1e6 exactly, but FSTART * 10^(k/N) is computed, and the point
// meant to be FSTOP must not be lost to its last bit.
constexpr double end_slack = 1e-9;

struct scale_suffix { const char* text; double factor; };
// Longer suffixes first: "meg" and "mil" before "m".
constexpr scale_suffix scale_suffixes[] = {
    {"meg", 1e6}, {"mil", 25.4e-6}, {"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6},
    {"m", 1e-3},  {"k", 1e3},       {"g", 1e9},   {"t", 1e12},
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The number of dec or oct intervals from fstart to fstop, or -1 where
// the sweep would have more than max_sweep_points points.
long log_intervals(const sweep& s) {
  const double base = s.kind == sweep::spacing::dec ? 10.0 : 2.0;
  // The logarithms apart: FSTOP / FSTART may pass a double (1e-300 to 1e300).
  const double steps = s.points * (std::log(s.fstop) - std::log(s.fstart)) / std::log(base);
  const double intervals = std::floor(steps * (1.0 + end_slack) + end_slack);
  if (!(intervals < static_cast<double>(max_sweep_points))) return -1;
  return static_cast<long>(intervals);
}

// A word of the sweep as a message quotes it: cut short, control bytes as '?'.
std::string quoted(const std::string& word) {
  std::string text = "\"";
  for (unsigned char c : word.substr(0, longest_shown)) text += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  return text + (word.size() > longest_shown ? "...\"" : "\"");
}

// "0x1f" is not hexadecimal here (SPICE has none) but 0 with letters
// ignored, and surely not what was meant: it is refused.
bool looks_hexadecimal(const std::string& word) {
  std::size_t i = word.size() > 0 && (word[0] == '+' || word[0] == '-') ? 1 : 0;
  return word.size() > i + 1 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X');
}

std::string format_number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

}  // namespace

int parse_scaled_number(const std::string& text, double& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return 1;
  // An exponent only where digits follow: "1e" is 1 with a letter ignored.
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      i = j;
    }
  }
  double number = std::strtod(text.substr(start, i - start).c_str(), nullptr);
  const std::string rest = lower(text.substr(i));
  for (char c : rest)
    if (!std::isalpha(static_cast<unsigned char>(c))) return 1;
  for (const scale_suffix& s : scale_suffixes) {
    if (rest.compare(0, std::char_traits<char>::length(s.text), s.text) == 0) {
      number *= s.factor;
      break;
    }
  }
  if (!std::isfinite(number)) return 1;
  value = number;
  return 0;
}

namespace {

int parse_points(const std::string& count, long& points, std::string& error) {
  std::size_t used = 0;
  bool ok = !count.empty() && std::isdigit(static_cast<unsigned char>(count[0]));
  if (ok) {
    try {
      points = std::stol(count, &used);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok || used != count.size() || points < 1) {
    error = "sweep needs a whole number of points, 1 or more, got " + quoted(count);
    return 1;
  }
  if (points > max_sweep_points) {
    error = "sweep has more than " + std::to_string(max_sweep_points) + " points (N is " + quoted(count) + ")";
    return 1;
  }
  return 0;
}

int parse_frequency(const std::string& word, double& value, std::string& error) {
  if (looks_hexadecimal(word) || parse_scaled_number(word, value) != 0) {
    error = "sweep frequencies must be finite decimal numbers, got " + quoted(word);
    return 1;
  }
  return 0;
}

}  // namespace

int parse_sweep(const std::string& text, sweep& out, std::string& error) {
  std::istringstream in(text);
  std::string kind, count, first, last, extra;
  if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
    error = "the sweep is empty; expected \"dec|oct|lin N FSTART FSTOP\"";
    return 1;
  }
  if (!(in >> kind >> count >> first >> last) || (in >> extra)) {
    error = "sweep must be \"dec|oct|lin N FSTART FSTOP\", got " + quoted(text);
    return 1;
  }
  sweep s{};
  kind = lower(kind);
  if (kind == "dec") {
    s.kind = sweep::spacing::dec;
  } else if (kind == "oct") {
    s.kind = sweep::spacing::oct;
  } else if (kind == "lin") {
    s.kind = sweep::spacing::lin;
  } else {
    error = "sweep kind must be dec, oct or lin, got " + quoted(kind);
    return 1;
  }
  long points = 0;
  if (parse_points(count, points, error) != 0) return 1;
  s.points = static_cast<int>(points);
  if (parse_frequency(first, s.fstart, error) != 0 || parse_frequency(last, s.fstop, error) != 0) return 1;
  const bool logarithmic = s.kind != sweep::spacing::lin;
  if (logarithmic ? !(s.fstart > 0) : !(s.fstart >= 0)) {
    error = std::string("sweep start frequency must be ") +
            (logarithmic ? "above 0 for dec and oct" : "0 or more");
    return 1;
  }
  if (s.fstop < s.fstart) {
    error = "sweep stop frequency is below the start frequency";
    return 1;
  }
  if (logarithmic && s.fstop > s.fstart) {
    const long intervals = log_intervals(s);
    if (intervals < 0) {
      error = "sweep has more than " + std::to_string(max_sweep_points) + " points (" +
              std::to_string(s.points) + " per " + (s.kind == sweep::spacing::dec ? "decade" : "octave") +
              " from " + quoted(first) + " to " + quoted(last) + ")";
      return 1;
    }
    if (intervals == 0) {
      error = "sweep stop frequency is less than one step above the start frequency "
              "(give FSTOP = FSTART for a single point)";
      return 1;
    }
  }
  out = s;
  return 0;
}

std::vector<double> sweep_frequencies(const sweep& s) {
  std::vector<double> f;
  if (s.points < 1 || s.points > max_sweep_points || !(s.fstop >= s.fstart)) return f;
  if (s.kind == sweep::spacing::lin) {
    if (s.points == 1 || s.fstop == s.fstart) return {s.fstart};
    const double step = (s.fstop - s.fstart) / (s.points - 1);
    for (int k = 0; k < s.points; ++k) f.push_back(k + 1 == s.points ? s.fstop : s.fstart + k * step);
    return f;
  }
  if (!(s.fstart > 0)) return f;
  if (s.fstop == s.fstart) return {s.fstart};
  const long intervals = log_intervals(s);
  if (intervals < 0) return f;
  const double base = s.kind == sweep::spacing::dec ? 10.0 : 2.0;
  for (long k = 0; k <= intervals; ++k) {
    // Each point from its own power, so that no rounding piles up along
    // the sweep; a point that is FSTOP but for rounding is FSTOP.
    double x = s.fstart * std::pow(base, static_cast<double>(k) / s.points);
    if (std::fabs(x - s.fstop) <= end_slack * s.fstop) x = s.fstop;
    f.push_back(x);
  }
  return f;
}

std::complex<long double> evaluate(const polynomial& p, std::complex<long double> s) {
  std::complex<long double> sum = 0;
  for (auto c = p.rbegin(); c != p.rend(); ++c) sum = sum * s + static_cast<long double>(*c);
  return sum;
}

response_point response_at(const named_function& f, double freq_hz) {
  constexpr long double two_pi = 6.283185307179586476925286766559L;
  constexpr long double degrees = 57.295779513082320876798154814105L;
  const std::complex<long double> s(0.0L, two_pi * freq_hz);
  const std::complex<long double> num = evaluate(f.numerator, s);
  const std::complex<long double> den = evaluate(f.denominator, s);
  response_point r{freq_hz, 0.0, 0.0};
  if (den == std::complex<long double>(0)) {
    r.mag_db = num == std::complex<long double>(0) ? NAN : INFINITY;
    r.phase_deg = NAN;
    return r;
  }
  const std::complex<long double> h = num / den;
  r.mag_db = static_cast<double>(20.0L * std::log10(std::abs(h)));
  long double phase = std::atan2(h.imag(), h.real()) * degrees;
  if (phase <= -180.0L) phase += 360.0L;  // -180 is +180 in (-180, 180]
  r.phase_deg = static_cast<double>(phase);
  return r;
}

std::string ac_csv(const std::vector<named_function>& functions, const sweep& s) {
  const std::vector<double> freqs = sweep_frequencies(s);
  std::string out;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    if (i > 0) out += "\n";
    out += "# " + functions[i].name + "\nfreq_hz,mag_db,phase_deg\n";
    for (double f : freqs) {
      const response_point r = response_at(functions[i], f);
      out += format_number(r.freq_hz) + "," + format_number(r.mag_db) + "," +
             format_number(r.phase_deg) + "\n";
    }
  }
  return out;
}

}  // namespace frontend::numeric
