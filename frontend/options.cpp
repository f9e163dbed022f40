// Command-line parsing with the C library's getopt_long: GNU-style long
// options (--out=a,b or --out a,b, abbreviations, "--" to end them) without
// another library.
#include "frontend/options.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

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

// Returns the status as well as printing, so that a caller can report and leave in one return
// statement.
int usage_error(const std::string& message) {
  std::cerr << "brantel: " << message << "\nTry 'brantel --help' for more information.\n";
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

// For an option that is known but whose value is unusable; unlike usage_error it does not point to
// --help.
int value_error(const std::string& message) {
  std::cerr << "brantel: error: " << message << '\n';
  return exit_failure;
}

// A whole positive finite number of the text, or false.
bool read_number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The end test refuses trailing text, so "1e6" passes while "1meg" does not: scale suffixes are
  // not read here. Empty text needs its own test, since strtod then stops at the very start, which
  // is also the end. Infinity, NaN and overflow fail isfinite; the range is left to the callers.
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

struct format_name {
  const char* name;
  output_format format;
};
constexpr format_name format_names[] = {
    {"listing", output_format::listing}, {"maxima", output_format::maxima}, {"latex", output_format::latex},
    {"sympy", output_format::sympy},     {"json", output_format::json},
};

}  // namespace

// Values are stored as they are met, so out may be partly filled when an error is returned. A
// repeated option overwrites its earlier value, except -f, which appends and keeps the order
// given.
int parse_options(int argc, char** argv, options& out) {
  opterr = 0;  // the messages below say it our way
  // getopt keeps its position in this global; setting it back lets a second call start from the
  // first argument.
  optind = 1;
  int code = 0;
  int index = 0;
  // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
  // message of its own.
  while ((code = getopt_long(argc, argv, ":f:", long_options, &index)) != -1) {
    switch (code) {
      case 'f': out.functions.emplace_back(optarg); break;
      case opt_in: out.in = optarg; break;
      case opt_out: out.out = optarg; break;
      case opt_numeric: out.numeric = true; break;
      case opt_symbolic:
        // A separate flag, so that an empty list still counts as --symbolic being given.
        out.symbolic_given = true;
        out.symbolic = optarg;
        break;
      case opt_format: {
        bool known = false;
        // The name must match exactly, case included; abbreviations work for option names but not
        // for forms.
        for (const format_name& f : format_names)
          if (std::string(optarg) == f.name) {
            out.format = f.format;
            known = true;
          }
        if (!known)
          return value_error(std::string("--format: unknown form '") + optarg +
                             "' (listing, maxima, latex, sympy or json)");
        out.format_given = true;
        break;
      }
      case opt_ac: out.ac = optarg; break;
      case opt_plot: out.plot = optarg; break;
      case opt_poles: out.poles = true; break;
      case opt_zeros: out.zeros = true; break;
      case opt_emit_native: out.emit_native = true; break;
      case opt_native: out.native_input = true; break;
      case opt_nullor: out.nullor = optarg; break;
      case opt_approx:
        if (!read_number(optarg, out.approx_eps) || !(out.approx_eps > 0 && out.approx_eps < 1))
          return value_error(std::string("--approx: expected a number between 0 and 1, got '") + optarg + "'");
        out.approx = true;
        break;
      case opt_band: {
        const std::string text = optarg;
        const std::size_t colon = text.find(':');
        // The missing colon must be tested first, as the substr calls rely on its position.
        // "10:1e6" gives 10 and 1e6; "10:1e6:5" fails because the second part is then "1e6:5".
        if (colon == std::string::npos || !read_number(text.substr(0, colon), out.band_low_hz) ||
            !read_number(text.substr(colon + 1), out.band_high_hz) || !(out.band_low_hz > 0) ||
            !(out.band_high_hz > out.band_low_hz))
          return value_error("--band: expected F1:F2 in Hz with 0 < F1 < F2, got '" + text + "'");
        break;
      }
      case opt_help: out.help = true; break;
      case opt_version: out.version = true; break;
      case ':':
        return usage_error("option '" + option_text(argv[optind - 1]) + "' needs a value");
      // Also reached by an ambiguous abbreviation such as "--n", which fits numeric, native and
      // nullor.
      default:
        return usage_error("unknown option '" + option_text(argv[optind - 1]) + "'");
    }
  }
  // Comes before the operand checks, so --help and --version need neither FILE nor --out.
  if (out.help || out.version) return exit_ok;
  if (optind >= argc) return usage_error("no FILE given (use - for standard input)");
  if (optind + 1 < argc) return usage_error(std::string("one FILE only; '") + argv[optind + 1] + "' is one more");
  out.file = argv[optind];
  if (out.numeric && out.symbolic_given) return usage_error("--numeric and --symbolic exclude each other");
  const bool numeric_output = !out.ac.empty() || !out.plot.empty() || out.poles || out.zeros;
  if (numeric_output && out.symbolic_given)
    return usage_error("--ac, --plot, --poles and --zeros substitute every value; --symbolic cannot be given with them");
  if (!out.plot.empty() && out.ac.empty()) return usage_error("--plot needs the sweep of --ac SWEEP");
  // An accepted band has a positive upper end, so this value doubles as the sign that --band was
  // given.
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

}  // namespace frontend
