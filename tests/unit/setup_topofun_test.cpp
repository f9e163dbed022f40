// The edge list each topological function is set up with (anchor edge, port
// edges, op-amps, passive elements, other active elements), the port-edge
// name slots, and the refusals: a store that cannot be allocated and
// networks beyond the edge-list tables.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "unit/tree_test_support.h"

namespace {

namespace bit = ground::trace_bit;
// The bit that has no test of its own turns on what the masks bit::mask_fa
// and bit::mask_ba select, the formula lines among them.
static_assert((bit::mask_fa & bit::mask_ba & bit::masks_alone) != 0);

using namespace tree_test;

// One row of the edge list as the tests compare it: the slot in d0 is replaced by its name,
// followed by the node pair in the voltage graph, the pair in the current graph and the two map
// entries. Slot numbers are left out, so a test that cares about them checks d0 itself.
struct listed_edge {
  std::string name;
  int v1, v2, i1, i2;
  int dmap, dpowermap;
};

// Copies rows 1 to count of the formula tables; row 0 is not read. The caller supplies count, so
// rows set beyond it go unnoticed. Names are looked up now, so call it after setup() and before
// the name table changes.
std::vector<listed_edge> edge_list(int count) {
  using namespace formula;
  std::vector<listed_edge> list;
  for (int k = 1; k <= count; ++k)
    list.push_back({netlist::name_of(d0[k]), v_node1[k], v_node2[k], i_node1[k], i_node2[k], dmap[k], dpowermap[k]});
  return list;
}

bool operator==(const listed_edge& a, const listed_edge& b) {
  return a.name == b.name && a.v1 == b.v1 && a.v2 == b.v2 && a.i1 == b.i1 && a.i2 == b.i2 && a.dmap == b.dmap &&
         a.dpowermap == b.dpowermap;
}
std::ostream& operator<<(std::ostream& os, const listed_edge& e) {
  return os << e.name << " v(" << e.v1 << "," << e.v2 << ") i(" << e.i1 << "," << e.i2 << ") " << e.dmap << "/"
            << e.dpowermap;
}

// The tests write straight into namespace-level tables and switches and do not restore them, hence
// a reset on both sides of each test.
class SetupTopofun : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

// Nodes 1..4, extra node 5. Ports: 1-2 and 3-4. Active rows in the order
// gm1, o1, gm2, o: the op-amps come out first, each in active-row order.
void install_mixed_network() {
  // Rows are a name and its nodes. For an active row the first two nodes become the v pair of the
  // edge list and the last two the i pair: gm1 with 3, 1, 1, 2 is listed as v(3,1) i(1,2). With x
  // in slot 1, the seven elements bring name_count to 8.
  install_network(4, {{"r1", 1, 2}, {"c1", 2, 3}, {"L2", 4, 1}},
                  {{"gm1", 3, 1, 1, 2}, {"o1", 2, 3, 1, 3}, {"gm2", 4, 2, 3, 4}, {"o", 1, 4, 2, 4}}, {1, 2, 3, 4});
}

TEST_F(SetupTopofun, EdgeListOrderAndPortEdgesPerFormula) {
  install_mixed_network();
  // The part common to all formulas. Passive edges have the same pair in both graphs, op-amps
  // carry dmap 1, and only the capacitor and the inductor carry dpowermap 1.
  const std::vector<listed_edge> body = {
      {"o1", 2, 3, 1, 3, 1, 0}, {"o", 1, 4, 2, 4, 1, 0},   {"r1", 1, 2, 1, 2, 0, 0},
      {"c1", 2, 3, 2, 3, 0, 1}, {"L2", 4, 1, 4, 1, 0, 1},  {"gm1", 3, 1, 1, 2, 0, 0},
      {"gm2", 4, 2, 3, 4, 0, 0},
  };
  const listed_edge anchor = {"x", 5, 1, 5, 1, 0, 0};
  // Port 1 is (1, 2), port 2 is (3, 4); f as (v-graph pair, i-graph pair).
  const std::vector<std::vector<listed_edge>> ports = {
      {},
      {{"f", 1, 2, 3, 4, 2, 0}},
      {{"f", 1, 2, 1, 2, 2, 0}},
      {{"f", 3, 4, 3, 4, 2, 0}},
      {{"f", 3, 4, 1, 2, 2, 0}},
      {{"f1", 1, 2, 1, 2, 2, 0}, {"f2", 3, 4, 3, 4, 4, 0}},
      {{"f1", 1, 2, 1, 2, 2, 0}, {"f2", 3, 4, 3, 4, 4, 0}},
      {{"f", 1, 2, 3, 4, 2, 0}},
  };
  // The index into ports is the topofun number itself, so the rows of that table must stay in
  // catalogue order. The expected length varies with it: 8 edges for V, 9 for a W formula, 10 for
  // a U formula.
  for (int topofun = 0; topofun < limits::topofun_count; ++topofun) {
    std::vector<listed_edge> expected = {anchor};
    expected.insert(expected.end(), ports[topofun].begin(), ports[topofun].end());
    expected.insert(expected.end(), body.begin(), body.end());
    setup(topofun);
    EXPECT_EQ(edge_list(static_cast<int>(expected.size())), expected) << "topofun " << topofun;
    // Port edges borrow the slots just above name_count without being counted. They follow the
    // anchor in the list, so f2 of a U formula is list row 3 and name slot 10.
    EXPECT_EQ(netlist::name_count, 8);
    for (std::size_t p = 0; p < ports[topofun].size(); ++p) {
      const int slot = 9 + static_cast<int>(p);
      EXPECT_EQ(formula::d0[2 + p], slot);
      EXPECT_EQ(netlist::branchmap[slot], slot);
      EXPECT_EQ(formula::dbranchmap[2 + p], slot);
    }
    trees::free_term_store(trees::term_stores[topofun]);
  }
}

TEST_F(SetupTopofun, PortSlotsLeftByALongerNetlistAreOverwritten) {
  // An earlier netlist had a capacitor in slot 4; this one has 3 names.
  netlist::set_name(4, "c9");
  netlist::powermap[4] = 1;
  netlist::fmap[4] = 16;
  install_network(2, {{"r1", 1, 2}, {"r2", 2, 1}}, {}, {1, 2, 2, 1});
  netlist::powermap[4] = 1;  // classify_branches leaves slots above name_count alone
  // With x, r1 and r2 in slots 1 to 3, the single port edge f of this W formula lands in slot 4,
  // on top of the stale entries.
  setup(catalogue::Wijij);
  EXPECT_STREQ(netlist::name_of(4), "f");
  EXPECT_EQ(netlist::powermap[4], 0);
  EXPECT_EQ(netlist::fmap[4], 2);
  // List row 2 is the port edge; a 1 here would mean that the capacitor's old power had reached
  // the edge list.
  EXPECT_EQ(formula::dpowermap[2], 0);
  EXPECT_EQ(netlist::name_count, 3);
}

TEST_F(SetupTopofun, TraceLineNamesEveryFormulaAndItsTreeKind) {
  install_network(2, {{"r1", 1, 2}}, {}, {1, 2, 1, 2});
  const char* expected[] = {"(V, 1-trees)", "(Wijkl, 2-trees)", "(Wijij, 2-trees)", "(Wklkl, 2-trees)",
                            "(Wklij, 2-trees)", "(Uijkl, 3-trees)", "(unconjugated Uijkl, 3-trees)",
                            "(unconjugated Wijkl, 2-trees)"};
  for (int topofun = 0; topofun < limits::topofun_count; ++topofun) {
    ground::trace_bitmap = bit::masks_alone;
    const std::string out = captured([topofun] { setup(topofun); });
    // Only the first line is compared, as the mask may let more through. Without any newline, npos
    // + 1 wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), std::string("Topological formula: ") + expected[topofun] + " \n");
    trees::free_term_store(trees::term_stores[topofun]);
  }
  EXPECT_EQ(ground::formula_tag, 8);  // one step per set-up
}

TEST_F(SetupTopofun, OpampCountLineAfterEverySuccessfulEnumeration) {
  install_network(3, {{"r1", 1, 2}, {"r2", 2, 3}}, {{"o1", 3, 1, 1, 2}}, {1, 2, 3, 1});
  ground::trace_bitmap = bit::resources;
  const std::string out = captured([] {
    setup(catalogue::V);
    setup(catalogue::Wklkl);
  });
  std::size_t lines = 0;
  for (std::size_t at = out.find("opampcnt= 1\n"); at != std::string::npos; at = out.find("opampcnt= 1\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u);
}

TEST_F(SetupTopofun, StoreThatCannotBeAllocatedSkipsTheFormula) {
  install_network(2, {{"r1", 1, 2}}, {}, {1, 2, 1, 2});
  const char* messages[] = {"can't allocate space for termlist\n", "can't allocate space for termvalue\n",
                            "can't allocate space for poly\n"};
  // The stores are requested in the order of the messages, so failing from request k must give
  // message k - 1. From the second case on, something was already allocated, yet the pointers
  // checked below must be null. The exact output also shows that no opampcnt line follows,
  // although its trace bit is on.
  for (int failing = 1; failing <= 3; ++failing) {
    memory::reset_failures();
    memory::fail_from(failing);
    ground::trace_bitmap = bit::resources;
    const std::string out = captured([] { setup(catalogue::Wijij); });
    EXPECT_EQ(out, std::string("Topological formula: (Wijij, 2-trees) \n") + messages[failing - 1]);
    EXPECT_EQ(trees::topofun_evaluated[catalogue::Wijij], 0);
    EXPECT_EQ(trees::term_stores[catalogue::Wijij].termlist, nullptr);
    EXPECT_EQ(trees::term_stores[catalogue::Wijij].poly, nullptr);
  }
}

// The arrange member is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct refusal_case {
  const char* name;
  void (*arrange)();
  int topofun;
  const char* message;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const char* too_large = "network too large for the edge list; function evaluation skipped\n";
const char* out_of_range = "network tables out of range; function evaluation skipped\n";

class SetupRefusal : public ::testing::TestWithParam<refusal_case> {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

TEST_P(SetupRefusal, PrintsItsLineAndAllocatesNothing) {
  const refusal_case& c = GetParam();
  // A valid network goes in first, so that whatever arrange() changes is the sole cause of the
  // refusal. The request counter is reset only after both, to count what setup() asks for and
  // nothing else.
  install_network(2, {{"r1", 1, 2}}, {}, {1, 2, 1, 2});
  c.arrange();
  memory::reset_failures();
  const std::string out = captured([&c] { setup(c.topofun); });
  EXPECT_EQ(out, c.message);
  EXPECT_EQ(memory::requests(), 0);
  EXPECT_EQ(trees::topofun_evaluated[c.topofun], 0);
}

// With name_count 102, f1 would take slot 103 and f2 would need 104; with 103, even a single f has
// no slot. The last two cases keep the sizes legal but put a node outside its range: the network
// has 2 nodes and extra node 3, so 4 is too high, and port node 0 is below 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupRefusal,
    ::testing::Values(
        // The U formulas need slots name_count + 1 and + 2; slot 103 is the last.
        refusal_case{"no_room_for_f2", [] { netlist::name_count = 102; }, catalogue::Uijkl, too_large},
        refusal_case{"no_room_for_f", [] { netlist::name_count = 103; }, catalogue::Wijij, too_large},
        refusal_case{"too_many_nodes", [] { netlist::actual_nodes = 44; }, catalogue::V, too_large},
        refusal_case{"too_many_edges",
                     [] {
                       // 66 passive rows besides the anchor, 35 active, two port edges: 104 edges.
                       netlist::passive_count = limits::passive_rows;
                       netlist::active_edge_count = limits::active_rows;
                     },
                     catalogue::unconjugated_Uijkl, too_large},
        refusal_case{"node_above_the_extra_node", [] { netlist::passive_edges[2].node2 = 4; }, catalogue::V,
                     out_of_range},
        refusal_case{"port_node_outside", [] { netlist::port_nodes[3] = 0; }, catalogue::Uijkl, out_of_range}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupTopofun, LargestNamesAndEdgesStillFit) {
  // Slot 103 is the last name slot: a W formula with name_count 102 fits.
  install_network(2, {{"r1", 1, 2}}, {}, {1, 2, 1, 2});
  // Only the count is raised; the network remains a single resistor. This is the accepted
  // neighbour of the no_room_for_f case, which starts from 103.
  netlist::name_count = 102;
  setup(catalogue::Wijij);
  EXPECT_EQ(trees::topofun_evaluated[catalogue::Wijij], 1);
  EXPECT_STREQ(netlist::name_of(103), "f");
  EXPECT_EQ(trees::term_stores[catalogue::Wijij].term_count, 1);
}

}  // namespace
