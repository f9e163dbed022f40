// The approximation room driven from the command line. The native netlist
// is read once more, on its own (the engine's run leaves nothing behind),
// and each function is approximated from it; the kept terms become the
// front end's terms so that every form prints them as it prints the exact
// ones.
#include "frontend/approx_mode.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/driver.h"
#include "approx/approx.h"
#include "frontend/engine.h"
#include "frontend/native.h"
#include "frontend/spice_lines.h"
#include "ground/console.h"
#include "netlist/circuit_tables.h"
#include "netlist/reader.h"

namespace frontend {

namespace {

// Prints the message under the netlist's file name and hands back the failing exit status, so a
// step of run_approx can report and leave in one return statement.
int failure(const approx_input& input, const std::string& message) {
  print_error(diagnostic{location{input.file_name, 0}, message});
  return exit_failure;
}

// Reads the native netlist into the circuit tables, its echo kept out of
// the way; 0 when it was read and completed.
int read_netlist(const std::string& text) {
  // The reset comes first because the reader fills process-wide tables; the second reading must
  // not add to what an earlier one left there.
  app::reset_process_state();
  std::string echo;
  console::read_from_memory(text.data(), text.size());
  console::capture_output(&echo);
  const int failed = netlist::read_netlist();
  // Capture ends before `echo` goes out of scope, since the console was given its address. Input
  // and output are both restored before the result is returned, so a failed reading leaves neither
  // redirected.
  console::capture_output(nullptr);
  console::read_from_stdin();
  return failed;
}

// The shown terms as the front end's polynomial, times `sign`; the symbols
// used named in `symbols` (native name by index).
term_polynomial as_terms(const std::vector<std::vector<approx::shown_term>>& poly, int sign,
                         std::vector<std::string>& symbols) {
  // The result is a set of parallel columns, one entry per term in `coefficient` and `power`, with
  // the factors of all terms laid end to end. The outer index of `poly` is the power of s.
  term_polynomial out;
  for (std::size_t k = 0; k < poly.size(); ++k)
    for (const approx::shown_term& t : poly[k]) {
      // Skipped before anything is pushed, so the columns stay in step.
      if (t.coefficient == 0) continue;
      out.coefficient.push_back(sign * t.coefficient);
      out.power.push_back(static_cast<int>(k));
      for (const approx::symbol_power& f : t.symbols) {
        const auto m = static_cast<std::size_t>(f.symbol);
        // The table is indexed by native symbol number and grows to the largest one met; entries
        // no term uses stay empty. It is shared by every call, and a name is looked up once, while
        // the circuit tables still hold it.
        if (symbols.size() <= m) symbols.resize(m + 1);
        if (symbols[m].empty()) symbols[m] = netlist::name_of(f.symbol);
        out.factors.push_back({static_cast<std::uint16_t>(f.symbol), static_cast<std::uint16_t>(f.exponent)});
      }
      // Marks where this term's factors end: a term with two symbols followed by one with a single
      // symbol appends 2, then 3.
      out.first.push_back(static_cast<std::uint32_t>(out.factors.size()));
    }
  return out;
}

// Four significant digits, so 12345.6 becomes 1.235e+04.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// With 12 terms kept and an exact count of 340 this gives "12 of 340 terms"; when the total was
// not counted it gives "12 of at most 340 terms" and says that the figure is a bound.
std::string count_text(const approx::approx_polynomial& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6Lg", p.exact_terms);
  return std::to_string(p.kept_terms) + " of " + (p.counted ? "" : "at most ") + text +
         (p.counted ? " terms" : " terms (an upper bound: the matrix-tree count of the trees)");
}

// The summary of one function, a line each.
std::vector<std::string> summary(int row, const approx::approx_function& f) {
  // Missing EPS does not stop the run here: `within` only changes the wording of the last line.
  const std::string name = function_label(row);
  return {
      name + ": approximate to EPS " + number(f.eps) + " over " + number(f.band_low_hz) + " Hz to " +
          number(f.band_high_hz) + " Hz (" + (f.how == approx::generation::after ? "from the exact terms" : "by the search for the largest terms") + ")",
      name + ": numerator kept " + count_text(f.num) + ", denominator kept " + count_text(f.den),
      name + ": largest band error " + number(f.error.db) + " dB and " + number(f.error.degrees) + " degrees (relative " +
          number(f.error.relative) + " at " + number(f.error.at_hz) + " Hz)",
      name + ": the guarantee is measured: the error was checked numerically over the band, " +
          (f.within ? "within EPS" : "NOT within EPS"),
  };
}

// An exponent of 1 is left out: coefficient 2.5 with R1 and C1 squared reads "2.5 R1 C1^2".
std::string listing_term(const term_polynomial& poly, std::size_t k, const format_context& context) {
  std::string text = number(poly.coefficient[k]);
  for (const factor* f = poly.factors_begin(k); f != poly.factors_end(k); ++f) {
    text += " " + context.symbols[f->symbol];
    if (f->exponent > 1) text += "^" + std::to_string(f->exponent);
  }
  return text;
}

// Each power gets one line made from its run of terms, first up to but not including end, for
// example "  s^1: 2 R1 + 3 C1". A polynomial without terms is listed as 0.
std::string listing_polynomial(const term_polynomial& poly, const format_context& context) {
  std::string text;
  for_each_power(poly, [&](int p, std::size_t first, std::size_t end) {
    text += "  s^" + std::to_string(p) + ":";
    for (std::size_t k = first; k < end; ++k) text += (k > first ? " + " : " ") + listing_term(poly, k, context);
    text += "\n";
  });
  return text.empty() ? "  0\n" : text;
}

// The engine's printed text while the approximation evaluates functions
// (a refused store's "can't allocate ..." among it) is kept off standard
// output: approximate() says in its own error why a function failed.
class console_kept_aside {
 public:
  // The console writes into this object's own member, hence no copying; the destructor ends the
  // capture on every way out of the scope, early returns included.
  console_kept_aside() { console::capture_output(&text_); }
  console_kept_aside(const console_kept_aside&) = delete;
  console_kept_aside& operator=(const console_kept_aside&) = delete;
  ~console_kept_aside() { console::capture_output(nullptr); }

