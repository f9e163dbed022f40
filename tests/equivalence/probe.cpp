// probe INPUT [FAIL_FROM]: runs the whole program in this process on the
// contents of INPUT and prints what it prints. With FAIL_FROM, the memory
// request of that number (1 = the first) and every later one is refused.
// Built once with the pruned search and once with the full search, so that
// the equivalence tests can compare the two under memory failures too.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/console.h"
#include "app/driver.h"
#include "app/memory.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s INPUT [FAIL_FROM]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string input = text.str();
  console::read_from_memory(input.data(), input.size());
  if (argc == 3) memory::fail_from(std::atol(argv[2]));
  const int status = app::run_program();
  console::flush();
  return status;
}
