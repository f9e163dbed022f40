// Reads one polynomial per line (coefficients of s^0, s^1, ... separated by
// blanks) and prints the poles report of 1/p(s) for each, for the test that
// compares the roots with numpy's.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "frontend/numeric.h"

int main() {
  std::string line;
  int count = 0;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    frontend::numeric::named_function f{"p" + std::to_string(++count), {1.0}, {}};
    double c;
    while (in >> c) f.denominator.push_back(c);
    std::fputs(frontend::numeric::roots_report({f}, true, false).c_str(), stdout);
  }
  return 0;
}
