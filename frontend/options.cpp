// Command-line parsing with the C library's getopt_long: GNU-style long
// options (--out=a,b or --out a,b, abbreviations, "--" to end them) without
// another library.
#include "frontend/options.h"

#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>

#include "frontend/deck.h"
#include "frontend/spice_lines.h"

namespace frontend {

// Turns the command line into an options structure and decides which combinations may run. A table
// gives each long option a code, parse_options loops over getopt_long and switches on that code to
// store flags and values, and small helpers check numbers and word the messages. Once every word
// has been read, the combinations are checked, so the order of options on the command line does
// not matter to those rules. The result is an exit status: a bad value and a wrong use give
// different ones, each with its message already on standard error.
const char* const usage_text =
    "Usage: brantel [OPTIONS] FILE\n"
    "Symbolic transfer functions of a linear network read from a SPICE deck (FILE, or - for standard input).\n"
    "\n"
    "Ports:\n"
    "  --in N+,N-            port 1 (default: the first voltage source with an AC value)\n"
    "  --out N+,N-           port 2 (required)\n"
    "Functions:\n"
    "  -f NAME               a function: g11..g22 h11..h22 y11..y22 z11..z22 A B C D a b c d\n"
    "                        s11..s22 f11..f22 (also G21, A21, a12, S21, F21 ...), or all;\n"
    "                        repeatable, printed in the order given (default g21)\n"
    "Values:\n"
    "  --numeric             substitute every value of the deck\n"
    "  --symbolic NAMES      keep the listed elements (comma-separated) symbolic, substitute the rest\n"
    "                        (default: every element symbolic)\n"
    "Output:\n"
    "  --format FORM         listing (default), maxima, latex, sympy or json\n"
    "  --ac SWEEP            frequency response as CSV; SWEEP is \"dec|oct|lin N FSTART FSTOP\"\n"
    "  --plot FILE           Bode plot of the --ac sweep to FILE.svg or FILE.png\n"
    "  --poles, --zeros      numeric roots of denominator and numerator\n"
    "  --approx EPS          keep only the largest terms, the function's error at most EPS (0 < EPS < 1)\n"
    "                        over the band; prints the kept terms and a summary of the error\n"
    "  --band F1:F2          the band of --approx in Hz (default: a decade beyond the natural frequencies)\n"
    "  --emit-native         print the native netlist the deck becomes, and stop\n"
    "Input:\n"
    "  --native              FILE is a netlist in the native language, not SPICE\n"
    "  --nullor NAME         calls of subcircuit NAME (pins IN+ IN- OUT, or IN+ IN- V+ V- OUT)\n"
    "                        are ideal op-amps\n"
    "  --help                print this text and stop\n"
    "  --version             print the version and stop\n"
    "\n"
    "--ac, --plot, --poles and --zeros substitute every value (--numeric is implied); with --approx\n"
    "they use the approximate function.\n"
    "Exit status: 0 success, 1 a bad deck or option value, 2 a usage error.\n";

namespace {

// Codes start at 256, above any character, so a long option cannot be mistaken for 'f', ':' or '?'
// in the switch. option_text relies on the same border to tell short options from long ones.
enum option_code : int {
  opt_in = 256,
  opt_out,
  opt_numeric,
  opt_symbolic,
  opt_format,
  opt_ac,
  opt_plot,
  opt_poles,
  opt_zeros,
  opt_emit_native,
  opt_native,
  opt_nullor,
  opt_help,
  opt_version,
  opt_approx,
  opt_band,
};

// With a null flag pointer getopt_long returns the code in the last column. The all-null entry
// marks the end of the table and must stay last.
constexpr option long_options[] = {
    {"in", required_argument, nullptr, opt_in},
    {"out", required_argument, nullptr, opt_out},
    {"numeric", no_argument, nullptr, opt_numeric},
    {"symbolic", required_argument, nullptr, opt_symbolic},
    {"format", required_argument, nullptr, opt_format},
    {"ac", required_argument, nullptr, opt_ac},
    {"plot", required_argument, nullptr, opt_plot},
    {"poles", no_argument, nullptr, opt_poles},
    {"zeros", no_argument, nullptr, opt_zeros},
    {"emit-native", no_argument, nullptr, opt_emit_native},
    {"native", no_argument, nullptr, opt_native},
    {"nullor", required_argument, nullptr, opt_nullor},
    {"approx", required_argument, nullptr, opt_approx},
    {"band", required_argument, nullptr, opt_band},
    {"help", no_argument, nullptr, opt_help},
    {"version", no_argument, nullptr, opt_version},
    {nullptr, 0, nullptr, 0},
};

// Messages quote words of the command line, which may hold any byte: each
// is printed in its printable form.
int usage_error(const std::string& message) {
  std::cerr << "brantel: " << message_text(message) << "\nTry 'brantel --help' for more information.\n";
  return exit_usage;
}

// The option as written, without a value given with "=".
std::string option_text(const char* word) {
  const std::string text = word;
  // For a short option getopt leaves the character in optopt, which is needed because the word may
  // hold more than the option itself. Long options have codes from 256 up and fall through to the
  // next line.
  if (optopt > 0 && optopt < 256 && text.rfind("--", 0) != 0) return std::string("-") + static_cast<char>(optopt);
  // Without "=" find gives npos and the whole word is kept; "--foo=3" becomes "--foo".
  return text.substr(0, text.find('='));
}

// The long options a word starting with "--" abbreviates, when it is no
// option's whole name: getopt_long calls an ambiguous abbreviation unknown.
std::vector<std::string> abbreviated(const std::string& word) {
  std::vector<std::string> names;
  if (word.rfind("--", 0) != 0) return names;
  const std::string given = word.substr(2, word.find('=') - 2);
  for (const option& o : long_options)
    if (o.name && given == o.name) return {};
  for (const option& o : long_options)
    if (o.name && !given.empty() && std::string(o.name).rfind(given, 0) == 0) names.push_back(std::string("--") + o.name);
  return names;
}

int unknown_option(const char* word) {
  const std::vector<std::string> names = abbreviated(word);
  if (names.size() < 2) return usage_error("unknown option '" + option_text(word) + "'");
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) list += (k ? (k + 1 == names.size() ? " or " : ", ") : "") + names[k];
  return usage_error("option '" + option_text(word) + "' is ambiguous: " + list);
}

// The long name of an option code, for messages.
std::string option_name(int code) {
  for (const option& o : long_options)
    if (o.name && o.val == code) return std::string("--") + o.name;
  return "-" + std::string(1, static_cast<char>(code));
}

// An option's value as a message quotes it: cut where it runs long.
std::string quoted(const std::string& text) { return "'" + excerpt(text) + "'"; }

int value_error(const std::string& message) {
  std::cerr << "brantel: error: " << message_text(message) << '\n';
  return exit_failure;
}

// A plain decimal number ("0.05", ".5", "5e-2"): digits with at most one
// point, and an exponent. strtod alone would also take blanks before it,
// hexadecimal ("0x0.1"), "inf" and "nan"; the text is checked first.
bool read_decimal(const std::string& text, double& value) {
  std::size_t k = 0, digits = 0;
  auto digit = [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
  for (; digit(k); ++k) ++digits;
  if (k < text.size() && text[k] == '.')
    for (++k; digit(k); ++k) ++digits;
  if (digits == 0) return false;
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (!digit(k)) return false;
    while (digit(k)) ++k;
  }
  if (k != text.size()) return false;
  value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value);
}

