// Netlists and hand-derived results shared by the resource tests.
#pragma once

#include <string>

namespace resource_test {

// The RC low-pass of the golden case results/rc_lowpass_g21 and its g21,
// 1 / (1 + s R1 C1), as worked out by hand there. The netlist ends with the
// keyword "end" and no separator after it.
inline std::string rc_netlist(const std::string& resistor = "r1") {
  return resistor + " 1 2\nc1 2 0\nf 1 0 2 0\np g21\nend";
}
inline std::string rc_g21_block(const std::string& resistor = "r1") {
  std::string symbol = " " + resistor + "   ";
  return " Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n"
         "\n Numerator:\n\n + s^0  (\n         1\n        )\n"
         "\n Denominator:\n\n + s^0  (\n         1\n        )\n + s^1  (\n         1" +
         symbol + " c1   \n        )\n"
         "\n End:\n\n";
}

// A complete mesh of nine nodes, labels 0 to 8, with 36 elements r, c, l in
// turn (names r1, c2, l3, ...). Every spanning tree is a different product,
// so V holds 9^7 = 4782969 terms and a 2-tree function hundreds of
// thousands: far more than a small memory limit lets the term store hold.
inline std::string mesh9() {
  std::string s;
  const char kinds[] = {'r', 'c', 'l'};
  int k = 0;
  for (int a = 0; a < 9; ++a)
    for (int b = a + 1; b < 9; ++b, ++k)
      s += kinds[k % 3] + std::to_string(k + 1) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
  return s;
}

}  // namespace resource_test
