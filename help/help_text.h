// The help text printed for the "h" statement and for a malformed "n"
// statement.
#pragma once

#include "ground/settings.h"

namespace help {

// Prints the help of this program (ground::settings).
void print_help();

// Prints the help as the program described by `version` shows it: its name
// in the usage line, its tag in the banner and the old or the current list.
// Lets the tests see every variant from one binary.
void print_help(const ground::version_settings& version);

}  // namespace help
