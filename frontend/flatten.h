// The expansion of a deck's hierarchy into one flat list of elements.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frontend/deck.h"

namespace frontend {

// A deck split into its top-level lines and its subcircuit definitions.
struct deck_structure {
  std::vector<logical_line> top;                 // element and .param lines outside definitions
  std::map<std::string, subcircuit> subcircuits;  // by lower-case name
  std::string nullor;                            // subcircuit whose calls are ideal op-amps
  bool ended = false;                            // a .end line was read
  std::string title;                             // of a .title line, "" without one
  std::string deck_file;                         // the deck's name (lines of included files have theirs)
};

// Splits the deck's lines (taken over) into the top level and the definitions.
bool read_structure(std::vector<logical_line>&& lines, deck_structure& structure, diagnostic& error);

// Evaluates the assignments of a .param line into the scope, in order; the
// expressions see the scope, then `outer` (the deck's parameters, or none).
bool read_parameters(const logical_line& line, parameter_scope& scope, const parameter_scope* outer,
                     diagnostic& error);

// Expands the top-level lines and every subcircuit call in them; checks
// that names are unique and that what F, H and K refer to exists.
int expand_deck(const deck_structure& structure, flat_deck& deck, diagnostic& error);

}  // namespace frontend
