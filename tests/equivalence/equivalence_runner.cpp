// The pruned search must print exactly what the full search prints. Each mode
// runs two programs on the same inputs and compares their standard output
// byte for byte, with only the elapsed-time figure and printed addresses
// masked:
//
//   equivalence_runner random SEED COUNT FAST FULL
//       COUNT inputs drawn from SEED: one to three netlists each, of every
//       element kind, with negations, values, shared names, selections,
//       normalizations and trace bits (64 among them, for the raw-tree counts)
//   equivalence_runner files DIR FAST FULL
//       every DIR/*.net under several trace settings, and with all functions
//   equivalence_runner memory DIR FAST_PROBE FULL_PROBE [THREADS]
//       every DIR/*.net with the memory request 1, 2, ... refused in turn
//       (the probes take the request number), with and without trace bit 64;
//       with THREADS, the fast probe's search runs on that many threads,
//       splits at once and keeps its witness common tree from the start
//       (trace bit 64 keeps it on one, so only trace 0 is run), and in some
//       run of every file a term must be refused after the workers ran
//       subproblems
//   equivalence_runner threads SEED COUNT DIR PROBE FULL
//       the COUNT random inputs of SEED and every DIR/*.net, as the probe
//       prints them with the search on 1, 2, 3 and 8 threads and split at
//       once, each with the search choosing when to keep its witness common
//       tree and with the witness kept from the start, against FULL; the
//       workers must have run subproblems of every DIR/*.net and of some
//       random inputs
//
// On a difference it prints the input and the first differing line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ground/trace.h"

