// The front end's picture of a SPICE deck: its logical lines, the
// subcircuit definitions and parameters found in it, and the flat list of
// linear elements that the hierarchy expands to. The reader fills it
// (spice_reader.cpp, expansion in flatten.cpp); the native netlist is made
// from the flat list (native.cpp).
#pragma once

#include <array>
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
void warn(const location& where, const std::string& message);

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

// Reads a deck (text as read from `file_name`) and expands its hierarchy.
// nullor_subckt: name of a subcircuit whose calls are ideal op-amps ("" = none).
// 0 on success, 1 with the first error in `error`.
int read_spice_deck(const std::string& text, const std::string& file_name, const std::string& nullor_subckt,
                    flat_deck& deck, diagnostic& error);

// Scale suffixes and trailing units of a SPICE number ("4.7kOhm", "22nF",
// "1meg", "10mil"). true with the value, false when the text does not start
// with a number.
bool parse_spice_number(const std::string& text, double& value);

// Parameter values by lower-case name, innermost scope last.
using parameter_scope = std::map<std::string, double>;

// Evaluates an expression (the text inside braces or after "name="):
// numbers with suffixes, parameters, + - * / ^ **, parentheses and a few
// functions. true with the value, false with a message.
bool evaluate_expression(const std::string& text, const parameter_scope& scope, double& value, std::string& message);

}  // namespace frontend
