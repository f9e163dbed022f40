// Runs the whole program in this process on an input string and returns what
// it printed, with the elapsed-time figure replaced by '#'.
#pragma once

#include <string>

namespace test_support {

std::string run(const std::string& input);

// The same, and the warnings written on standard error in *warnings.
std::string run(const std::string& input, std::string* warnings);

// The same text as the program prints it, with the timing masked.
std::string mask_timing(const std::string& output);

}  // namespace test_support
