// The front end's fuzz target, in pieces shared with its replay runner.
//
// An input is a command line and a deck: its first line holds the options
// (split on blanks; "..." groups words and "" is an empty word), the rest
// is the deck, which the front end reads from standard input when FILE is
// "-". The run is the whole front end in this process, front_end_main,
// with standard input, output and error held in strings, in a scratch
// working folder that holds a few small files for .include to find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_frontend {

// Largest term-store block the engine may obtain during a fuzz run: a large
// network takes the engine's own memory-failure path well inside the
// fuzzer's memory limit.
inline constexpr std::size_t block_ceiling = std::size_t{64} << 20;

// The memory budget of a fuzz run, well inside the fuzzer's 2.5 GB: a deck
// that needs more ends in the program's own message, not in the fuzzer's
// out-of-memory report.
inline constexpr std::size_t memory_budget = std::size_t{1} << 30;

// The most points a frequency sweep is given: a sweep of a million points
// is a CSV of some hundred megabytes, work that finds nothing new.
inline constexpr long sweep_point_cap = 1000;

struct run_result {
  std::vector<std::string> arguments;  // as passed, after the program name
  int status = 0;
  std::string out, err;     // standard output and error (err also what went past std::cerr), their first 4 MB
  std::size_t out_bytes = 0;  // the bytes written on standard output
  std::string raw_out;        // written on standard output past std::cout
};

// The words of an options line, as the front end is given them: --plot and
// its value are dropped (the plot would start gnuplot and write a file) and
// a --ac sweep longer than sweep_point_cap points is given fewer points per
// decade, octave or interval.
[[nodiscard]] std::vector<std::string> arguments_of(std::string_view options_line);

// Runs the front end on one input from the program-start state, in the
// scratch folder (made, with its files, on the first call; the working
// folder is restored afterwards). One input in four, chosen by a hash of
// its bytes, also has the engine's term-store requests refused from an
// early one on, so that its failure paths meet every kind of deck.
[[nodiscard]] run_result run_input(const std::uint8_t* data, std::size_t size);

// What is wrong with a run, or "" when nothing is: an exit status other
// than 0, 1 and 2; output with a failure; a failure without its message;
// the last-resort messages (internal error, out of memory); a line on
// standard error that is not one of the front end's message forms or holds
// a control character; JSON that does not parse or is not UTF-8; LaTeX
// with a command that the forms never write.
[[nodiscard]] std::string fault_of(const run_result& run);

// The checks of fault_of, one by one (fuzz_frontend_checks.cpp).
[[nodiscard]] std::string message_fault(const std::string& err, int status);
[[nodiscard]] std::string json_fault(std::string_view text);
[[nodiscard]] std::string latex_fault(std::string_view text);

}  // namespace fuzz_frontend
