// The engine built with the front end's tables (BRANTEL_LARGE_TABLES): it
// takes networks past the filters' capacities, and on every network that
// fits both it prints what the filters print.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "ground/console.h"
#include "ground/limits.h"

namespace {

std::string run_large(const std::string& input) {
  app::reset_process_state();
  std::string output;
  console::read_from_memory(input.data(), input.size());
  console::capture_output(&output);
  app::run_program();
  console::capture_output(nullptr);
  console::read_from_stdin();
  return output;
}

std::string without_timing(const std::string& text) {
  const std::size_t at = text.rfind("{elapsed time:");
  return at == std::string::npos ? text : text.substr(0, at);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string run_filter(const std::string& path) {
  const std::string command = std::string(BRANTEL_FILTER) + " < " + path;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    pclose(pipe);
  }
  return output;
}

TEST(LargeTables, HoldAtLeastTheFrontEndsNetworks) {
  EXPECT_GE(limits::passive_edge_limit, 256);
  EXPECT_GE(limits::node_limit, 128);
}

// 150 unit resistors in series from node 1 and one more to ground: the
// voltage divider gives g21 = 1 / 151 (every term evaluates to 1, and the
// path is the only tree, so the denominator holds 151 terms of value 1).
TEST(LargeTables, TakeANetworkPastTheFiltersCapacity) {
  constexpr int sections = 150;
  std::string netlist;
  for (int k = 1; k <= sections; ++k)
    netlist += "r" + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " v 1\n";
  netlist += "r" + std::to_string(sections + 1) + " " + std::to_string(sections + 1) + " 0 v 1\n";
  netlist += "f 1 0 " + std::to_string(sections + 1) + " 0\np g21\ne\n";
  const std::string out = run_large(netlist);
  const std::string expected =
      " Numerator:\n\n + s^0  (\n         1\n        )\n\n Denominator:\n\n + s^0  (\n         151\n        )\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

class SameAsTheFilters : public testing::TestWithParam<const char*> {};

TEST_P(SameAsTheFilters, OnAnExample) {
  const std::string path = std::string(BRANTEL_EXAMPLES) + "/" + GetParam();
  EXPECT_EQ(without_timing(run_large(read_file(path))), without_timing(run_filter(path)));
}

INSTANTIATE_TEST_SUITE_P(Examples, SameAsTheFilters,
                         testing::Values("sallen_key_lowpass.net", "twin_tee_notch.net", "gyrator_from_opamps.net",
                                         "scattering_resistive.net", "sallen_key_biquad_16.net",
                                         "numeric_values.net", "equivalence_rm.net"));

}  // namespace
