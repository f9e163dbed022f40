// Helpers of the scattering-embedding tests: expected table rows, a copy of
// the tables to show that a refused step left them alone, and a fixture that
// starts from empty tables and captures the output.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ground/console.h"
#include "netlist/circuit_tables.h"
#include "sparam/embedding.h"
#include "support/circuit_builder.h"

namespace sparam_test {

using netlist::active_edges;
using netlist::passive_edges;

struct row3 {
  int name, node1, node2;
};
struct row5 {
  int name, plus_out, minus_out, plus_in, minus_in;
};

inline void expect_passive(int k, row3 want) {
  const auto& got = passive_edges[k];
  EXPECT_EQ(got.name, want.name) << "passive row " << k;
  EXPECT_EQ(got.node1, want.node1) << "passive row " << k;
  EXPECT_EQ(got.node2, want.node2) << "passive row " << k;
}

inline void expect_active(int k, row5 want) {
  const auto& got = active_edges[k];
  EXPECT_EQ(got.name, want.name) << "active row " << k;
  EXPECT_EQ(got.plus_out, want.plus_out) << "active row " << k;
  EXPECT_EQ(got.minus_out, want.minus_out) << "active row " << k;
  EXPECT_EQ(got.plus_in, want.plus_in) << "active row " << k;
  EXPECT_EQ(got.minus_in, want.minus_in) << "active row " << k;
}

inline std::vector<int> marks_up_to_name_count() {
  return std::vector<int>(sparam::norm_branch_list.begin(),
                          sparam::norm_branch_list.begin() + netlist::name_count + 1);
}

// Starts from the tables of an empty netlist and captures what is printed.
class captured_tables : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::begin_netlist();
    console::capture_output(&out);
  }
  void TearDown() override { console::capture_output(nullptr); }
  std::string out;
};

// Everything an embedding step may change.
struct tables_snapshot {
  std::array<netlist::name_text, limits::name_slots> names;
  std::array<netlist::passive_edge, limits::passive_slots> passive;
  std::array<netlist::active_edge, limits::active_slots> active;
  std::array<int, limits::node_slots> nodes;
  std::array<int, limits::active_slots> mutual;
  std::array<int, 4> ports;
  std::array<int, 8> counts;

  static tables_snapshot take() {
    using namespace netlist;
    return {branch_name_list,
            passive_edges,
            active_edges,
            node_list,
            mutual_flag,
            port_nodes,
            {name_count, node_count, passive_edge_count, passive_count, active_edge_count, opampcnt, actual_nodes,
             last_generated_label}};
  }
  bool operator==(const tables_snapshot& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }
};

}  // namespace sparam_test
