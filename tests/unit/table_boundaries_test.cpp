// Every table at its edge: the enumeration at the largest node count the
// circuit tables can hold, the edge list and the port-edge name slots at
// their capacities, corrected powers without a column, and term-store blocks
// that cannot be obtained. The sanitizer build checks that nothing is read
// or written past a table and that no refused block leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "ground/limits.h"
#include "ground/memory.h"
#include "catalogue/catalogue.h"
#include "evaluation/evaluate.h"
#include "netlist/circuit_tables.h"
#include "output_fixture.h"
#include "support/run_capture.h"
#include "trees/enumeration.h"
#include "trees/term_store.h"

namespace {

using catalogue::topofun_index;

// Circuit tables written directly, as completion leaves them, for networks
// the statement reader would never let through.
class DirectTables : public ::testing::Test {
 protected:
  std::string out;

  void SetUp() override {
    app::reset_process_state();
    memory::reset_failures();
    console::capture_output(&out);
  }

  void TearDown() override {
    console::capture_output(nullptr);
    memory::reset_failures();
    app::reset_process_state();
  }

  // The anchor edge from the extra node (nodes + 1) to node 1, then one
  // passive edge per pair, named r1, r2, ...
  static void passive_network(int nodes, const std::vector<std::pair<int, int>>& pairs) {
    using namespace netlist;
    set_name(1, "x");
    passive_edges[1] = {1, nodes + 1, 1};
    passive_edge_count = 1;
    name_count = 1;
    for (const auto& [a, b] : pairs) {
      const std::string name = "r" + std::to_string(name_count);
      set_name(++name_count, name.c_str());
      passive_edges[++passive_edge_count] = {name_count, a, b};
    }
    active_edge_count = 0;
    node_count = nodes + 1;
    passive_count = passive_edge_count;
    actual_nodes = nodes;
    port_nodes = {1, 1, 1, 1};
    classify_branches();
  }

