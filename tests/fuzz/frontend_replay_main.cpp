// fuzz_frontend_replay [-v] FILE_OR_DIRECTORY...
// Runs the front end's fuzz target on every file given (directories are
// read one level deep, in name order), checks what the fuzz target checks,
// and what it cannot cheaply check: the same input run again in the same
// process, after runs that leave as much behind as a run can (every
// function of a deck with includes, subcircuits and parameters; the
// approximation with its roots; a deck refused in the middle of its
// expansion; options refused in the middle of a cluster), ends the same
// way with the same text. Exit status 1 names every file that failed.
// With -v, each input's arguments, exit status, standard output and
// standard error are shown as well.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_frontend.h"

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

const std::string state_heavy_inputs[] = {
    "--in in,0 --out out,0 -f all --format json -\n"
    "state\n.include rc.cir\n.include opamp.lib\n.param rl={2*1k}\n.subckt stage a b params: r=1k\n"
    "R1 a m {r}\nC1 m 0 1n\nX1 m b rc\n.ends\nV1 in 0 AC 1\nX1 in a stage r=2k\nXo a out out opamp\n"
    "L1 out c 1m\nL2 c 0 2m\nK1 L1 L2 0.5\nVs c d 0\nF1 d 0 Vs 2\nH1 d 0 Vs 3\nRl out 0 {rl}\n.end\n",
    "--out out,0 --approx 0.05 --poles --zeros --ac \"dec 3 1 1meg\" -\n"
    "ladder\nV1 in 0 AC 1\nR1 in a 1k\nC1 a 0 1u\nR2 a b 2k\nC2 b 0 2u\nR3 b out 3k\nC3 out 0 3u\n.end\n",
    "--out out,0 --format latex -\nfails late\n.subckt s a b\nR1 a b 1k\n.ends\nX1 a out s\nX2 out 0 t\n",
    "-qx --out out,0 -\nR1 out 0 1\n",
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fuzz_frontend::run_result run_text(const std::string& text) {
  return fuzz_frontend::run_input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void show(const std::filesystem::path& path, const fuzz_frontend::run_result& run) {
  std::cout << "== " << path.string() << "\nbrantel";
  for (const std::string& a : run.arguments) std::cout << " [" << a << "]";
  std::cout << "\nexit status " << run.status << "\n-- standard output:\n"
            << run.out << run.raw_out << "-- standard error:\n" << run.err << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  if (argc < 2 + verbose) {
    std::cerr << "usage: fuzz_frontend_replay [-v] FILE_OR_DIRECTORY...\n";
    return 2;
  }
  int failures = 0;
  int count = 0;
  for (int a = 1 + verbose; a < argc; ++a) {
    if (!std::filesystem::exists(argv[a])) {
      std::cerr << argv[a] << ": no such file or directory\n";
      ++failures;
      continue;
    }
    for (const auto& path : inputs_of(argv[a])) {
      const std::string input = slurp(path);
      const fuzz_frontend::run_result first = run_text(input);
      if (verbose) show(path, first);
      for (const std::string& other : state_heavy_inputs) static_cast<void>(run_text(other));
      const fuzz_frontend::run_result second = run_text(input);
      ++count;
      const std::string fault = fuzz_frontend::fault_of(first);
      if (!fault.empty()) {
        std::cerr << path.string() << ": " << fault << '\n';
        ++failures;
      } else if (first.status != second.status || first.out_bytes != second.out_bytes || first.out != second.out ||
                 first.err != second.err) {
        std::cerr << path.string() << ": run again after other inputs, it ends otherwise\n";
        ++failures;
      }
    }
  }
  std::cout << count << " inputs replayed, " << failures << " failed\n";
  return failures == 0 ? 0 : 1;
}
