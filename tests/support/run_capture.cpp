/*
 * Feeds a netlist held in memory to the whole program and returns its output in a form that can be
 * compared between runs. The shorter overloads of run only supply a local warning string or
 * default controls and end in the last one, which does the work and passes the text through
 * mask_timing. The console redirection and trees::controls belong to the process, so runs must
 * follow one another and not overlap.
 */
#include "support/run_capture.h"

#include <cstddef>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"

namespace test_support {

// A scan rather than std::regex, which takes seconds on outputs of a few
// megabytes. It masks what the patterns
//   \{elapsed time: -?[0-9]+/1000 sec\.\}   and   =0x[0-9a-f]{8,16}
// match, the second as greedily as a regular expression would.
std::string mask_timing(const std::string& output) {
  static const std::string head = "{elapsed time: ";
  static const std::string tail = "/1000 sec.}";
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string masked;
  masked.reserve(output.size());
  std::size_t i = 0;
  const std::size_t n = output.size();
  while (i < n) {
    if (output.compare(i, head.size(), head) == 0) {
      std::size_t j = i + head.size();
      if (j < n && output[j] == '-') ++j;
      const std::size_t digits = j;
      while (j < n && is_digit(output[j])) ++j;
      // At least one digit is required. On a mismatch nothing is consumed, and the character at i
      // is copied like any other.
      if (j > digits && output.compare(j, tail.size(), tail) == 0) {
        masked += "{elapsed time: #/1000 sec.}";
        i = j + tail.size();
        continue;
      }
    }
    if (output.compare(i, 3, "=0x") == 0) {
      std::size_t j = i + 3;
      while (j < n && j - (i + 3) < 16 && is_hex(output[j])) ++j;
      // Seven digits stay as they are; of twenty, the first sixteen are masked and the last four
      // copied.
      if (j - (i + 3) >= 8) {
        masked += "=0x########";
        i = j;
        continue;
      }
    }
    masked += output[i++];
  }
  return masked;
}

std::string run(const std::string& input) {
  std::string warnings;
  return run(input, &warnings);
}

std::string run(const std::string& input, const trees::test_controls& controls) {
  std::string warnings;
  return run(input, &warnings, controls);
}

std::string run(const std::string& input, std::string* warnings) { return run(input, warnings, {}); }

std::string run(const std::string& input, std::string* warnings, const trees::test_controls& controls) {
  std::string captured;
  app::reset_process_state();
  trees::controls = controls;
  console::read_from_memory(input.data(), input.size());
  console::capture_output(&captured);
  console::capture_warnings(warnings);
  app::run_program();
  // The console holds a pointer to the local string, so it must be detached before the return.
  console::capture_warnings(nullptr);
  console::capture_output(nullptr);
  console::read_from_stdin();
  return mask_timing(captured);
}

}  // namespace test_support