  static void evaluate(int topofun) {
    trees::topofun_evaluated[topofun] = 1;
    evaluation::setup_topofun(netlist::passive_count, netlist::active_edge_count, netlist::actual_nodes, topofun);
  }
};

// A ring of 43 resistors over nodes 1..43 and the extra node 44: the most
// nodes the tables can hold. Its spanning trees leave out one resistor each,
// so V has 43 terms of 42 symbols, every one with coefficient +1 (a passive
// network's i-graph and v-graph are the same).
TEST_F(DirectTables, EnumerationWithFortyFourNodes) {
  std::vector<std::pair<int, int>> ring;
  for (int k = 1; k <= 43; ++k) ring.push_back({k, k % 43 + 1});
  passive_network(43, ring);
  ASSERT_EQ(netlist::actual_nodes + 1, limits::max_nodes);
  evaluate(topofun_index::V);
  EXPECT_EQ(out, "");
  EXPECT_EQ(trees::topofun_evaluated[topofun_index::V], 1);
  EXPECT_EQ(trees::main_search.raw_tree_count, 43);
  EXPECT_EQ(trees::main_search.common_tree_count, 43);
  const trees::term_store& store = trees::term_stores[topofun_index::V];
  ASSERT_EQ(store.term_count, 43);
  EXPECT_EQ(store.power_count[0], 43);
  std::vector<int> left_out;
  for (int t = 0; t < store.term_count; ++t) {
    const trees::term_row& row = trees::row_of(store, t);
    EXPECT_EQ(row.coefficient, 1);
    int symbols = 0;
    for (int s = 2; s <= 44; ++s) {
      if (row.exponents[s] == 1) ++symbols;
      else left_out.push_back(s);
    }
    EXPECT_EQ(symbols, 42);
  }
  std::sort(left_out.begin(), left_out.end());
  std::vector<int> every_resistor;
  for (int s = 2; s <= 44; ++s) every_resistor.push_back(s);
  EXPECT_EQ(left_out, every_resistor);
  evaluation::release_topofun_stores();
}

// One node more has no place in the search tables: refused with a message,
// nothing held, the flag cleared so that no function uses the slot.
TEST_F(DirectTables, FortyFiveNodesAreRefused) {
  std::vector<std::pair<int, int>> ring;
  for (int k = 1; k <= 44; ++k) ring.push_back({k, k % 44 + 1});
  passive_network(44, ring);
  evaluate(topofun_index::V);
  EXPECT_EQ(out, "network too large for the edge list; function evaluation skipped\n");
  EXPECT_EQ(trees::topofun_evaluated[topofun_index::V], 0);
  EXPECT_EQ(trees::term_stores[topofun_index::V].termlist, nullptr);
}

// The edge list (103 edges) and the two name slots above name_count that
// the port edges take. Every element is a loop at node 1, so each accepted
// enumeration is over at once.
TEST_F(DirectTables, EdgeListAndPortEdgeNamesAtTheirCapacities) {
  struct boundary_case {
    const char* what;
    int passive_rows;  // the anchor edge included
    int active_rows;
    int name_count;    // 0: one name per edge
    int topofun;
    bool refused;
  };
  const boundary_case cases[] = {
      {"full rows, V: 102 edges", limits::passive_rows, limits::active_rows, 0, topofun_index::V, false},
      {"full rows, Wijij: 103 edges", limits::passive_rows, limits::active_rows, 0, topofun_index::Wijij, false},
      {"full rows, Uijkl: 104 edges", limits::passive_rows, limits::active_rows, 0, topofun_index::Uijkl, true},
      {"one active row less, Uijkl: 103 edges", limits::passive_rows, limits::active_rows - 1, 0,
       topofun_index::Uijkl, false},
      {"port edges f1, f2 in the last two slots", 2, 0, limits::name_slots - 3, topofun_index::Uijkl, false},
      {"f2 would need slot 104", 2, 0, limits::name_slots - 2, topofun_index::Uijkl, true},
      {"f in the last slot", 2, 0, limits::name_slots - 2, topofun_index::Wijkl, false},
      {"f would need slot 104", 2, 0, limits::name_slots - 1, topofun_index::Wijkl, true},
  };
  for (const boundary_case& c : cases) {
    SCOPED_TRACE(c.what);
    app::reset_process_state();
    out.clear();
    std::vector<std::pair<int, int>> loops(static_cast<std::size_t>(c.passive_rows - 1), {1, 1});
    passive_network(1, loops);
    for (int k = 1; k <= c.active_rows; ++k) {
      netlist::set_name(++netlist::name_count, "gm");
      netlist::active_edges[k] = {netlist::name_count, 1, 1, 1, 1};
    }
    netlist::active_edge_count = c.active_rows;
    if (c.name_count > 0) netlist::name_count = c.name_count;
    netlist::classify_branches();
    evaluate(c.topofun);
    if (c.refused) {
      EXPECT_EQ(out, "network too large for the edge list; function evaluation skipped\n");
      EXPECT_EQ(trees::topofun_evaluated[c.topofun], 0);
      EXPECT_EQ(trees::term_stores[c.topofun].termlist, nullptr);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(trees::topofun_evaluated[c.topofun], 1);
      EXPECT_NE(trees::term_stores[c.topofun].termlist, nullptr);
    }
    evaluation::release_topofun_stores();
  }
}

// Each of the three blocks of a store refused in turn: the message names
// the block, the blocks already obtained are given back, the slot is left
// unevaluated.
TEST_F(DirectTables, StoreBlockThatCannotBeObtained) {
  const char* const messages[] = {"can't allocate space for termlist\n", "can't allocate space for termvalue\n",
                                  "can't allocate space for poly\n"};
  passive_network(2, {{1, 2}, {1, 2}});
  for (long request = 1; request <= 3; ++request) {
    SCOPED_TRACE(request);
    out.clear();
    memory::fail_from(request);
    evaluate(topofun_index::V);
    memory::reset_failures();
    EXPECT_EQ(out, messages[request - 1]);
    EXPECT_EQ(trees::topofun_evaluated[topofun_index::V], 0);
    const trees::term_store& store = trees::term_stores[topofun_index::V];
    EXPECT_EQ(store.termlist, nullptr);
    EXPECT_EQ(store.termvalue, nullptr);
    EXPECT_EQ(store.poly, nullptr);
  }
}

const std::string rc_netlist = "r1 1 2\nc1 2 0\nf 1 0 2 0\n";
const std::string g21_header =
    " Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n";
const std::string z21_header =
    " Function:\n z( 2, 0; 1, 0) = v( 2, 0)/i( 1, 0) for i( 2, 0)=0\n";

// Through the whole program: a store that cannot be obtained costs the
// functions that need it, a copy that cannot be obtained costs its function
// (header, message, no frame), and the run ends normally.
TEST(BlocksRefusedInARun, FunctionsThatNeedThemAreSkipped) {
  struct run_case {
    const char* what;
    long failing_request;  // the first refused request; later ones fail too
    std::string printed;   // what follows the echo's "\n\n"
  };
  // Requests in order: Wijkl, Wijij and V (three blocks each), then per
  // printed function its two copies (three blocks each). A topofun whose
  // evaluation failed is set up again by the next row that needs it, so
  // with every request refused Wijkl is tried twice.
  const std::string refused_termlist = "can't allocate space for termlist\n";
  const run_case cases[] = {
      {"Wijkl's termlist", 1, refused_termlist + refused_termlist + refused_termlist + refused_termlist},
      {"V's termvalue", 8, "can't allocate space for termvalue\n" + g21_header + "can't allocate space for termlist\n"},
      {"g21's numerator copy", 10,
       g21_header + "can't allocate space for termlist\n" + z21_header + "can't allocate space for termlist\n"},
      {"g21's denominator poly", 15,
       g21_header + "can't allocate space for poly\n" + z21_header + "can't allocate space for termlist\n"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    memory::fail_from(c.failing_request);
    const std::string out = test_support::run(rc_netlist + "p g21 p z21 e\n");
    memory::reset_failures();
    const std::string echo = "{program file name brantel47b}\n\ninput data:\n" + rc_netlist + "p g21 p z21 e";
    EXPECT_EQ(out, echo + "\n\n" + c.printed + "\ninput data:\n\n{elapsed time: #/1000 sec.}\n");
    for (const trees::term_store& store : trees::term_stores) EXPECT_EQ(store.termlist, nullptr);
  }
}

// The RC low-pass g21 = 1 / (1 + s R1 C1), worked out by hand in the
// golden case results/rc_lowpass_g21.
const std::string rc_g21_block =
    " Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n"
    "\n Numerator:\n\n + s^0  (\n         1\n        )\n"
    "\n Denominator:\n\n + s^0  (\n         1\n        )\n + s^1  (\n         1 r1    c1   \n        )\n"
    "\n End:\n\n";

// A term whose corrected power has no column. Netlist: 22 inductors
// l1..l22 from label 1 to label k+1, then a path of k capacitors c1..ck from
// 1 to k+1; port 1 = port 2 = (1, k+1); p z11 = Wijij / V. All trees bring
// the power k before the correction. V's trees are the whole path, or one
// inductor with the path but one capacitor; every inductor gets the factor
// 1, so after the correction the all-capacitor tree has the power k + 22
// (every inductor 1 - 0) and the others k - 1 + 21. Wijij's trees are the
// path closed by the port edge, less one capacitor: k - 1 + 22. (With the
// inductors first the search decides them first and stays small.)
std::string path_and_parallel_inductors(int capacitors) {
  std::string s;
  const std::string far = std::to_string(capacitors + 1);
  for (int k = 1; k <= 22; ++k) s += "l" + std::to_string(k) + " 1 " + far + "\n";
  for (int k = 1; k <= capacitors; ++k)
    s += "c" + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + "\n";
  return s + "f 1 " + far + " 1 " + far + " p z11 e\n";
}

// k = 21: the all-capacitor term needs s^43. The function gets the message
// and the empty frame; the next netlist is evaluated as usual.
TEST(CorrectedPower, BeyondTheLastColumnTheFunctionIsNotPrinted) {
  const std::string out = test_support::run(path_and_parallel_inductors(21) + "r1 1 2 c1 2 0 f 1 0 2 0 p g21 e\n");
  const std::string z11 =
      "e\n\n Function:\n z( 1, 22; 1, 22) = v( 1, 22)/i( 1, 22) for i( 1, 22)=0\n"
      "power of s out of range; function not printed\n"
      "\n Numerator:\n\n Denominator:\n\n End:\n\n\ninput data:\n";
  EXPECT_NE(out.find(z11), std::string::npos);
  EXPECT_NE(out.find("e\n\n" + rc_g21_block + "\ninput data:\n\n{elapsed"), std::string::npos);
}

// k = 20: the all-capacitor term lands in the last column, s^42. Lowered by
// the lowest power, 40, it is the denominator's group s^2, a lone term with
// every symbol; the numerator's 20 terms form the group s^1, the other 440
// terms of the denominator the group s^0.
TEST(CorrectedPower, InTheLastColumnTheFunctionIsPrinted) {
  const std::string out = test_support::run(path_and_parallel_inductors(20));
  EXPECT_EQ(out.find("out of range"), std::string::npos);
  std::string every_symbol;
  for (int k = 1; k <= 22; ++k) every_symbol += " l" + std::to_string(k) + "   ";
  for (int k = 1; k <= 20; ++k) every_symbol += " c" + std::to_string(k) + "   ";
  EXPECT_NE(out.find("\n + s^2  (\n         1" + every_symbol + "\n        )\n\n End:\n\n"), std::string::npos);
  const std::size_t numerator = out.find("\n Numerator:\n\n + s^1  (\n");
  const std::size_t denominator = out.find("\n Denominator:\n\n + s^0  (\n");
  ASSERT_NE(numerator, std::string::npos);
  ASSERT_NE(denominator, std::string::npos);
  const std::string numerator_body = out.substr(numerator, denominator - numerator);
  EXPECT_EQ(std::count(numerator_body.begin(), numerator_body.end(), '\n'), 2 + 2 + 20 + 1);
  const std::size_t last_group = out.find("\n + s^2  (\n", denominator);
  ASSERT_NE(last_group, std::string::npos);
  const std::string first_group = out.substr(denominator, last_group - denominator);
  EXPECT_EQ(std::count(first_group.begin(), first_group.end(), '\n'), 4 + 440);
}

// A cancelled term may come out of the correction with a negative power:
// it is dropped and the function printed. Numerator L1^2 with coefficient 0
// and L1; denominator G1. L1's factor is 1 (only live terms count), so the
// cancelled term gets L1^-1 and the power -1.
TEST_F(OutputTest, CancelledTermWithANegativeCorrectedPowerIsDropped) {
  name_symbols({"L1", "G1"});
  add(catalogue::Wijkl, 0, {"L1", "L1"});
  add(catalogue::Wijkl, 1, {"L1"});
  add(catalogue::V, 1, {"G1"});
  EXPECT_EQ(output::print_tree_buf(+1, catalogue::Wijkl, catalogue::V), 0);
  EXPECT_EQ(out,
            "\n Numerator:\n"
            "\n + s^0  (\n         1\n        )\n"
            "\n Denominator:\n"
            "\n + s^1  (\n         1 L1    G1   \n        )\n"
            "\n End:\n\n");
}

}  // namespace
