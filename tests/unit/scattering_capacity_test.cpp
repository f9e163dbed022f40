// The table limits of the scattering embedding, through the whole program:
// netlists that the reader accepts but whose conjugated normalizing
// networks do not fit the tables get no scattering function (and a message
// saying so), while their non-scattering functions and the next netlist
// still run; the same netlists one element smaller fit exactly and run.
//
// Shape of every netlist: ports f 1 0 2 0, a floating normalizing network
// n1 3 4 of m capacitors, r0 2 0, R resistors in parallel from 1 to 2, G
// transconductances as loops at node 2 (they fill the tables without
// multiplying the trees), and K conductance-like gm
// elements (output and control across the same two nodes) in a chain that
// hangs from node 2 and only adds nodes. Counted after the conjugation
// (one normalizing network: the embedding adds 12 names, 7 nodes, 7
// passive and 5 active rows; each capacitor's converter 3 names, 2 nodes,
// 2 passive rows and 1 active row):
//   nodes without the extra one  12 + K + 2m   (at most 43)
//   passive rows                 9 + R + 3m   (67)
//   names                        14 + R + 4m + G + K   (101: two slots stay
//                                                       for the port edges)
//   edge list of a U formula     3 + (passive - 1) + active  (103)
//   active rows                  G + K + 5 + m   (35)
// The gm chain sits at the end of the edge list, where the tree search
// gives up on a missing chain edge at once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/run_capture.h"

namespace {

struct shape {
  const char* what;
  int resistors;   // R
  int capacitors;  // m
  int gms;         // G
  int chain;       // K
  bool fits;
};

void PrintTo(const shape& c, std::ostream* os) { *os << c.what; }

std::string netlist(const shape& c) {
  std::string text = "f 1 0 2 0\nn1 3 4\nr0 2 0\n";
  for (int i = 1; i <= c.resistors; ++i) text += "r" + std::to_string(i) + " 1 2\n";
  for (int i = 1; i <= c.capacitors; ++i) text += "c" + std::to_string(i) + " 3 4\n";
  for (int i = 1; i <= c.gms; ++i) text += "gm" + std::to_string(i) + " 2 2 2 2\n";
  int previous = 2;
  for (int i = 1; i <= c.chain; ++i) {
    const std::string next = std::to_string(9 + i);
    text += "gmd" + std::to_string(i) + " " + std::to_string(previous) + " " + next + " " +
            std::to_string(previous) + " " + next + "\n";
    previous = 9 + i;
  }
  return text + "p y21 p s11\ne\n";
}

// The second netlist of every run: a series resistor, whose s21 under Y0
// normalization is 2 / (R Y0 + 2) (as in the golden case series_r_y0).
const char* const next_netlist = "r1 1 2 f 1 0 2 0 p s21 e\n";
const char* const next_s21 =
    " Function:\n s( 2, 0; 1, 0) for Y0 normalization\n"
    "\n Numerator:\n\n + s^0  (\n         2\n        )\n"
    "\n Denominator:\n\n + s^0  (\n         1 r1    Y0   \n         2\n        )\n"
    "\n End:\n\n";

const char* const skipped =
    "scattering parameters skipped: the conjugated normalizing networks exceed the table limits\n";
const char* const y21_header = " Function:\n y( 2, 0; 1, 0) = i( 2, 0)/v( 1, 0) for v( 2, 0)=0\n";
const char* const s11_header = " Function:\n s( 1, 0; 1, 0) for Y0 normalization\n";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ScatteringCapacity : public ::testing::TestWithParam<shape> {};

TEST_P(ScatteringCapacity, ConjugationFitsOrSkipsOnlyTheScatteringFunctions) {
  const shape& c = GetParam();
  const std::string out = test_support::run(netlist(c) + next_netlist);
  const auto second = out.find("\ninput data:\n\nr1 1 2 f 1 0 2 0 p s21 e");
  ASSERT_NE(second, std::string::npos) << "the next netlist was not read";
  const std::string first = out.substr(0, second);
  const std::string rest = out.substr(second);

  // Nothing was refused while reading, and no generated node fell back to
  // node 1.
  EXPECT_EQ(count(out, "exceeds limit"), 0);
  EXPECT_EQ(count(first, y21_header), 1);
  if (c.fits) {
    EXPECT_EQ(count(first, skipped), 0);
    EXPECT_EQ(count(first, s11_header), 1);
  } else {
    EXPECT_EQ(count(first, skipped), 1);
    EXPECT_EQ(count(first, s11_header), 0);
    EXPECT_EQ(count(first, " for Y0 normalization"), 0);
    // The refusal comes in phase 2, after the non-scattering function.
    EXPECT_GT(first.find(skipped), first.find(y21_header));
  }
  EXPECT_EQ(count(rest, skipped), 0);
  EXPECT_NE(rest.find(next_s21), std::string::npos) << rest;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ScatteringCapacity,
    ::testing::Values(
        // Node 43, the last the generated-node operation gives, is reached
        // by the second converter; the extra node is then node 44.
        shape{"nodes_fit", 1, 2, 0, 27, true}, shape{"nodes_exceed", 1, 3, 0, 27, false},
        // 67 passive rows exactly, then one more.
        shape{"passive_fit", 55, 1, 0, 0, true}, shape{"passive_exceed", 56, 1, 0, 0, false},
        // Names 101, edge list 103 and passive rows 67 all at their limits;
        // one more transconductance passes the names and the edge list.
        shape{"names_fit", 55, 1, 28, 0, true}, shape{"names_exceed", 55, 1, 29, 0, false}),
    [](const ::testing::TestParamInfo<shape>& info) { return std::string(info.param.what); });

}  // namespace
