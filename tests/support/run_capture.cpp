#include "support/run_capture.h"

#include <regex>

#include "app/console.h"
#include "app/driver.h"

namespace test_support {

std::string mask_timing(const std::string& output) {
  static const std::regex elapsed(R"(\{elapsed time: -?[0-9]+/1000 sec\.\})");
  static const std::regex address(R"(=0x[0-9a-f]{8,16})");
  std::string masked = std::regex_replace(output, elapsed, "{elapsed time: #/1000 sec.}");
  return std::regex_replace(masked, address, "=0x########");
}

std::string run(const std::string& input) {
  std::string captured;
  app::reset_process_state();
  console::read_from_memory(input.data(), input.size());
  console::capture_output(&captured);
  app::run_program();
  console::capture_output(nullptr);
  console::read_from_stdin();
  return mask_timing(captured);
}

}  // namespace test_support