// The band of --approx: the approximation evaluates the function's
// polynomials at s = j 2 pi f in long double, s^k up to the degree, which in
// the front end's tables reaches limits::powers - 1 (249). s^249 stays within
// a long double (about 1e+-4932) while |s| is between 1e-19.8 and 1e19.8, and
// the ratio F2/F1 must stay within a double; 1e-18 Hz to 1e18 Hz leaves room
// for the coefficients' own range and covers any physical network.
constexpr double band_floor_hz = 1e-18;
constexpr double band_ceiling_hz = 1e18;

// F1:F2 as two SPICE numbers ("1:100meg"), within the band the
// approximation can measure; false with a message.
bool read_band(const std::string& text, double& low, double& high, std::string& message) {
  const std::size_t colon = text.find(':');
  const std::string shown = quoted(text);
  if (colon == std::string::npos || !parse_spice_number(text.substr(0, colon), low) ||
      !parse_spice_number(text.substr(colon + 1), high) || !std::isfinite(low) || !std::isfinite(high) ||
      !(low > 0) || !(high > low)) {
    message = "--band: expected F1:F2 in Hz with 0 < F1 < F2, got " + shown;
    return false;
  }
  if (low < band_floor_hz || high > band_ceiling_hz) {
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "%g Hz to %g Hz", band_floor_hz, band_ceiling_hz);
    message = std::string("--band: the band must lie within ") + bounds +
              ", where the approximation can evaluate the function; got " + shown;
    return false;
  }
  return true;
}

