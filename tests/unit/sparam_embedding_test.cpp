// The denominator embedding of the scattering parameters: the generated
// circuitry around both ports, the normalizing elements or networks, the walk
// that marks the normalizing networks, its listing, the dump, and the
// refusal of an embedding that would not fit the tables. The networks are set
// up in the tables as a completed netlist leaves them; the expected tables
// and texts follow from the templates by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/console.h"
#include "netlist/circuit_tables.h"
#include "sparam/embedding.h"
#include "support/circuit_builder.h"
#include "unit/sparam_test_util.h"

namespace {

namespace bit = ground::trace_bit;

using namespace test_support;
using namespace sparam_test;

class Embedding : public captured_tables {};

// r1 1 2 v 50, r2 2 0, f 1 0 2 0: nodes 1, 2, 3 for the labels 1, 2, 0.
void two_resistors() {
  one_port("r1", 1, 2, 50.0);
  one_port("r2", 2, 0);
  ports(1, 0, 2, 0);
  end_netlist();
}

TEST_F(Embedding, WithoutNormalizingNetworksBuildsBothPortsAndDumpsThem) {
  two_resistors();
  ground::trace_bitmap = bit::input_dump;
  ASSERT_EQ(sparam::embed_denominators(), 0);

  // e1..e8 are the nodes 4..11 (the old extra node 4 is reused), the new
  // extra node is 12; P1 = 1, M1 = 3, P2 = 2, M2 = 3.
  EXPECT_EQ(out,
            "Internal representation of data including generated elements and reassigned node#s:\n"
            "this includes embedding circuitry for evaluating the denominators of the scattering parameters.\n"
            "edge,name,node#'s...\n"
            "  1 x 12 1\n"
            "  2 r1 1 2\n"
            "  3 r2 2 3\n"
            "  4 a 4 6\n"
            "  5 a 7 6\n"
            "  6 a 7 3\n"
            "  7 a 8 10\n"
            "  8 a 10 11\n"
            "  9 a 11 3\n"
            " 10 Y0 5 1\n"
            " 11 Y0 9 2\n"
            " 12 o 5 3 4 5\n"
            " 13 o 6 3 1 7\n"
            " 14 o 9 3 8 9\n"
            " 15 o 10 3 2 11\n"
            " 16 f 4 3 8 3\n"
            "internal node#  input node#:\n"
            "             1    1\n"
            "             2    2\n"
            "             3    0\n"
            "             4    1000\n"
            "             5    1001\n"
            "             6    1002\n"
            "             7    1003\n"
            "             8    1004\n"
            "             9    1005\n"
            "            10    1006\n"
            "            11    1007\n"
            "            12    0\n"
            "\n"
            "edge namelist: index, value\n"
            "  1, x\n"
            "  2, r1 50\n"
            "  3, r2\n"
            "  4, o\n"
            "  5, o\n"
            "  6, o\n"
            "  7, o\n"
            "  8, a\n"
            "  9, a\n"
            " 10, a\n"
            " 11, a\n"
            " 12, a\n"
            " 13, a\n"
            " 14, Y0\n"
            " 15, Y0\n"
            "\n");

  // 12 names, 8 nodes, 8 passive and 4 active rows added.
  EXPECT_EQ(netlist::name_count, 3 + 12);
  EXPECT_EQ(netlist::node_count, 4 + 8);
  EXPECT_EQ(netlist::passive_edge_count, 3 + 8);
  EXPECT_EQ(netlist::active_edge_count, 0 + 4);
  EXPECT_EQ(netlist::opampcnt, 4);
  EXPECT_EQ(netlist::passive_count, 11);
  EXPECT_EQ(netlist::actual_nodes, 11);
  EXPECT_EQ(netlist::port_nodes, (std::array<int, 4>{4, 3, 8, 3}));
  // The new names are classified: op-amps class 1, unit elements 16, the
  // normalizing elements ordinary non-reactive symbols sharing one index.
  EXPECT_EQ(netlist::fmap[4], 1);
  EXPECT_EQ(netlist::fmap[8], 16);
  EXPECT_EQ(netlist::fmap[14], 0);
  EXPECT_EQ(netlist::branchmap[15], 14);
  EXPECT_EQ(netlist::powermap[14], 0);
}

TEST_F(Embedding, NormalizationStatementNamesTheNormalizingElements) {
  struct named {
    int normalization;
    const char* name;
    int element_class;
  };
  for (const named c : {named{0, "Y0", 0}, named{1, "Z0", 0}, named{2, "a", 16}, named{7, "a", 16}}) {
    begin_netlist();
    two_resistors();
    netlist::normalization = c.normalization;
    ASSERT_EQ(sparam::embed_denominators(), 0);
    for (int k : {14, 15}) {
      EXPECT_STREQ(netlist::name_of(k), c.name) << "n " << c.normalization;
      EXPECT_EQ(netlist::fmap[k], c.element_class) << "n " << c.normalization;
    }
  }
  EXPECT_EQ(out, "");
}

// r1 1 0, r2 2 0, r01 7 18, f 1 0 2 0, n1 7 18: nodes 1 (1), 2 (0), 3 (2),
// 4 (7), 5 (18); extra node 6.
void floating_n1_network(const char* element = "r01") {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port(element, 7, 18);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();
}

TEST_F(Embedding, FloatingN1NetworkTakesThePlaceOfPort1sNormalizingElement) {
  floating_n1_network();
  ASSERT_EQ(sparam::embed_denominators(), 0);

  // e2 is node 4 (label 7); the seven others are generated: e1 = 6, e3 = 7,
  // e4 = 8, e5 = 9, e6 = 10, e7 = 11, e8 = 12.
  EXPECT_EQ(netlist::node_count, 13);
  for (int k = 6; k <= 12; ++k) EXPECT_EQ(netlist::node_list[k], 1000 + (k - 6));
  EXPECT_EQ(netlist::node_list[13], 0);
  EXPECT_EQ(netlist::port_nodes, (std::array<int, 4>{6, 2, 9, 2}));

  ASSERT_EQ(netlist::active_edge_count, 5);
  expect_active(1, {5, 4, 2, 6, 4});
  expect_active(2, {6, 7, 2, 1, 8});
  expect_active(3, {7, 10, 2, 9, 10});
  expect_active(4, {8, 11, 2, 3, 12});
  // The op-amp across node b (18) and P1 joins them.
  expect_active(5, {15, 5, 1, 5, 1});
  EXPECT_STREQ(netlist::name_of(15), "o");
  EXPECT_EQ(netlist::opampcnt, 5);

  ASSERT_EQ(netlist::passive_edge_count, 11);
  expect_passive(1, {1, 13, 1});
  expect_passive(4, {4, 4, 5});
  expect_passive(5, {9, 6, 7});
  expect_passive(6, {10, 8, 7});
  expect_passive(7, {11, 8, 2});
  expect_passive(8, {12, 9, 11});
  expect_passive(9, {13, 11, 12});
  expect_passive(10, {14, 12, 2});
  // Port 2 still gets its Y0.
  expect_passive(11, {16, 10, 3});
  EXPECT_STREQ(netlist::name_of(16), "Y0");
  EXPECT_EQ(netlist::name_count, 16);

  EXPECT_EQ(marks_up_to_name_count(), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Embedding, NormalizingNetworksAtBothPortsSaveTwoNodesAndTwoPassiveRows) {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port("r01", 7, 8);
  one_port("r02", 9, 10);
  ports(1, 0, 2, 0);
  n1(7, 8);
  n2(9, 10);
  end_netlist();
  ASSERT_EQ(sparam::embed_denominators(), 0);

  // Nodes 1..7 typed, extra 8 removed; e2 = 4 and e6 = 6 are the networks'
  // nodes a, e1 = 8, e3 = 9, e4 = 10, e5 = 11, e7 = 12, e8 = 13.
  EXPECT_EQ(netlist::node_count, 14);
  EXPECT_EQ(netlist::passive_edge_count, 5 + 6);
  EXPECT_EQ(netlist::active_edge_count, 6);
  EXPECT_EQ(netlist::opampcnt, 6);
  expect_active(3, {8, 6, 2, 11, 6});
  expect_active(5, {16, 5, 1, 5, 1});
  expect_active(6, {17, 7, 3, 7, 3});
  EXPECT_EQ(netlist::port_nodes, (std::array<int, 4>{8, 2, 11, 2}));
}

// The walk marks passive elements 1, active ones -1 (reached at an output
// terminal), -2 (at an input terminal), -3 (both); it follows a network into
// whatever it touches, the anchor edge included.
TEST_F(Embedding, WalkMarksWhatItReaches) {
  struct walk_case {
    const char* what;
    void (*build)();
    std::vector<int> marks;  // name indices 0..name_count
  };
  const walk_case cases[] = {
      {"floating chain",
       [] {
         one_port("r1", 1, 0);
         one_port("r2", 2, 0);
         one_port("r01", 7, 18);
         one_port("c02", 18, 19);
         ports(1, 0, 2, 0);
         n1(7, 19);
       },
       {0, 0, 0, 0, 1, 1}},
      {"controlled source reached at its input",
       [] {
         one_port("r1", 1, 0);
         one_port("r2", 2, 0);
         one_port("r01", 7, 8);
         gm("gm1", 1, 0, 7, 8);
         ports(1, 0, 2, 0);
         n1(7, 8);
       },
       {0, 0, 0, 0, 1, -2}},
      {"controlled source reached at its output",
       [] {
         one_port("r1", 1, 0);
         one_port("r2", 2, 0);
         one_port("r01", 7, 8);
         gm("gm1", 7, 8, 1, 0);
         ports(1, 0, 2, 0);
         n1(7, 8);
       },
       {0, 0, 0, 0, 1, -1}},
      // r01 leads from 7 to P1; from there the anchor edge, r1, r2 and gm1
      // (first at its output, then at its input) are all reached.
      {"network touching the main network",
       [] {
         one_port("r1", 1, 0);
         gm("gm1", 2, 0, 1, 0);
         one_port("r2", 2, 0);
         one_port("r01", 7, 1);
         ports(1, 0, 2, 0);
         n1(7, 1);
       },
       {0, 1, 1, -3, 1, 1}},
  };
  for (const walk_case& c : cases) {
    begin_netlist();
    c.build();
    end_netlist();
    ASSERT_EQ(sparam::embed_denominators(), 0) << c.what;
    std::vector<int> marks(sparam::norm_branch_list.begin(), sparam::norm_branch_list.begin() + c.marks.size());
    EXPECT_EQ(marks, c.marks) << c.what;
    // Nothing the embedding added is marked.
    for (int i = static_cast<int>(c.marks.size()); i < limits::name_slots; ++i)
      EXPECT_EQ(sparam::norm_branch_list[i], 0) << c.what << ", name " << i;
  }
  EXPECT_EQ(out, "");
}

// Each walk lists the marks of the names 0..name_count of the network as
// read; the walk from node b, after the one from node a, adds nothing.
const char* const touching_listing =
    " norm_branch_list[i],i:    0    0\n"
    " norm_branch_list[i],i:    1    1\n"
    " norm_branch_list[i],i:    1    2\n"
    " norm_branch_list[i],i:   -3    3\n"
    " norm_branch_list[i],i:    1    4\n"
    " norm_branch_list[i],i:    1    5\n";

void touching_network() {
  one_port("r1", 1, 0);
  gm("gm1", 2, 0, 1, 0);
  one_port("r2", 2, 0);
  one_port("r01", 7, 1);
  ports(1, 0, 2, 0);
  n1(7, 1);
  end_netlist();
}

TEST_F(Embedding, Bit1024ListsTheMarksAfterEachWalk) {
  touching_network();
  ground::trace_bitmap = bit::norm_walk;
  ASSERT_EQ(sparam::embed_denominators(), 0);
  EXPECT_EQ(out, std::string(touching_listing) + touching_listing);
}

TEST_F(Embedding, WithoutBit1024TheMarksAreNotListed) {
  touching_network();
  ground::trace_bitmap = ~(bit::input_dump | bit::entries | bit::norm_walk);
  ASSERT_EQ(sparam::embed_denominators(), 0);
  EXPECT_EQ(out, "");
}

TEST_F(Embedding, Bit4AnnouncesTheEmbeddingAndEachWalk) {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port("r01", 7, 8);
  one_port("r02", 9, 10);
  ports(1, 0, 2, 0);
  n1(7, 8);
  n2(9, 10);
  end_netlist();
  ground::trace_bitmap = bit::entries;
  ASSERT_EQ(sparam::embed_denominators(), 0);
  EXPECT_EQ(out,
            "entered s-param\n"
            "trace_graph entered\n"
            "trace_graph entered\n"
            "trace_graph entered\n"
            "trace_graph entered\n");
}

// The walk stack ("tilt") cannot run full: a walk pushes once per new mark,
// and every name is marked at most twice, so no test can reach it.

// Tables of a given size: typed nodes (generated ones beyond 35), passive
// rows of resistors, active rows of controlled sources, and 0, 1 or 2
// normalizing networks on the nodes 4..7.
void sized_network(int passive_rows, int active_rows, int nodes_before_extra, int networks) {
  for (int k = 0; k < nodes_before_extra; ++k) {
    if (k < limits::typed_node_limit)
      node(static_cast<unsigned>(k));
    else
      netlist::new_generated_node();
  }
  for (int k = 2; k <= passive_rows; ++k) passive_row(next_name("r"), 1 + k % 2, 2 + k % 5);
  for (int k = 1; k <= active_rows; ++k) active_row(next_name("gm"), 1, 2, 3, 4);
  netlist::port_nodes = {1, 2, 3, 2};
  if (networks >= 1) netlist::n1_network = {4, 5};
  if (networks >= 2) netlist::n2_network = {6, 7};
  end_netlist();
}

TEST_F(Embedding, RefusesAnEmbeddingThatWouldNotFitTheTables) {
  struct size_case {
    const char* what;
    int passive_rows, active_rows, nodes_before_extra, networks;
    bool fits;
  };
  const size_case cases[] = {
      // The largest netlists the statement reader accepts: 59 passive rows,
      // 29 active rows, 88 names, 33 nodes and the extra node.
      {"reader maximum, no network (67 passive rows)", 59, 29, 33, 0, true},
      {"reader maximum, two networks (35 active rows)", 59, 29, 33, 2, true},
      // Tables set up beyond what the reader accepts.
      {"passive rows 60 + 7", 60, 10, 20, 1, true},
      {"passive rows 60 + 8", 60, 10, 20, 0, false},
      {"active rows 30 + 5", 40, 30, 20, 1, true},
      {"active rows 30 + 6", 40, 30, 20, 2, false},
      {"nodes 36 + 7", 20, 5, 36, 1, true},
      {"nodes 36 + 8", 20, 5, 36, 0, false},
      {"names 89 + 12 (edge list 103)", 59, 30, 20, 0, true},
      {"names 90 + 12 (edge list 104)", 59, 31, 20, 0, false},
  };
  for (const size_case& c : cases) {
    begin_netlist();
    out.clear();
    sized_network(c.passive_rows, c.active_rows, c.nodes_before_extra, c.networks);
    ASSERT_EQ(netlist::name_count, c.passive_rows + c.active_rows) << c.what;
    const tables_snapshot before = tables_snapshot::take();
    const int result = sparam::embed_denominators();
    if (c.fits) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_EQ(out, "") << c.what;
      EXPECT_EQ(netlist::name_count, before.counts[0] + 12) << c.what;
      EXPECT_EQ(netlist::node_count, before.counts[1] + 8 - c.networks) << c.what;
    } else {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_EQ(out, "scattering parameters skipped: the embedding network exceeds the table limits\n") << c.what;
      EXPECT_TRUE(tables_snapshot::take() == before) << c.what;
    }
  }
}

}  // namespace
