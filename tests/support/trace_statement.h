// The "t" statement of a netlist that a test builds, written from the names
// of its bits (ground::trace_bit) so that the test says which diagnostics it
// turns on: trace_statement(bit::resources | bit::rational) is "t 4160\n".
#pragma once

#include <cstdint>
#include <string>

#include "ground/trace.h"

namespace test_support {

inline std::string trace_statement(std::uint32_t bits) { return "t " + std::to_string(bits) + "\n"; }

}  // namespace test_support
