// The conjugation of the normalizing networks for the scattering numerators:
// capacitors and inductors reached by the walk are put into negative
// impedance converters, mutual-inductance models get their coupling sources
// reversed, everything else stays; the anchor edge is made again and the
// dump names the numerators. A conjugation that would not fit the tables is
// refused and leaves the denominator embedding in place. Expected tables are
// derived by hand from the embedding and the converter pattern.
#include <gtest/gtest.h>

#include <string>

#include "ground/console.h"
#include "netlist/circuit_tables.h"
#include "sparam/embedding.h"
#include "support/circuit_builder.h"
#include "unit/sparam_test_util.h"

namespace {

namespace bit = ground::trace_bit;

using namespace test_support;
using namespace sparam_test;

class Conjugation : public captured_tables {};

// r1 1 0, r2 2 0, <element> 7 18, f 1 0 2 0, n1 7 18: nodes 1 (1), 2 (0),
// 3 (2), 4 (7), 5 (18). After the embedding: names 5..8 and 15 "o", 9..14
// "a", 16 "Y0"; e1 = 6, e3..e8 = 7..12, extra node 13; passive rows 1..11,
// active rows 1..5.
void embedded_n1_element(const char* element, double value = 0.0) {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port(element, 7, 18, value);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();
  ASSERT_EQ(sparam::embed_denominators(), 0);
  ASSERT_EQ(sparam::norm_branch_list[4], 1);
}

TEST_F(Conjugation, CapacitorOfANormalizingNetworkIsNegatedAndTheDumpNamesTheNumerators) {
  embedded_n1_element("c3", 1e-6);
  ground::trace_bitmap = bit::input_dump;
  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);

  // c3 now runs from 7 (node 4) to m1 = 13; the op-amp holds 13 at the
  // potential of 18 (node 5) and drives m2 = 14; the unit elements run from
  // 18 and from 13 to 14. The extra node follows as 15.
  EXPECT_EQ(out,
            "Internal representation of data including generated elements and reassigned node#s:\n"
            "this includes embedding circuitry for evaluating the numerators of the scattering parameters.\n"
            "edge,name,node#'s...\n"
            "  1 x 15 1\n"
            "  2 r1 1 2\n"
            "  3 r2 3 2\n"
            "  4 c3 4 13\n"
            "  5 a 6 7\n"
            "  6 a 8 7\n"
            "  7 a 8 2\n"
            "  8 a 9 11\n"
            "  9 a 11 12\n"
            " 10 a 12 2\n"
            " 11 Y0 10 3\n"
            " 12 a 5 14\n"
            " 13 a 13 14\n"
            " 14 o 4 2 6 4\n"
            " 15 o 7 2 1 8\n"
            " 16 o 10 2 9 10\n"
            " 17 o 11 2 3 12\n"
            " 18 o 5 1 5 1\n"
            " 19 o 4 14 13 5\n"
            " 20 f 6 2 9 2\n"
            "internal node#  input node#:\n"
            "             1    1\n"
            "             2    0\n"
            "             3    2\n"
            "             4    7\n"
            "             5    18\n"
            "             6    1000\n"
            "             7    1001\n"
            "             8    1002\n"
            "             9    1003\n"
            "            10    1004\n"
            "            11    1005\n"
            "            12    1006\n"
            "            13    1007\n"
            "            14    1008\n"
            "            15    0\n"
            "\n"
            "edge namelist: index, value\n"
            "  1, x\n"
            "  2, r1\n"
            "  3, r2\n"
            "  4, c3 1e-06\n"
            "  5, o\n"
            "  6, o\n"
            "  7, o\n"
            "  8, o\n"
            "  9, a\n"
            " 10, a\n"
            " 11, a\n"
            " 12, a\n"
            " 13, a\n"
            " 14, a\n"
            " 15, o\n"
            " 16, Y0\n"
            " 17, o\n"
            " 18, a\n"
            " 19, a\n"
            "\n");
  EXPECT_EQ(netlist::opampcnt, 6);
  EXPECT_EQ(netlist::passive_count, 13);
  EXPECT_EQ(netlist::actual_nodes, 14);
  EXPECT_EQ(netlist::fmap[17], 1);
  EXPECT_EQ(netlist::fmap[18], 16);
  EXPECT_EQ(netlist::powermap[4], 1);
}