namespace {

std::string temp_dir;

std::string write_temp(const std::string& text) {
  static int serial = 0;
  const std::string path = temp_dir + "/input" + std::to_string(serial++) + ".net";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Output of `program` on the file `input` as its standard input, or, when
// args are given, of `program input args...`; its standard error goes to
// *errors when given.
std::string run(const std::string& program, const std::string& input, const std::vector<std::string>& args = {},
                std::string* errors = nullptr) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) std::exit(2);
  const std::string error_path = temp_dir + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    std::FILE* in = std::fopen(input.c_str(), "rb");
    if (!in) _exit(127);
    dup2(fileno(in), 0);
    dup2(out_pipe[1], 1);
    if (errors) {
      std::FILE* err = std::fopen(error_path.c_str(), "wb");
      if (!err) _exit(127);
      dup2(fileno(err), 2);
    }
    close(out_pipe[0]);
    close(out_pipe[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!args.empty()) argv.push_back(const_cast<char*>(input.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  std::string output;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) output += "\n[terminated by a signal]\n";
  if (errors) {
    std::ifstream err(error_path, std::ios::binary);
    std::ostringstream text;
    text << err.rdbuf();
    *errors = text.str();
  }
  return output;
}

// The count the probe reports on standard error.
long worker_subproblems(const std::string& errors) {
  const std::string key = "worker subproblems: ";
  const std::size_t at = errors.find(key);
  return at == std::string::npos ? -1 : std::atol(errors.c_str() + at + key.size());
}

std::string mask(const std::string& output) {
  static const std::regex elapsed(R"(\{elapsed time: -?[0-9]+/1000 sec\.\})");
  static const std::regex address(R"(=0x[0-9a-f]{8,16})");
  return std::regex_replace(std::regex_replace(output, elapsed, "{elapsed}"), address, "=0x########");
}

int compared = 0;

bool same(const std::string& label, const std::string& input, const std::string& a, const std::string& b) {
  ++compared;
  const std::string ma = mask(a);
  const std::string mb = mask(b);
  if (ma == mb) return true;
  std::istringstream sa(ma), sb(mb);
  std::string la, lb;
  int line = 0;
  while (true) {
    ++line;
    const bool ga = static_cast<bool>(std::getline(sa, la));
    const bool gb = static_cast<bool>(std::getline(sb, lb));
    if (!ga || !gb || la != lb) break;
  }
  std::cout << "DIFFERENT OUTPUT (" << label << ") at line " << line << ":\n  pruned: " << la << "\n  full:   " << lb
            << "\ninput:\n" << input << "\n";
  return false;
}

// A small deterministic generator (the standard distributions may differ
// between libraries; this does not).
struct generator {
  std::uint64_t state;
  explicit generator(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
};

const char* const parameter_names[] = {"g11", "g12", "g21", "g22", "h11", "h12", "h21", "h22", "y11", "y12", "y21",
                                       "y22", "z11", "z12", "z21", "z22", "A",   "B",   "C",   "D",   "a",   "b",
                                       "c",   "d",   "s11", "s12", "s21", "s22", "f11", "f12", "f21", "f22"};

// The trace settings drawn: 64 (tree counts and growth) is the one that
// tells the searches apart; the others switch the paths they print on. The
// bits 2, 8 and 256 print every tree or term and select the full search in
// both programs; they are drawn for small networks only.
namespace bit = ground::trace_bit;
// The bit that has no test of its own: what bit::mask_fa and bit::mask_ba
// select, the formula lines and edge tables.
constexpr unsigned masks_alone = bit::masks_alone;
const unsigned trace_choices[] = {0,
                                  bit::resources,
                                  bit::resources,
                                  bit::resources,
                                  bit::resources | bit::rational,
                                  bit::resources | bit::ohm_units,
                                  bit::resources | bit::common_factors,
                                  masks_alone,
                                  bit::resources | bit::no_terms,
                                  bit::input_dump | bit::resources,
                                  bit::entries | bit::resources,
                                  bit::raw_trees,
                                  bit::permutations,
                                  bit::term_lines};

std::string random_netlist(generator& g) {
  std::ostringstream out;
  const unsigned trace = trace_choices[g.below(static_cast<int>(std::size(trace_choices)))];
  const bool every_tree_printed = (trace & (bit::raw_trees | bit::permutations | bit::term_lines)) != 0;
  const bool all_functions = g.chance(25);
  const int nodes = 2 + g.below(every_tree_printed ? 3 : all_functions ? 5 : 6);  // labels 0..nodes-1
  auto node = [&] { return g.below(nodes); };
  const char* const one_ports[] = {"r", "l", "c", "g", "y", "z"};
  const char* const four_terminals[] = {"gm", "gy", "o", "u", "b", "rm", "m"};
  std::vector<std::string> names;
  auto name_for = [&](const std::string& prefix) {
    // Shared names (one symbol for several elements) now and then.
    for (const std::string& n : names)
      if (n.rfind(prefix, 0) == 0 && n.size() > prefix.size() && std::isdigit(static_cast<unsigned char>(n[prefix.size()])) &&
          g.chance(20))
        return n;
    std::string n = prefix + std::to_string(names.size() + 1);
    names.push_back(n);
    return n;
  };
  out << "{random network}\n";
  // A path through every node keeps most networks connected.
  for (int k = 1; k < nodes; ++k) {
    if (g.chance(8)) out << "x ";
    out << name_for(one_ports[g.below(6)]) << " " << k - 1 << " " << k << "\n";
    if (g.chance(15)) out << "v " << 1 + g.below(9) << "." << g.below(10) << "\n";
  }
  const int extra = g.below(4);
  for (int k = 0; k < extra; ++k) {
    if (g.chance(8)) out << "x ";
    out << name_for(one_ports[g.below(6)]) << " " << node() << " " << node() << "\n";
    if (g.chance(15)) out << "v " << g.below(5) << "." << g.below(10) << "\n";
  }
  const int actives = g.below(every_tree_printed ? 2 : 4);
  for (int k = 0; k < actives; ++k) {
    if (g.chance(10)) out << "x ";
    const std::string kind = four_terminals[g.below(7)];
    out << name_for(kind) << " " << node() << " " << node() << " " << node() << " " << node() << "\n";
    if (g.chance(15)) out << "v " << 1 + g.below(9) << "\n";
  }
  out << "f " << node() << " " << node() << " " << node() << " " << node() << "\n";
  if (!all_functions) {
    const int selections = 1 + g.below(3);
    for (int k = 0; k < selections; ++k) out << "p " << parameter_names[g.below(32)] << "\n";
  }
  if (g.chance(20)) out << "n " << g.below(3) << "\n";
  if (trace != 0) out << "t " << trace << "\n";
  out << "end\n";
  return out.str();
}

std::string random_input(generator& g) {
  std::string input;
  const int netlists = 1 + g.below(3);
  for (int n = 0; n < netlists; ++n) input += random_netlist(g);
  return input;
}

int random_mode(std::uint64_t seed, int count, const std::string& fast, const std::string& full) {
  generator g(seed);
  int failures = 0;
  for (int k = 0; k < count; ++k) {
    const std::string input = random_input(g);
    const std::string path = write_temp(input);
    if (!same("random " + std::to_string(seed) + "/" + std::to_string(k), input, run(fast, path), run(full, path)))
      ++failures;
  }
  return failures;
}

std::vector<std::string> network_files(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".net") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The netlist with a trace statement before its end statement, and with its
// selections taken out when `all_functions`.
std::string variant(const std::string& netlist, unsigned trace, bool all_functions) {
  std::istringstream in(netlist);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    if (all_functions && line.rfind("p ", 0) == 0) continue;
    if (line == "end" && trace != 0) out << "t " << trace << "\n";
    out << line << "\n";
  }
  return out.str();
}

int files_mode(const std::string& dir, const std::string& fast, const std::string& full) {
  int failures = 0;
  for (const std::string& file : network_files(dir)) {
    const std::string netlist = slurp(file);
    const struct {
      unsigned trace;
      bool all;
    } variants[] = {{0, false},
                    {bit::resources, false},
                    {bit::resources | bit::ohm_units | bit::common_factors | bit::rational, false},
                    {masks_alone, false},
                    {bit::resources, true}};
    // All 32 functions only for the smaller networks: the full search's
    // evaluation takes long on the larger ones.
    const long elements = std::count(netlist.begin(), netlist.end(), '\n') - 4;
    for (const auto& v : variants) {
      if (v.all && elements > 12) continue;
      const std::string input = variant(netlist, v.trace, v.all);
      const std::string path = write_temp(input);
      if (!same(file + " t " + std::to_string(v.trace) + (v.all ? " all" : ""), input, run(fast, path),
                run(full, path)))
        ++failures;
    }
  }
  return failures;
}

int memory_mode(const std::string& dir, const std::string& fast_probe, const std::string& full_probe,
                const std::string& threads) {
  int failures = 0;
  for (const std::string& file : network_files(dir)) {
    const std::string netlist = slurp(file);
    bool failed_while_split = false;
    for (unsigned trace : {0u, bit::resources}) {
      if (!threads.empty() && trace != 0) continue;
      const std::string input = variant(netlist, trace, false);
      const std::string path = write_temp(input);
      // Every request up to the last one the run makes, then a few beyond.
      for (int request = 1; request <= 40; ++request) {
        const std::string arg = std::to_string(request);
        std::string errors;
        const std::string a = threads.empty() ? run(fast_probe, path, {arg})
                                              : run(fast_probe, path, {arg, threads, "1", "always"}, &errors);
        if (!same(file + " t " + std::to_string(trace) + " refusing request " + arg +
                      (threads.empty() ? "" : " on " + threads + " threads"),
                  input, a, run(full_probe, path, {arg})))
          ++failures;
        const bool refused = a.find("insufficient memory") != std::string::npos ||
                             a.find("can't allocate") != std::string::npos ||
                             a.find("resize failed") != std::string::npos;
        if (!refused) break;  // this request was never made: the run needs fewer
        if (a.find("insufficient memory for combining") != std::string::npos && worker_subproblems(errors) > 0)
          failed_while_split = true;
      }
    }
    if (!threads.empty() && !failed_while_split) {
      std::cout << "NO TERM REFUSED IN A RUN THE WORKERS TOOK PART IN: " << file << "\n";
      ++failures;
    }
  }
  return failures;
}

// Output of the probe on `path` with the search on each thread count, split
// at once, against `expected`; counts the runs whose workers ran subproblems.
int compare_threads(const std::string& label, const std::string& input, const std::string& path,
                    const std::string& probe, const std::string& expected, int& split_runs) {
  int failures = 0;
  // Every thread count with the search choosing when to keep its witness
  // common tree, and with the witness kept from the first state.
  for (const char* threads : {"1", "2", "3", "8"}) {
    std::string errors;
    const std::string a = run(probe, path, {"0", threads, "1"}, &errors);
    if (!same(label + " on " + threads + " threads", input, a, expected)) ++failures;
    const std::string w = run(probe, path, {"0", threads, "1", "always"});
    if (!same(label + " on " + threads + " threads, witness always", input, w, expected)) ++failures;
    if (worker_subproblems(errors) > 0) ++split_runs;
  }
  return failures;
}

int threads_mode(std::uint64_t seed, int count, const std::string& dir, const std::string& probe,
                 const std::string& full) {
  int failures = 0;
  generator g(seed);
  int split_random = 0;
  for (int k = 0; k < count; ++k) {
    const std::string input = random_input(g);
    const std::string path = write_temp(input);
    failures += compare_threads("random " + std::to_string(seed) + "/" + std::to_string(k), input, path, probe,
                                run(full, path), split_random);
  }
  if (count > 0 && split_random == 0) {
    std::cout << "NO RANDOM INPUT WAS SPLIT FOR THE WORKERS\n";
    ++failures;
  }
  std::cout << split_random << " threaded runs of random inputs were split\n";
  for (const std::string& file : network_files(dir)) {
    const std::string netlist = slurp(file);
    for (unsigned trace : {0u, masks_alone}) {
      const std::string input = variant(netlist, trace, false);
      const std::string path = write_temp(input);
      int split_runs = 0;
      failures += compare_threads(file + " t " + std::to_string(trace), input, path, probe, run(full, path), split_runs);
      // Of the four thread counts, all but the one thread split.
      if (split_runs != 3) {
        std::cout << "NOT SPLIT FOR THE WORKERS ON EVERY THREAD COUNT: " << file << "\n";
        ++failures;
      }
    }
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: equivalence_runner random SEED COUNT FAST FULL | files DIR FAST FULL | memory DIR FAST FULL "
                 "[THREADS] | threads SEED COUNT DIR PROBE FULL\n";
    return 2;
  }
  char pattern[] = "/tmp/brantel-equivalence-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  temp_dir = pattern;
  const std::string mode = argv[1];
  int failures = 0;
  if (mode == "random" && argc == 6)
    failures = random_mode(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]), argv[4], argv[5]);
  else if (mode == "files" && argc == 5)
    failures = files_mode(argv[2], argv[3], argv[4]);
  else if (mode == "memory" && (argc == 5 || argc == 6))
    failures = memory_mode(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
  else if (mode == "threads" && argc == 7)
    failures = threads_mode(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]), argv[4], argv[5], argv[6]);
  else
    return 2;
  std::filesystem::remove_all(temp_dir);
  std::cout << compared << " outputs compared, " << failures << " different\n";
  if (compared == 0) return 1;
  return failures == 0 ? 0 : 1;
}
