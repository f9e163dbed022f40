// brantel: the engineer's front end. Reads a SPICE deck (or a native
// netlist), turns it into the native netlist, runs the engine on it in this
// process and prints the functions in the form asked for, with frequency
// responses, plots and roots on request.
#include "frontend/program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "frontend/approx_mode.h"
#include "frontend/deck.h"
#include "frontend/engine.h"
#include "frontend/formats.h"
#include "frontend/heap_budget.h"
#include "frontend/native.h"
#include "frontend/options.h"
#include "frontend/spice_lines.h"

namespace {

using namespace frontend;

int report(const diagnostic& error) {
  print_error(error);
  return exit_failure;
}

int option_error(const std::string& message) { return report(diagnostic{location{}, message}); }

// The deck or native netlist, read as its included files are: a regular
// file or standard input, within the bound of the text a deck may hold.
bool read_input(const std::string& file, std::string& text, std::string& message) {
  return read_text_file(file, max_input_bytes, text, message);
}

// "a,b" as two lower-case node names, ground written 0.
bool node_pair(const std::string& option, const std::string& text, std::string& plus, std::string& minus) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 == text.size() ||
      text.find(',', comma + 1) != std::string::npos) {
    option_error(option + ": expected two node names N+,N-, got '" + text + "'");
    return false;
  }
  auto node = [](std::string n) {
    n = lower(n);
    return n == "gnd" ? std::string("0") : n;
  };
  plus = node(text.substr(0, comma));
  minus = node(text.substr(comma + 1));
  if (plus == minus) {
    option_error(option + ": the two nodes of a port must differ");
    return false;
  }
  return true;
}

// The last lines the engine printed, which say why it stopped.
std::string engine_messages(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // The engine ends its lines "\n\r" in places, and its echo holds the
    // deck's bytes as they were: each line is passed on as printable text.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!line.empty() && line.find("{elapsed time") == std::string::npos) lines.push_back(line);
  }
  std::string text;
  const std::size_t from = lines.size() > 4 ? lines.size() - 4 : 0;
  for (std::size_t k = from; k < lines.size(); ++k) text += "\n  " + lines[k];
  return text;
}

// The engine's warnings in the front end's form: a native file's lines are
// the user's, a deck's native netlist is the front end's own (its line
// numbers would mean nothing), so those name the deck alone.
// Node labels in a warning about a deck ("terminals 3 and 0") are given
// as the deck's node names.
std::string with_node_names(const std::string& text, const std::vector<std::pair<std::string, int>>& labels) {
  static const std::regex terminals("(terminals? )(\\d+)( and )?(\\d+)?");
  auto name = [&](const std::string& digits) {
    for (const auto& [node, label] : labels)
      if (std::to_string(label) == digits) return node;
    return digits;
  };
  std::smatch m;
  if (!std::regex_search(text, m, terminals)) return text;
  std::string replaced = m[1].str() + name(m[2].str());
  if (m[4].matched) replaced += m[3].str() + name(m[4].str());
  return m.prefix().str() + replaced + m.suffix().str();
}

void pass_on_warnings(const std::string& warnings, const std::string& file_name, bool native_input,
                      const std::vector<std::pair<std::string, int>>& labels) {
  std::istringstream in(warnings);
  for (std::string line; std::getline(in, line);) {
    const std::size_t mark = line.find("warning: ");
    if (mark == std::string::npos) continue;
    const std::string text = native_input ? line.substr(mark + 9) : with_node_names(line.substr(mark + 9), labels);
    int number = 0;
    const std::size_t at = line.find(": line ");
    if (native_input && at != std::string::npos && at < mark) number = std::atoi(line.c_str() + at + 7);
    warn(location{file_name, number}, native_input ? text : "in the analysis: " + text);
  }
}