TEST_F(Conjugation, ResistiveNormalizingNetworkIsLeftAsItIs) {
  embedded_n1_element("r01", 50.0);
  const tables_snapshot embedded = tables_snapshot::take();
  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  // The extra node and the anchor edge are made again in the same place.
  EXPECT_TRUE(tables_snapshot::take() == embedded);
  EXPECT_EQ(netlist::numeric_value[4], 50.0);
  EXPECT_EQ(out, "");
}

TEST_F(Conjugation, WithoutNormalizingNetworksOnlyTheDumpLineChanges) {
  one_port("l1", 1, 2);
  one_port("c2", 2, 0);
  ports(1, 0, 2, 0);
  end_netlist();
  ground::trace_bitmap = bit::input_dump;
  ASSERT_EQ(sparam::embed_denominators(), 0);
  std::string denominators_dump = out;
  const tables_snapshot embedded = tables_snapshot::take();
  out.clear();

  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  EXPECT_TRUE(tables_snapshot::take() == embedded);
  const std::string denominators_line = "denominators of the scattering";
  denominators_dump.replace(denominators_dump.find(denominators_line), denominators_line.size(),
                            "numerators of the scattering");
  EXPECT_EQ(out, denominators_dump);
}

TEST_F(Conjugation, TwoInductorsAreNegatedInNameOrder) {
  // r1 1 0, r2 2 0, L2 7 9, l5 9 18, f 1 0 2 0, n1 7 18: nodes 1 (1), 2 (0),
  // 3 (2), 4 (7), 5 (9), 6 (18). The embedding makes nodes 7..13, names
  // 6..17 and passive rows 6..12, active rows 1..5.
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port("L2", 7, 9);
  one_port("l5", 9, 18);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();
  ASSERT_EQ(sparam::embed_denominators(), 0);
  ASSERT_EQ(netlist::name_count, 17);
  ASSERT_EQ(netlist::node_count, 14);

  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  // L2 first: m1 = 14, m2 = 15, names 18..20; then l5: m1 = 16, m2 = 17,
  // names 21..23.
  expect_passive(4, {4, 4, 14});
  expect_passive(5, {5, 5, 16});
  ASSERT_EQ(netlist::active_edge_count, 7);
  expect_active(6, {18, 4, 15, 14, 5});
  expect_active(7, {21, 5, 17, 16, 6});
  ASSERT_EQ(netlist::passive_edge_count, 16);
  expect_passive(13, {19, 5, 15});
  expect_passive(14, {20, 14, 15});
  expect_passive(15, {22, 6, 17});
  expect_passive(16, {23, 16, 17});
  expect_passive(1, {1, 18, 1});
  EXPECT_EQ(netlist::name_count, 23);
  EXPECT_EQ(netlist::node_count, 18);
  EXPECT_EQ(netlist::node_list[17], 1010);
  EXPECT_EQ(netlist::node_list[18], 0);
  EXPECT_EQ(netlist::opampcnt, 7);
}

TEST_F(Conjugation, MutualInductanceIsNegatedByReversingItsCouplingSources) {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  mutual("m1", 7, 8, 9, 18);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();
  // Before the embedding the two coupling sources are active rows 1 and 4
  // (N1..N6 = nodes 4, 5, 7, 8, 10, 11; labels 9, 7, 18, 8 = 6, 9, 12, 13).
  ASSERT_EQ(netlist::mutual_flag[1], 1);
  ASSERT_EQ(netlist::mutual_flag[4], 1);
  ASSERT_EQ(sparam::embed_denominators(), 0);
  ASSERT_NE(sparam::norm_branch_list[active_edges[1].name], 0);
  ASSERT_NE(sparam::norm_branch_list[active_edges[4].name], 0);
  const tables_snapshot embedded = tables_snapshot::take();
  ground::trace_bitmap = bit::entries;

  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  expect_active(1, {5, 5, 8, 4, 7});
  expect_active(4, {10, 12, 11, 13, 10});
  // The op-amps of the model, the symbol edges (names beginning with m) and
  // the unit elements stay; nothing is added.
  tables_snapshot conjugated = tables_snapshot::take();
  std::swap(conjugated.active[1].plus_out, conjugated.active[1].minus_out);
  std::swap(conjugated.active[4].plus_out, conjugated.active[4].minus_out);
  EXPECT_TRUE(conjugated == embedded);
  EXPECT_EQ(out,
            "conjugate_normalizing_networks entered\n"
            "negate_active_element entered\n"
            "negate_active_element entered\n");
}

