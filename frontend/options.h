// The command line of the front end.
#pragma once

#include <string>
#include <vector>

#include "frontend/formats.h"

namespace frontend {

struct options {
  std::string file;                    // the deck, "-" for standard input
  std::string in, out;                 // "N+,N-" as given
  std::vector<std::string> functions;  // -f names in order (empty: g21)
  bool numeric = false;                // --numeric
  bool symbolic_given = false;         // --symbolic NAMES
  std::string symbolic;                // its comma-separated names
  output_format format = output_format::listing;
  bool format_given = false;
  std::string ac;                      // --ac SWEEP
  std::string plot;                    // --plot FILE.svg|.png
  bool poles = false, zeros = false;
  bool emit_native = false;            // print the native netlist and stop
  bool native_input = false;           // FILE is a native netlist
  std::string nullor;                  // --nullor NAME
  bool approx = false;                 // --approx EPS
  double approx_eps = 0;               // its bound, 0 < EPS < 1
  double band_low_hz = 0, band_high_hz = 0;  // --band F1:F2 (0: the band approx takes by default)
  bool help = false, version = false;
};

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;  // a bad deck or option value
inline constexpr int exit_usage = 2;    // a usage error

// Parses argv; exit_ok, or exit_usage / exit_failure with the message
// already on standard error.
int parse_options(int argc, char** argv, options& out);

extern const char* const usage_text;

}  // namespace frontend
