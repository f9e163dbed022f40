// The help text printed for the "h" statement and for a malformed "n"
// statement.
#pragma once

namespace help {

void print_help();

}  // namespace help
