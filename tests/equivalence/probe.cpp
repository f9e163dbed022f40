// probe INPUT [FAIL_FROM [THREADS [SPLIT_AFTER [WITNESS]]]]: runs the whole program in
// this process on the contents of INPUT and prints what it prints. With
// FAIL_FROM (0 = none), the memory request of that number (1 = the first)
// and every later one is refused. THREADS sets the threads of the pruned
// search (workers::set_limit) and SPLIT_AFTER the states it searches
// before it splits (trees::test_controls::split_after); the subproblems the workers
// ran and the states searched are then reported on standard error as
// "worker subproblems: N" and "search states: N". WITNESS "always" keeps the
// search's witness common tree from its first state wherever the two graphs
// differ, "never" leaves it out; otherwise the search chooses.
// Built once with the pruned search and once with the full search, so that
// the equivalence tests can compare the two under memory failures too.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "ground/workers.h"
#include "trees/enumeration.h"
#include "trees/test_controls.h"
#include "trees/parallel_search.h"
#include "trees/pruned_search.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 6) {
    std::fprintf(stderr, "usage: %s INPUT [FAIL_FROM [THREADS [SPLIT_AFTER [WITNESS]]]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string input = text.str();
  console::read_from_memory(input.data(), input.size());
  if (argc >= 3 && std::atol(argv[2]) > 0) memory::fail_from(std::atol(argv[2]));
  if (argc >= 4) workers::set_limit(std::atoi(argv[3]));
  if (argc >= 5 && std::atol(argv[4]) > 0) trees::controls.split_after = std::atol(argv[4]);
  if (argc >= 6) {
    const std::string witness = argv[5];
    trees::controls.witness = witness == "always"  ? trees::witness_policy::always
                              : witness == "never" ? trees::witness_policy::never
                                                   : trees::witness_policy::adaptive;
  }
  const int status = app::run_program();
  console::flush();
  if (argc >= 4)
    std::fprintf(stderr, "worker subproblems: %ld\nsearch states: %ld\n", trees::main_search.worker_subproblems,
                 trees::main_search.states_searched);
  return status;
}