int run(const options& opts) {
  std::string input, message;
  if (!read_input(opts.file, input, message)) return option_error(message);
  const std::string file_name = opts.file == "-" ? "<stdin>" : opts.file;

  std::vector<int> rows;
  for (const std::string& name : opts.functions.empty() ? std::vector<std::string>{"g21"} : opts.functions) {
    std::vector<int> named;
    if (name == "all") {
      for (int r = 0; r < 32; ++r) named.push_back(r);
    } else {
      const int r = function_row(name);
      if (r < 0) return option_error("-f: unknown function '" + excerpt(name) + "' (g21, z11, A, s21, F12, ... or all)");
      named.push_back(r);
    }
    for (int r : named)
      if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
  }

  const bool numeric_output = !opts.ac.empty() || !opts.plot.empty() || opts.poles || opts.zeros;
  numeric::sweep sweep{};
  if (!opts.ac.empty() && numeric::parse_sweep(opts.ac, sweep, message) != 0)
    return option_error("--ac: " + message);

  format_context context;
  std::map<std::string, std::string> display_of;
  std::string native_text;
  if (opts.native_input) {
    // On the first line, so that the engine's line numbers are the file's.
    for (int r : rows) native_text += std::string("p ") + function_label(r) + " ";
    native_text += input;
  } else {
    native_request request;
    request.rows = rows;
    request.in_given = !opts.in.empty();
    if (request.in_given && !node_pair("--in", opts.in, request.in_plus, request.in_minus)) return exit_failure;
    if (!node_pair("--out", opts.out, request.out_plus, request.out_minus)) return exit_failure;
    if (opts.numeric || numeric_output) request.values = substitution::all;
    if (opts.symbolic_given && !opts.approx) {
      request.values = substitution::except;
      std::string names = opts.symbolic;
      for (char& c : names)
        if (c == ',') c = ' ';
      std::istringstream words(names);
      for (std::string w; words >> w;) request.symbolic.insert(lower(w));
    }
    // --approx needs every value at the design point; which symbols stay is
    // its presentation's choice.
    if (opts.approx) request.values = substitution::all;
    flat_deck deck;
    diagnostic error;
    if (read_spice_deck(input, file_name, opts.nullor, deck, error) != 0) return report(error);
    native_netlist native;
    if (make_native(deck, request, file_name, native, error) != 0) return report(error);
    if (opts.emit_native) {
      std::cout << native.text;
      return exit_ok;
    }
    native_text = native.text;
    context.title = deck.title;
    display_of = native.display_of;
    context.labels = native.labels;
  }

  if (opts.approx) {
    approx_input approximation{native_text, file_name, rows, display_of, {}, context};
    std::string names = opts.symbolic;
    for (char& c : names)
      if (c == ',') c = ' ';
    std::istringstream words(names);
    for (std::string w; words >> w;) approximation.symbolic.insert(lower(w));
    return run_approx(opts, approximation);
  }

  const bool print_functions = !numeric_output || opts.format_given;
  engine_run result;
  const bool listing = print_functions && opts.format == output_format::listing;
  run_engine(native_text, listing, !listing || numeric_output, result);
  context.symbols = deck_symbols(result, display_of);
  pass_on_warnings(result.warnings, file_name, opts.native_input, context.labels);
  if (opts.native_input && result.netlists > 1)
    warn(location{file_name, 0}, "the input holds more than one netlist; only the first is analysed");
  if (!result.stopped.empty()) return report(diagnostic{location{file_name, 0}, result.stopped});
  std::vector<const function_result*> functions;
  for (int r : rows) {
    const function_result* found = nullptr;
    for (const function_result& f : result.functions)
      if (f.row == r) found = &f;
    if (!found && result.budget_reached)
      return report(diagnostic{location{file_name, 0},
                               function_label(r) + " was not computed: the analysis needs more than " + budget_words() +
                                   " (set BRANTEL_MEMORY_LIMIT to raise it)"});
    if (!found)
      return report(diagnostic{location{file_name, 0}, function_label(r) + " was not computed; the analysis said:" +
                                                           engine_messages(result.output)});
    if (!found->defined)
      warn(location{file_name, 0}, function_label(r) + " is not defined for this network: its denominator is 0");
    functions.push_back(found);
  }

  std::vector<numeric::named_function> numbers;
  if (numeric_output && !numeric_functions(functions, context, numbers, message))
    return report(diagnostic{location{file_name, 0}, message});
  // The plot is drawn first and put in place only once standard output
  // is written: a failure on the way leaves no plot behind.
  numeric::bode_plot plot;
  if (!opts.plot.empty() && plot.draw(opts.plot, numbers, sweep, message) != 0)
    return option_error("--plot: " + message);

  if (print_functions) write_functions(std::cout, opts.format, functions, context);
  if (!opts.ac.empty()) std::cout << numeric::ac_csv(numbers, sweep);
  if (opts.poles || opts.zeros) std::cout << numeric::roots_report(numbers, opts.poles, opts.zeros);
  std::cout.flush();
  if (!std::cout) return option_error("cannot write the results to standard output");
  if (!opts.plot.empty() && plot.place(message) != 0) return option_error("--plot: " + message);
  return exit_ok;
}

}  // namespace

namespace frontend {

namespace {

int run_command_line(int argc, char** argv) {
  options opts;
  const int parsed = parse_options(argc, argv, opts);
  if (parsed != exit_ok) return parsed;
  if (opts.help) {
    std::cout << usage_text;
    return exit_ok;
  }
  if (opts.version) {
    std::cout << "brantel 47b (front end)\n";
    return exit_ok;
  }
  return run(opts);
}

}  // namespace

int front_end_main(int argc, char** argv) {
  // The last resort: every cause is meant to end in its own message where it
  // arises, so reaching one of these is a fault of the program, said as such.
  // The heap is weighed against the memory budget, so the one expected here
  // is a request past the budget, on this thread outside the engine.
  try {
    const heap_refusal on_this_thread(true);
    return run_command_line(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "brantel: error: " << exhausted_message() << '\n';
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "brantel: error: internal error (" << e.what() << "); please report the deck\n";
  }
  return exit_failure;
}

}  // namespace frontend
