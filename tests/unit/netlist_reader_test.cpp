// What the statement reader and the element expansion leave in the circuit
// tables. Most inputs end without "e": the run then stops at the end of the
// input with the tables as the statements filled them and nothing evaluated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "netlist/reader.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"

namespace {

using namespace netlist;

// Reads one netlist with read_netlist itself, so that the tables are seen as
// completion leaves them (the driver would reset them for the next netlist).
int read_one(const std::string& input) {
  static std::string text;
  static std::string echo;
  text = input;
  echo.clear();
  // The tables are globals still holding what the last run left. They are reset before the read
  // and not after it, because the caller inspects them once this returns.
  app::reset_process_state();
  console::read_from_memory(text.data(), text.size());
  console::capture_output(&echo);
  const int result = read_netlist();
  console::capture_output(nullptr);
  console::read_from_stdin();
  return result;
}

// Typed labels must be below 1000, so a larger entry is a node made by the expansion. "u1 5 6 7 8"
// leaves 1000, 6, 7, 8, 5 and counts 1.
int generated_nodes() {
  int n = 0;
  for (int k = 1; k <= node_count; ++k)
    if (node_list[k] >= 1000) ++n;
  return n;
}

// Slot 1 and passive row 1 belong to the "x" edge set at completion and are not counted here. The
// op-amps are among the active rows, and names is passive plus active: 10 = 4 + 6 for m1.
struct resource_case {
  const char* statements;
  int names, generated, passive, active, opamps;
};

// The resource figures of every element, plain and negated.
TEST(ElementExpansion, ResourceUsePerElement) {
  // Negating a one-port costs two generated nodes, two more passive rows and an op-amp row; a
  // four-terminal element costs the same either way.
  const std::vector<resource_case> cases = {
      {"r1 1 2", 1, 0, 1, 0, 0},          {"l1 1 2", 1, 0, 1, 0, 0},
      {"c1 1 2", 1, 0, 1, 0, 0},          {"g1 1 2", 1, 0, 1, 0, 0},
      {"y1 1 2", 1, 0, 1, 0, 0},          {"z1 1 2", 1, 0, 1, 0, 0},
      {"gm1 1 2 3 4", 1, 0, 0, 1, 0},     {"o1 1 2 3 4", 1, 0, 0, 1, 1},
      {"gy1 1 2 3 4", 2, 0, 0, 2, 0},     {"u1 1 2 3 4", 3, 1, 1, 2, 1},
      {"b1 1 2 3 4", 3, 1, 1, 2, 1},      {"rm1 1 2 3 4", 5, 2, 2, 3, 2},
      {"m1 1 2 3 4", 10, 6, 4, 6, 4},     {"x r1 1 2", 4, 2, 3, 1, 1},
      {"x c1 1 2", 4, 2, 3, 1, 1},        {"x gm1 1 2 3 4", 1, 0, 0, 1, 0},
      {"x o1 1 2 3 4", 1, 0, 0, 1, 1},    {"x gy1 1 2 3 4", 2, 0, 0, 2, 0},
      {"x u1 1 2 3 4", 3, 1, 1, 2, 1},    {"x b1 1 2 3 4", 3, 1, 1, 2, 1},
      {"x rm1 1 2 3 4", 5, 2, 2, 3, 2},   {"x m1 1 2 3 4", 10, 6, 4, 6, 4},
  };
  for (const resource_case& c : cases) {
    test_support::run(c.statements);
    EXPECT_EQ(name_count - 1, c.names) << c.statements;
    EXPECT_EQ(generated_nodes(), c.generated) << c.statements;
    EXPECT_EQ(passive_edge_count - 1, c.passive) << c.statements;
    EXPECT_EQ(active_edge_count, c.active) << c.statements;
    EXPECT_EQ(opampcnt, c.opamps) << c.statements;
    EXPECT_EQ(negate_next, 0) << c.statements;
  }
}

// gm1 takes row 1, so m1 has rows 2 to 7 and m2 rows 8 to 13. The marked rows are the first and
// fourth of each, negated or not.
TEST(ElementExpansion, MutualFlagMarksOnlyTheTwoUnitSourcesOfEachModel) {
  test_support::run("gm1 1 2 3 4 m1 1 2 3 4 x m2 3 4 5 6");
  ASSERT_EQ(active_edge_count, 13);
  for (int k = 1; k <= 13; ++k) {
    const bool expected = k == 2 || k == 5 || k == 8 || k == 11;
    EXPECT_EQ(mutual_flag[k], expected ? 1 : 0) << "row " << k;
    if (expected) {
      EXPECT_STREQ(name_of(active_edges[k].name), "a");
    }
  }
}

TEST(ElementExpansion, NegatedFourTerminalElementExchangesItsOutputs) {
  test_support::run("x gm1 1 2 3 4");
  ASSERT_EQ(active_edge_count, 1);
  const active_edge& e = active_edges[1];
  EXPECT_EQ(node_list[e.plus_out], 2);  // label 2 is mapped first and becomes node 1
  EXPECT_EQ(e.plus_out, 1);
  EXPECT_EQ(node_list[e.minus_out], 1);
  EXPECT_EQ(node_list[e.plus_in], 3);
  EXPECT_EQ(node_list[e.minus_in], 4);
}

TEST(ElementExpansion, VoltageSourceMakesItsGeneratedNodeFirst) {
  test_support::run("u1 5 6 7 8");
  ASSERT_EQ(node_count, 5);
  // Entry 0 is a filler, as nodes count from 1. The label typed first, 5, is mapped last.
  const std::vector<int> labels = {0, 1000, 6, 7, 8, 5};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(node_list[k], labels[k]) << "node " << k;
}

TEST(ElementExpansion, EveryEdgeHasItsOwnNameSlot) {
  test_support::run("r1 1 2 x l1 2 3 gy1 1 2 3 4 x u1 4 5 6 7 b1 1 2 3 4 rm1 3 4 5 6 m1 1 2 3 4 o1 1 2 3 4");
  // The input makes 12 passive and 17 active rows, hence 29 names. The loop starts at row 2
  // because row 1 is filled only at completion.
  EXPECT_EQ(name_count - 1, passive_edge_count - 1 + active_edge_count);
  for (int k = 2; k <= passive_edge_count; ++k) {
    EXPECT_GE(passive_edges[k].name, 2);
    EXPECT_LE(passive_edges[k].name, name_count);
  }
}

struct statement_case {
  const char* statements;
  int passive, active;  // rows made (passive without row 1)
};

TEST(StatementReader, KeywordSelectsTheElementKind) {
  // Upper and lower case select alike, and a second letter matters only where it forms another
  // keyword: "ro" is a plain one-port but "Rm1" is not, and "gx" is one but "Gy1" is not.
  const std::vector<statement_case> cases = {
      {"GM5 1 2 3 4", 0, 1}, {"gm5 1 2 3 4", 0, 1}, {"Gy1 1 2 3 4", 0, 2}, {"gx 1 2", 1, 0},
      {"ro 1 2", 1, 0},      {"Rm1 1 2 3 4", 2, 3}, {"O 1 2 3 4", 0, 1},   {"U 1 2 3 4", 1, 2},
      {"B 1 2 3 4", 1, 2},   {"M 1 2 3 4", 4, 6},   {"G 1 2", 1, 0},       {"Zload 1 2", 1, 0},
      {"Y 1 2", 1, 0},       {"L 1 2", 1, 0},       {"C 1 2", 1, 0},       {"bx 1 2 3 4", 1, 2},
  };
  for (const statement_case& c : cases) {
    test_support::run(c.statements);
    EXPECT_EQ(passive_edge_count - 1, c.passive) << c.statements;
    EXPECT_EQ(active_edge_count, c.active) << c.statements;
  }
}

TEST(StatementReader, NegationWaitsForTheNextElement) {
  test_support::run("x t 1 r1 1 2");
  EXPECT_EQ(active_edge_count, 1);
  test_support::run("x p zz gm1 1 2 3 4");
  EXPECT_EQ(active_edges[1].plus_out, 1);
  EXPECT_EQ(node_list[1], 2);
  // Repeated x do not cancel in pairs: row 1, three rows for the negated r1 and one for the plain
  // r2 make 5.
  test_support::run("x x X r1 1 2 r2 1 2");
  EXPECT_EQ(active_edge_count, 1);  // negated once
  EXPECT_EQ(passive_edge_count, 5);
  test_support::run("r1 1 2 x");
  EXPECT_EQ(negate_next, 1);
}

TEST(StatementReader, ValueGoesToTheElementBeforeOrAfter) {
  // With no element yet, a v that opens the input fills slot 1, while one after the port statement
  // lands in slot 2, which r1 takes next.
  test_support::run("v 5");
  EXPECT_EQ(numeric_value[1], 5.0);
  test_support::run("f 1 0 2 0 v 5 r1 1 2");
  EXPECT_EQ(numeric_value[2], 5.0);
  test_support::run("r1 1 2 v 3 v 4 gy1 1 2 3 4 v 1e3 l1 1 2");
  EXPECT_EQ(numeric_value[2], 4.0);
  EXPECT_EQ(numeric_value[3], 1000.0);
  EXPECT_EQ(numeric_value[4], 0.0);  // the copy slot is reached only at completion
  EXPECT_EQ(numeric_value[5], 0.0);
  test_support::run("x r1 1 2 v 7");
  EXPECT_EQ(numeric_value[2], 7.0);
  EXPECT_EQ(numeric_value[3], 0.0);
}

TEST(StatementReader, ParameterNamesSelectRows) {
  test_support::run("p A p a12 p Y12 p z22 p F11 p f11 p Y1 p yy12");
  std::vector<int> selected;
  for (int row = 0; row < 32; ++row)
    if (selection_flags[row]) selected.push_back(row);
  EXPECT_EQ(selected, (std::vector<int>{9, 15, 16, 20, 28}));
  test_support::run("r1 1 2");
  for (int row = 0; row < 32; ++row) EXPECT_EQ(selection_flags[row], 1);
}

TEST(StatementReader, PortAndNormalizationStatements) {
  // Nodes are numbered as labels first appear: 7, 8, 0, 9, 10, 11 become 1 to 6, and "007" is
  // label 7 again. "n 1" sets the normalization, whereas "n1" and "N2x" each name a network by two
  // labels.
  test_support::run("r1 7 8 F 8 0 9 007 n 1 n1 9 10 N2x 0 11");
  EXPECT_EQ(port_labels, (std::array<int, 4>{8, 0, 9, 7}));
  EXPECT_EQ(port_nodes, (std::array<int, 4>{2, 3, 4, 1}));
  EXPECT_EQ(normalization, 1);
  EXPECT_EQ(n1_network, (std::array<int, 2>{4, 5}));
  EXPECT_EQ(n2_network, (std::array<int, 2>{3, 6}));
}

TEST(StatementReader, EachNetlistStartsFromAFreshState) {
  // The first netlist changes the state checked below; the second lacks an e, so its own tables
  // are still there to read.
  const std::string out = test_support::run(test_support::trace_statement(ground::trace_bit::resources) +
                                             "n 2 x r1 1 2 v 9 f 1 0 2 0 p zz e\nr7 5 6");
  EXPECT_NE(out.find(" currently configured resource limits:"), std::string::npos);
  EXPECT_EQ(ground::trace_bitmap, 0u);
  EXPECT_EQ(ground::netlist_number, 2);
  EXPECT_EQ(normalization, 0);
  EXPECT_EQ(negate_next, 0);
  EXPECT_EQ(name_count, 2);
  EXPECT_EQ(numeric_value[2], 0.0);
  EXPECT_EQ(node_count, 2);
  EXPECT_EQ(node_list[1], 5);
  EXPECT_EQ(node_list[3], 0);
  for (int row = 0; row < 32; ++row) EXPECT_EQ(selection_flags[row], 1);
}

TEST(NetlistCompletion, CountsAndClassificationAreFixedForTheEvaluation) {
  // Labels 1, 2 and 0 become nodes 1 to 3, and completion adds node 4, which actual_nodes leaves
  // out. Row 1 then joins node 4 to node 1 under the name "x". fmap, powermap and ohm_unit_list go
  // by name slot: r1 is 2, c1 is 3, o1 is 4.
  ASSERT_EQ(0, read_one("r1 1 2 c1 2 0 o1 2 0 1 0 f 1 0 2 0 p zz e"));
  EXPECT_EQ(node_count, 4);
  EXPECT_EQ(actual_nodes, 3);
  EXPECT_EQ(passive_count, 3);
  EXPECT_EQ(passive_edges[1].name, 1);
  EXPECT_EQ(passive_edges[1].node1, 4);
  EXPECT_EQ(passive_edges[1].node2, 1);
  EXPECT_STREQ(name_of(1), "x");
  EXPECT_EQ(node_list[4], 0);
  EXPECT_EQ(fmap[4], 1);      // o1
  EXPECT_EQ(powermap[3], 1);  // c1
  EXPECT_EQ(ohm_unit_count, 1);
  EXPECT_EQ(ohm_unit_list[0], 2);  // r1
}

TEST(NetlistCompletion, FirstValueOfASymbolReachesEverySlotOfIt) {
  ASSERT_EQ(0, read_one("r5 1 2 r5 2 3 v 100 f 1 0 2 0 p zz e"));
  EXPECT_EQ(numeric_value[2], 100.0);
  EXPECT_EQ(numeric_value[3], 100.0);
  // The first value wins, so the 2 typed for the second r5 gives way to 1. Names are compared with
  // their case: R5 is another symbol and stays at 0.
  ASSERT_EQ(0, read_one("r5 1 2 v 1 r5 2 3 v 2 R5 1 3 f 1 0 2 0 p zz e"));
  EXPECT_EQ(numeric_value[2], 1.0);
  EXPECT_EQ(numeric_value[3], 1.0);
  EXPECT_EQ(numeric_value[4], 0.0);
  // gy1 has slots 2 and 3, and m1 begins at 4 with its name repeated at 9, so a value typed once
  // must reach both slots of its symbol.
  ASSERT_EQ(0, read_one("gy1 1 2 3 4 v 2 m1 1 2 3 4 v 3 f 1 0 2 0 p zz e"));
  EXPECT_EQ(numeric_value[3], 2.0);
  EXPECT_EQ(numeric_value[4], 3.0);
  EXPECT_EQ(numeric_value[9], 3.0);
  EXPECT_EQ(numeric_value[5], 0.0);  // the generated "a" slots keep no value
}

}  // namespace
