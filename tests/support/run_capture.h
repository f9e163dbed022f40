// Runs the whole program in this process on an input string and returns what
// it printed, with the elapsed-time figure replaced by '#'.
#pragma once

#include <string>

#include "trees/test_controls.h"

namespace test_support {

std::string run(const std::string& input);

// The same with the given test controls in force for the run (the process
// reset before it restores the defaults).
std::string run(const std::string& input, const trees::test_controls& controls);

// The same, and the warnings written on standard error in *warnings.
std::string run(const std::string& input, std::string* warnings);
std::string run(const std::string& input, std::string* warnings, const trees::test_controls& controls);

// The same text as the program prints it, with the timing masked.
std::string mask_timing(const std::string& output);

}  // namespace test_support