TEST_F(Conjugation, ControlledSourceOfANormalizingNetworkIsNotChanged) {
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port("r01", 7, 18);
  gm("gm1", 7, 18, 18, 7);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();
  ASSERT_EQ(sparam::embed_denominators(), 0);
  ASSERT_EQ(sparam::norm_branch_list[5], -3);
  const tables_snapshot embedded = tables_snapshot::take();
  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  EXPECT_TRUE(tables_snapshot::take() == embedded);
}

TEST_F(Conjugation, Bit4AnnouncesEachNegatedPassiveElement) {
  embedded_n1_element("C3");
  ground::trace_bitmap = bit::entries;
  ASSERT_EQ(sparam::conjugate_normalizing_networks(), 0);
  EXPECT_EQ(out, "conjugate_normalizing_networks entered\nnegate_passive_element entered\n");
}

// f 1 0 2 0, n1 3 4 (nodes 1..5, extra node 6), then `resistors` resistors
// across port 1, `capacitors` capacitors in the normalizing network between
// 3 and 4, and `sources` gm elements from port 1 to port 2. All of them pass
// the statement reader's limits. After the embedding the tables hold
// names N + 12, passive rows P + 7, active rows A + 5 and nodes 1..12;
// each capacitor then needs 3 names, 2 passive rows, 1 active row and 2
// nodes.
TEST_F(Conjugation, RefusesAConjugationThatWouldNotFitTheTables) {
  struct size_case {
    const char* what;
    int resistors, capacitors, sources;
    bool fits;
  };
  const size_case cases[] = {
      {"nodes 12 + 30 = 42", 2, 15, 0, true},
      {"nodes 12 + 32 = 44", 2, 16, 0, false},
      {"passive rows 47 + 20 = 67", 29, 10, 0, true},
      {"passive rows 48 + 20 = 68", 30, 10, 0, false},
      {"active rows 25 + 10 = 35", 2, 10, 20, true},
      {"active rows 26 + 10 = 36", 2, 10, 21, false},
      {"names 59 + 42 = 101, edge list 103", 17, 14, 15, true},
      {"names 60 + 42 = 102, edge list 104", 17, 14, 16, false},
  };
  for (const size_case& c : cases) {
    begin_netlist();
    ports(1, 0, 2, 0);
    n1(3, 4);
    for (int k = 0; k < c.resistors; ++k) one_port("r", 1, 0);
    for (int k = 0; k < c.capacitors; ++k) one_port("c", 3, 4);
    for (int k = 0; k < c.sources; ++k) gm("gm", 2, 0, 1, 0);
    end_netlist();
    ASSERT_LT(netlist::passive_edge_count, limits::passive_edge_limit) << c.what;
    ASSERT_LT(netlist::active_edge_count, limits::active_edge_limit) << c.what;
    ASSERT_LT(netlist::node_count, limits::node_limit) << c.what;
    ASSERT_EQ(sparam::embed_denominators(), 0) << c.what;
    const tables_snapshot embedded = tables_snapshot::take();
    out.clear();

    const int result = sparam::conjugate_normalizing_networks();
    if (c.fits) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_EQ(out, "") << c.what;
      EXPECT_EQ(netlist::name_count, embedded.counts[0] + 3 * c.capacitors) << c.what;
      EXPECT_EQ(netlist::node_count, embedded.counts[1] + 2 * c.capacitors) << c.what;
      EXPECT_EQ(netlist::passive_edge_count, embedded.counts[2] + 2 * c.capacitors) << c.what;
      EXPECT_EQ(netlist::active_edge_count, embedded.counts[4] + c.capacitors) << c.what;
    } else {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_EQ(out, "scattering parameters skipped: the conjugated normalizing networks exceed the table limits\n")
          << c.what;
      EXPECT_TRUE(tables_snapshot::take() == embedded) << c.what;
    }
  }
}

}  // namespace
