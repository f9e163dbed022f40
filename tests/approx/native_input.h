// Reads one netlist of the filters' language from a string into the circuit
// tables, in this process, with its echo kept out of the way.
#pragma once

#include <string>

#include "ground/console.h"
#include "app/driver.h"
#include "netlist/reader.h"

namespace approx_test {

// 0 when the netlist was read and completed.
inline int read_native(const std::string& text) {
  app::reset_process_state();
  std::string echo;
  console::read_from_memory(text.data(), text.size());
  console::capture_output(&echo);
  const int failed = netlist::read_netlist();
  console::capture_output(nullptr);
  console::read_from_stdin();
  return failed;
}

}  // namespace approx_test
