// The front end's picture of a SPICE deck: its logical lines, the
// subcircuit definitions and parameters found in it, and the flat list of
// linear elements that the hierarchy expands to. The reader fills it
// (spice_reader.cpp, expansion in flatten.cpp); the native netlist is made
// from the flat list (native.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace frontend {

// Where a line came from, for "FILE:LINE: error: ...".
struct location {
  std::string file;  // as given on the command line, "<stdin>" for "-"
  int line = 0;      // first physical line of the logical line, 0 = the file as a whole
};

// A failure with its place and text; the reader stops at the first one.
struct diagnostic {
  location where;
  std::string message;
};

// Warnings go to standard error as they are met, the first error ends the run.
// Both print the file's name and the message in their printable form.
void warn(const location& where, const std::string& message);
// "FILE:LINE: error: ...", "FILE: error: ..." without a line, or
// "brantel: error: ..." without a file.
void print_error(const diagnostic& error);

// One logical line: continuation lines joined, comments removed.
struct logical_line {
  location where;
  std::string text;
};

// A subcircuit definition: its pins, default parameters and the lines of its body.
struct subcircuit {
  std::string name;                         // lower case
  std::vector<std::string> pins;            // lower-case node names
  std::vector<std::pair<std::string, std::string>> defaults;  // parameter name, expression text
  std::vector<logical_line> body;
  location where;
};

enum class element_kind {
  resistor,        // R a b value
  inductor,        // L a b value
  capacitor,       // C a b value
  vccs,            // G a b c d transconductance
  vcvs,            // E a b c d gain
  cccs,            // F a b Vsense gain
  ccvs,            // H a b Vsense transresistance
  coupling,        // K L1 L2 k
  nullor,          // E a b c d inf, or a call of the --nullor subcircuit
  voltage_source,  // V a b ... (zero for the analysis)
  current_source,  // I a b ... (open for the analysis)
};

// One element of the expanded deck. Names and nodes carry the path of the
// subcircuit calls ("x1.r3", "x1.mid"); ground is "0".
struct element {
  element_kind kind = element_kind::resistor;
  std::string name;                  // lower case, unique in the deck
  std::string display;               // as written, with the call path ("X1.R3")
  std::array<std::string, 4> nodes;  // two for one-ports and sources, four for E G, nullor (out+ out- in+ in-)
  std::string control;               // F H: the sensed V source; K: the first inductor
  std::string control2;              // K: the second inductor
  double value = 0.0;                // value, gain or coupling factor
  bool has_ac = false;               // V: an AC value is given
  location where;
};

struct flat_deck {
  std::string title;
  std::vector<element> elements;
};

// The bytes read from a deck and all its included files together. A deck
// with the model libraries of its parts' vendors comes to a few megabytes;
// the bound stops an include tree that repeats itself, or a device such as
// /dev/zero, long before the reader's memory becomes a problem.
inline constexpr std::size_t max_input_bytes = std::size_t{64} << 20;

// Reads a deck or an included file whole into `text`: "-" is standard input
// (std::cin); any other path must name a regular file (a directory, FIFO or
// device is refused before it is opened). At most `limit` bytes are taken:
// false with a message ("cannot read PATH: ...") past them or on failure.
[[nodiscard]] bool read_text_file(const std::string& path, std::size_t limit, std::string& text,
                                  std::string& message);

// Reads a deck (text as read from `file_name`) and expands its hierarchy.
// nullor_subckt: name of a subcircuit whose calls are ideal op-amps ("" = none).
// 0 on success, 1 with the first error in `error`.
int read_spice_deck(const std::string& text, const std::string& file_name, const std::string& nullor_subckt,
                    flat_deck& deck, diagnostic& error);

// What the text of a number comes to: a double, no number at all, or a
// number that a double cannot hold ("1e400"; "1e-400", which would read as 0).
enum class number_reading { number, not_a_number, too_large, too_small };

// Scale suffixes and trailing units of a SPICE number ("4.7kOhm", "22nF",
// "1meg", "10mil"), the whole text. number with the value.
[[nodiscard]] number_reading read_spice_number(const std::string& text, double& value);

// The same as a yes or no: true with the value, false when the text is not
// a number or not one a double holds.
bool parse_spice_number(const std::string& text, double& value);

// The message for a number a double cannot hold, quoting its text.
std::string number_range_message(number_reading reading, const std::string& text);

// Parameter values by lower-case name.
using parameter_scope = std::map<std::string, double>;

// The parameters an expression can use: those of its own scope (a call's
// defaults, its arguments and its .param lines) first, then the deck's.
struct parameter_view {
  const parameter_scope* local = nullptr;
  const parameter_scope* outer = nullptr;
  [[nodiscard]] const double* find(const std::string& name) const;
};

// Parentheses, signs and powers nest at most this deep in one expression:
// the reader recurses once per level, and this many levels stay far inside
// the stack of every build (a sanitizer's included).
inline constexpr int max_expression_depth = 200;

// Evaluates an expression (the text inside braces or after "name="):
// numbers with suffixes, parameters, + - * / ^ **, parentheses and a few
// functions. true with the value, false with a message.
bool evaluate_expression(const std::string& text, const parameter_view& scope, double& value, std::string& message);
bool evaluate_expression(const std::string& text, const parameter_scope& scope, double& value, std::string& message);

}  // namespace frontend