struct format_name {
  const char* name;
  output_format format;
};
constexpr format_name format_names[] = {
    {"listing", output_format::listing}, {"maxima", output_format::maxima}, {"latex", output_format::latex},
    {"sympy", output_format::sympy},     {"json", output_format::json},
};

// FILE, and the options that exclude or need each other.
int check_operands(int argc, char** argv, options& out) {
  if (out.help || out.version) return exit_ok;
  if (optind >= argc) return usage_error("no FILE given (use - for standard input)");
  if (optind + 1 < argc) return usage_error("one FILE only; " + quoted(argv[optind + 1]) + " is one more");
  out.file = argv[optind];
  if (out.numeric && out.symbolic_given) return usage_error("--numeric and --symbolic exclude each other");
  const bool numeric_output = !out.ac.empty() || !out.plot.empty() || out.poles || out.zeros;
  if (numeric_output && out.symbolic_given)
    return usage_error("--ac, --plot, --poles and --zeros substitute every value; --symbolic cannot be given with them");
  if (!out.plot.empty() && out.ac.empty()) return usage_error("--plot needs the sweep of --ac SWEEP");
  if (out.band_high_hz > 0 && !out.approx) return usage_error("--band is the band of --approx EPS");
  if (out.native_input) {
    if (out.numeric || out.symbolic_given)
      return usage_error("--numeric and --symbolic choose the values of a SPICE deck; a native netlist gives its "
                         "own with v statements");
    if (!out.in.empty() || !out.out.empty() || !out.nullor.empty())
      return usage_error("--in, --out and --nullor read a SPICE deck; a native netlist has its own port statement");
    if (out.emit_native) return usage_error("--emit-native and --native exclude each other");
  } else if (out.out.empty()) {
    return usage_error("no port 2 given: give --out N+,N- (the nodes of the output, e.g. --out out,0)");
  }
  return exit_ok;
}

}  // namespace

int parse_options(int argc, char** argv, options& out) {
  opterr = 0;  // the messages below say it our way
  optind = 0;  // 0, not 1: glibc then also forgets a cluster of short options left half read
  int code = 0;
  int index = 0;
  // An option with a value given twice would keep only the last; -f is a
  // list, and a flag given twice means what it means once.
  std::set<int> given;
  while ((code = getopt_long(argc, argv, ":f:", long_options, &index)) != -1) {
    if (code >= opt_in && code != ':' && code != '?') {
      for (const option& o : long_options)
        if (o.name && o.val == code && o.has_arg == required_argument && !given.insert(code).second)
          return usage_error("option '" + option_name(code) + "' is given more than once");
    }
    switch (code) {
      case 'f': out.functions.emplace_back(optarg); break;
      case opt_in: out.in = optarg; break;
      case opt_out: out.out = optarg; break;
      case opt_numeric: out.numeric = true; break;
      case opt_symbolic:
        out.symbolic_given = true;
        out.symbolic = optarg;
        break;
      case opt_format: {
        bool known = false;
        for (const format_name& f : format_names)
          if (std::string(optarg) == f.name) {
            out.format = f.format;
            known = true;
          }
        if (!known)
          return value_error("--format: unknown form " + quoted(optarg) + " (listing, maxima, latex, sympy or json)");
        out.format_given = true;
        break;
      }
      // An empty value is a wrong one, not the option left out.
      case opt_ac:
        if (!*optarg) return value_error("--ac: the sweep is empty; expected \"dec|oct|lin N FSTART FSTOP\"");
        out.ac = optarg;
        break;
      case opt_plot:
        if (!*optarg) return value_error("--plot: the file name is empty");
        out.plot = optarg;
        break;
      case opt_poles: out.poles = true; break;
      case opt_zeros: out.zeros = true; break;
      case opt_emit_native: out.emit_native = true; break;
      case opt_native: out.native_input = true; break;
      case opt_nullor: out.nullor = optarg; break;
      case opt_approx:
        if (!read_decimal(optarg, out.approx_eps) || !(out.approx_eps > 0 && out.approx_eps < 1))
          return value_error("--approx: expected a number between 0 and 1, got " + quoted(optarg));
        out.approx = true;
        break;
      case opt_band: {
        std::string message;
        if (!read_band(optarg, out.band_low_hz, out.band_high_hz, message)) return value_error(message);
        break;
      }
      case opt_help: out.help = true; break;
      case opt_version: out.version = true; break;
      case ':':
        return usage_error("option '" + option_text(argv[optind - 1]) + "' needs a value");
      default:
        return unknown_option(argv[optind - 1]);
    }
  }
  return check_operands(argc, argv, out);
}

}  // namespace frontend
