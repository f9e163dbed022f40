// The native netlist a flat deck becomes: the text the filters read, with
// the tables that lead its names back to the deck's.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/deck.h"

namespace frontend {

enum class substitution {
  none,    // every element symbolic
  all,     // every value of the deck substituted
  except,  // every value but those of the listed elements
};

struct native_request {
  bool in_given = false;
  std::string in_plus, in_minus;    // port 1 (lower case), when given
  std::string out_plus, out_minus;  // port 2 (lower case)
  std::vector<int> rows;            // catalogue rows, in the order asked for (no repeats)
  substitution values = substitution::none;
  std::set<std::string> symbolic;   // lower-case element names kept symbolic with `except`
};

struct native_netlist {
  std::string text;                               // the netlist, ended by "e"
  std::map<std::string, std::string> display_of;  // native symbol -> name in the deck ("r1" -> "R1")
  std::vector<std::pair<std::string, int>> labels;  // deck node -> native label, in label order
  std::string port1_source;                       // the V source that defined port 1, or ""
};

// 0 on success; 1 with the error (where.line 0: the deck as a whole, an
// empty file: an option's value).
int make_native(const flat_deck& deck, const native_request& request, const std::string& file_name,
                native_netlist& out, diagnostic& error);

// Where the element's own name begins in a flat name: after the call path
// ("x1.r3" -> 3, "r1" -> 0). Dots at the end belong to the own name ("R.",
// and "x1.r." -> 3), which is so never empty.
[[nodiscard]] std::size_t own_name_start(const std::string& name);

// Shortest text of a double that reads back as the same value ("4.7e-12").
std::string number_text(double value);

}  // namespace frontend
