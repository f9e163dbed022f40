// fuzz_replay FILE_OR_DIRECTORY...
// Runs the fuzz target's program path on every file given (directories are
// read one level deep, in name order) and checks what the fuzz target
// checks (the closing line, no message of a check no input should trip,
// standard error only well-formed warning lines) and
// what it cannot cheaply check: a second run of the same input in the same
// process, after a run that leaves as much state behind as a run can (a
// scattering evaluation with normalizing networks, every trace bit, an error
// that stops in the middle of a statement), prints the same text: nothing
// of one run leaks into the next.
// Exit status 1 names every file that failed.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_program.h"

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& argument) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(argument)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument))
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(argument);
  }
  return files;
}

// Two netlists: the first fills many tables (names, values, mutual
// inductance, op-amp, the embedding of both ports with normalizing networks,
// Z0 normalization, every diagnostic and the rational form); the second stops
// at an unrecognized word with a separator still held by the lexer.
const std::string state_heavy_input =
    "t 5503 r1 1 2 v 10 c1 2 0 l1 2 3 m1 3 0 4 0 gm1 4 0 1 0 x o1 5 0 4 3\n"
    "y1 5 0 z1 4 5 v 2.5 f 1 0 5 0 n1 1 0 n2 5 0 n 1 p g21 p s21 p F12 e\n"
    "qq 1 2\n";

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fuzz_replay FILE_OR_DIRECTORY...\n";
    return 2;
  }
  int failures = 0;
  int count = 0;
  for (int a = 1; a < argc; ++a) {
    if (!std::filesystem::exists(argv[a])) {
      std::cerr << argv[a] << ": no such file or directory\n";
      ++failures;
      continue;
    }
    for (const auto& path : inputs_of(argv[a])) {
      const std::string input = slurp(path);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
      std::string warnings;
      const std::string first = fuzz::run_input(bytes, input.size(), &warnings);
      fuzz::run_input(reinterpret_cast<const std::uint8_t*>(state_heavy_input.data()), state_heavy_input.size());
      std::string warnings_again;
      const std::string second = fuzz::run_input(bytes, input.size(), &warnings_again);
      ++count;
      if (!fuzz::well_formed(first)) {
        std::cerr << path.string() << ": output does not end with the elapsed-time line\n";
        ++failures;
      } else if (!fuzz::warnings_well_formed(warnings)) {
        std::cerr << path.string() << ": standard error holds more than warning lines\n";
        ++failures;
      } else if (!fuzz::no_guard_message(bytes, input.size(), first)) {
        std::cerr << path.string() << ": a check that no input should trip has spoken\n";
        ++failures;
      } else if (fuzz::without_timing(first) != fuzz::without_timing(second) || warnings != warnings_again) {
        std::cerr << path.string() << ": run again after another input, it prints something else\n";
        ++failures;
      }
    }
  }
  std::cout << count << " inputs replayed, " << failures << " failed\n";
  return failures == 0 ? 0 : 1;
}