 private:
  std::string text_;
};

// One function in two renderings of the same approximation: `shown` follows the user's choice of
// symbols, `numbers` serves the sweep, plot and roots.
struct approximated {
  approx::approx_function f;
  function_result shown, numbers;
};

}  // namespace

int run_approx(const options& opts, approx_input& input) {
  if (read_netlist(input.native_text) != 0) return failure(input, "the native netlist could not be read again for --approx");
  // The default for every slot: symbolic unless numeric output was asked for. An explicit symbol
  // list then overrides it for each named slot.
  std::vector<bool> symbolic(limits::name_slots, !opts.numeric);
  if (opts.symbolic_given)
    for (int m = 1; m < limits::name_slots; ++m) {
      const char* name = netlist::name_of(m);
      if (!name || !*name) continue;
      // The user's list holds lower-case deck names, so the native name is translated first; one
      // without a deck name is compared as it is.
      const auto shown = input.display_of.find(name);
      symbolic[static_cast<std::size_t>(m)] =
          input.symbolic.count(lower(shown == input.display_of.end() ? std::string(name) : shown->second)) > 0;
    }
  std::vector<std::string> native_symbols;
  // Sized once and never resized, so the pointers to its elements taken further down stay valid.
  std::vector<approximated> results(input.rows.size());
  for (std::size_t k = 0; k < input.rows.size(); ++k) {
    approximated& a = results[k];
    approx::network_graph num, den;
    std::string error;
    const console_kept_aside aside;
    if (approx::approximate(input.rows[k], opts.approx_eps, opts.band_low_hz, opts.band_high_hz,
                            approx::method::automatic, num, den, a.f, error) != 0)
      return failure(input, "--approx: " + function_label(input.rows[k]) + ": " + error);
    const approx::shown_function shown = approx::present(a.f, den, symbolic);
    a.shown.row = a.numbers.row = input.rows[k];
    // The sign of the function goes into the numerator alone; the denominator is taken with 1, so
    // it is applied once.
    a.shown.numerator = as_terms(shown.num, a.f.sign, native_symbols);
    a.shown.denominator = as_terms(shown.den, 1, native_symbols);
    // An all-false mask leaves no symbol selected, whatever the options say.
    const approx::shown_function values = approx::present(a.f, den, std::vector<bool>(limits::name_slots, false));
    a.numbers.numerator = as_terms(values.num, a.f.sign, native_symbols);
    a.numbers.denominator = as_terms(values.den, 1, native_symbols);
  }
  // Only now may the tables go: as_terms has copied the names it needs into `native_symbols`.
  app::reset_process_state();
  engine_run names;
  names.symbols = native_symbols;
  input.context.symbols = deck_symbols(names, input.display_of);

  const bool numeric_output = !opts.ac.empty() || !opts.plot.empty() || opts.poles || opts.zeros;
  // Asking for a sweep, plot or roots replaces the printed functions unless a format was named as
  // well.
  const bool print_functions = !numeric_output || opts.format_given;
  std::vector<const function_result*> shown, numbers;
  for (approximated& a : results) {
    shown.push_back(&a.shown);
    numbers.push_back(&a.numbers);
  }
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < results.size(); ++k)
    for (std::string& line : summary(input.rows[k], results[k].f)) lines.push_back(std::move(line));

