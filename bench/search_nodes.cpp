// Bench helper: runs the program in this process on the netlists of standard
// input, throws their output away and prints how many search states the
// pruned search decided an edge in, so that the bench can relate the
// search's work to the common trees it delivered. Not one of the programs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "trees/enumeration.h"

int main() {
  std::string input;
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, n);

  // The listing can run to hundreds of megabytes: it goes to /dev/null on the
  // program's own path through stdout rather than into a captured string.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  if (saved < 0 || null < 0) return 1;
  dup2(null, STDOUT_FILENO);
  close(null);

  app::reset_process_state();
  console::read_from_memory(input.data(), input.size());
  app::run_program();
  console::read_from_stdin();

  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  console::print("search nodes: %ld\n", trees::main_search.states_searched);
  console::print("search decisions: %ld\n", trees::main_search.witness_decisions);
  console::flush();
  return 0;
}
