// The fuzz target's pieces, shared with the replay runner of the normal build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Largest term-store block the program may obtain during a fuzz run.
inline constexpr std::size_t block_ceiling = std::size_t{64} << 20;

// The request (1 = the first) from which every term-store request of the
// run is refused, chosen by a hash of the bytes for one input in four; 0 for
// the others.
long refused_request(const std::uint8_t* data, std::size_t size);

// Runs the program on the bytes from the program-start state; returns what
// it printed, and what it wrote on standard error in *warnings.
std::string run_input(const std::uint8_t* data, std::size_t size, std::string* warnings = nullptr);

// Standard error holds only warning lines, each
// "<program>: line N: warning: <text>" or "<program>: warning: <text>",
// with N from 1 and text of printable characters.
bool warnings_well_formed(const std::string& warnings);

// The output opens with the program line and ends with the elapsed-time line.
bool well_formed(const std::string& output);

// No message of a check that no input should trip, unless the input holds
// that text itself (the echo repeats it).
bool no_guard_message(const std::uint8_t* data, std::size_t size, const std::string& output);

// The output without its elapsed-time line, for comparing two runs.
std::string without_timing(const std::string& output);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