  // Everything for standard output is gathered here first, so a failure in the numeric steps below
  // leaves standard output without partial results.
  std::ostringstream out;
  if (print_functions) {
    const char* open = "";
    const char* close = "";
    // The summary lines become comments in the syntax of the chosen form, so the output can still
    // be read by its program.
    switch (opts.format) {
      case output_format::maxima: open = "/* "; close = " */"; break;
      case output_format::sympy: open = "# "; break;
      case output_format::latex: open = "% "; break;
      default: break;
    }
    if (opts.format == output_format::listing) {
      for (std::size_t k = 0; k < results.size(); ++k) {
        std::string text = " Function: " + function_label(input.rows[k]) + " (approximate)\n";
        for (const std::string& line : summary(input.rows[k], results[k].f)) text += " " + line + "\n";
        text += " Numerator:\n" + listing_polynomial(results[k].shown.numerator, input.context);
        text += " Denominator:\n" + listing_polynomial(results[k].shown.denominator, input.context);
        results[k].shown.listing = text + " End:\n\n";
      }
    } else if (opts.format == output_format::json) {
      // JSON has no comment syntax, so the summary goes to standard error.
      for (const std::string& line : lines) std::cerr << "brantel: " << line << '\n';
    } else {
      for (const std::string& line : lines) out << open << line << close << '\n';
    }
    write_functions(out, opts.format, shown, input.context);
  } else {
    for (const std::string& line : lines) std::cerr << "brantel: " << line << '\n';
  }

  std::string message;
  std::vector<numeric::named_function> polynomials;
  if (numeric_output && !numeric_functions(numbers, input.context, polynomials, message))
    return failure(input, message);
  numeric::sweep sweep{};
  // Parsed before the plot is drawn, which uses the same sweep.
  if (!opts.ac.empty() && numeric::parse_sweep(opts.ac, sweep, message) != 0) return failure(input, "--ac: " + message);
  // Drawn now, put in place only once standard output is written.
  numeric::bode_plot plot;
  if (!opts.plot.empty() && plot.draw(opts.plot, polynomials, sweep, message) != 0)
    return failure(input, "--plot: " + message);
  if (!opts.ac.empty()) out << numeric::ac_csv(polynomials, sweep);
  if (opts.poles || opts.zeros) out << numeric::roots_report(polynomials, opts.poles, opts.zeros);
  std::cout << out.str();
  // A buffered write may fail only when flushed, so the stream is tested afterwards.
  std::cout.flush();
  if (!std::cout) return failure(input, "cannot write the results to standard output");
  if (!opts.plot.empty() && plot.place(message) != 0) return failure(input, "--plot: " + message);
  return exit_ok;
}

}  // namespace frontend
