// The diagnostic lines of a formula set-up and its tree search, for networks
// small enough to follow the search by hand: every expected line below was
// worked out step by step from the search (select, contract, backtrack), the
// qualification and the sign rule, not taken from a run.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "unit/tree_test_support.h"

namespace {

namespace bit = ground::trace_bit;

using namespace tree_test;

const std::string blanks_line = "\n" + std::string(1024, ' ') + "\n";
const std::string table_head =
    "i d0[i] dmap[i] fmap[d0[i]] dpowermap[i] powermap[d0[i]] dbranchmap[i] branchmap[d0[i]]\n";
const std::string graph_head = "name:edge#,nameindex,node1,#node2#\n";

class TreeTrace : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }
};

// r1 and r2 both between nodes 1 and 2; the extra node is 3.
void install_parallel_pair() {
  install_network(2, {{"r1", 1, 2}, {"r2", 1, 2}}, {}, {1, 2, 1, 2});
}

// r1 from 1 to 3, r2 from 2 to 3, gm1 with output 2 -> 3 controlled by 1 -> 3;
// ports 1-3 and 2-3; the extra node is 4.
void install_gm_stage() {
  install_network(3, {{"r1", 1, 3}, {"r2", 2, 3}}, {{"gm1", 2, 3, 1, 3}}, {1, 3, 2, 3});
}

TEST_F(TreeTrace, ParallelPairUnderBits2And8And256) {
  install_parallel_pair();
  ground::trace_bitmap = bit::raw_trees | bit::permutations | bit::term_lines;
  const std::string out = captured([] { setup(catalogue::V); });
  // Anchor first (both ends unlabelled: group 1), then r1 joins node 2 and
  // completes the tree; backtracking restores "r1 deleted" and r2 completes
  // the second. The bottom entry (anchor deleted) is never resumed.
  const std::string expected =
      "Topological formula: (V, 1-trees) \n"
      "product:: minty_nodes:3, edges:3, actual_nodes:2, form:0, topofun:0\n" +
      table_head +
      " 1  1  0  0  0  0  1  1\n"
      " 2  2  0  0  0  0  2  2\n"
      " 3  3  0  0  0  0  3  3\n"
      "only 1-trees are accepted\n"
      "i-graph to generate i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  3, d2=  1\n"
      "   r1: d0[  2]=  2, d1=  1, d2=  2\n"
      "   r2: d0[  3]=  3, d1=  1, d2=  2\n"
      "\n\n"
      "v-graph to check i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  3, d2=  1\n"
      "   r1: d0[  2]=  2, d1=  1, d2=  2\n"
      "   r2: d0[  3]=  3, d1=  1, d2=  2\n" +
      blanks_line +
      " raw i-tree no.     1 edges:  2(r1)  accepted\n"
      " common tree edges:  2(r1) \n"
      "v-tree permutation:   2(r1) \n"
      "i-tree permutation:   2(r1) \n"
      "resulting sign=  1\n"
      " accepted tree edges:  2,  2(r1) \n"
      " 1, 1, 0, 0, 0, 1:,  2\n"
      " raw i-tree no.     2 edges:  3(r2)  accepted\n"
      " common tree edges:  3(r2) \n"
      "v-tree permutation:   3(r2) \n"
      "i-tree permutation:   3(r2) \n"
      "resulting sign=  1\n"
      " accepted tree edges:  3,  3(r2) \n"
      " 1, 1, 0, 0, 0, 1:,  3\n";
  EXPECT_EQ(out, expected);

  // r1's vector (counter 2 set) sorts before r2's (counter 3 set).
  const trees::term_store& store = trees::term_stores[0];
  ASSERT_EQ(store.power_count[0], 2);
  EXPECT_EQ(trees::row_of(store, store.poly[0][0]).exponents[2], 1);
  EXPECT_EQ(trees::row_of(store, store.poly[1][0]).exponents[3], 1);
}

TEST_F(TreeTrace, GmStageVAndWijklUnderBits2And8And64And256) {
  install_gm_stage();
  ground::trace_bitmap = bit::raw_trees | bit::permutations | bit::resources | bit::term_lines;
  const std::string out = captured([] {
    setup(catalogue::V);
    setup(catalogue::Wijkl);
  });
  const std::string v_part =
      "Topological formula: (V, 1-trees) \n"
      "product:: minty_nodes:4, edges:4, actual_nodes:3, form:0, topofun:0\n" +
      table_head +
      " 1  1  0  0  0  0  1  1\n"
      " 2  2  0  0  0  0  2  2\n"
      " 3  3  0  0  0  0  3  3\n"
      " 4  4  0  0  0  0  4  4\n"
      "only 1-trees are accepted\n"
      "i-graph to generate i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  4, d2=  1\n"
      "   r1: d0[  2]=  2, d1=  1, d2=  3\n"
      "   r2: d0[  3]=  3, d1=  2, d2=  3\n"
      "  gm1: d0[  4]=  4, d1=  1, d2=  3\n"
      "\n\n"
      "v-graph to check i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  4, d2=  1\n"
      "   r1: d0[  2]=  2, d1=  1, d2=  3\n"
      "   r2: d0[  3]=  3, d1=  2, d2=  3\n"
      "  gm1: d0[  4]=  4, d1=  2, d2=  3\n" +
      blanks_line +
      // r1 then r2: node 1 reaches 3 by +2 (r1 runs 1 -> 3), 3 reaches 2 by
      // -3 (r2 runs 2 -> 3); two negative entries in each graph, equal
      // assignments: sign +1.
      " raw i-tree no.     1 edges:  2(r1)   3(r2)  accepted\n"
      " common tree edges:  2(r1)   3(r2) \n"
      "v-tree permutation:  -3(r2)   2(r1) \n"
      "i-tree permutation:  -3(r2)   2(r1) \n"
      "resulting sign=  1\n"
      " accepted tree edges:  2,  2(r1)   3,  3(r2) \n"
      " 1, 1, 0, 0, 0, 1:,  2,  3\n"
      // gm1 after r1 closes the 1-3 cycle; with r1 deleted, r2 and gm1 form
      // the second i-tree, whose v-graph edges both join 2 and 3.
      " raw i-tree no.     2 edges:  3(r2)   4(gm1)  rejected: no corresponding v-tree\n"
      "raw i-trees  evaluated:        2\n"
      "qualified common trees:        1\n"
      "opampcnt= 0\n";
  const std::string w_part =
      "Topological formula: (Wijkl, 2-trees) \n"
      "product:: minty_nodes:4, edges:5, actual_nodes:3, form:2, topofun:1\n" +
      table_head +
      " 1  1  0  0  0  0  1  1\n"
      " 2  5  2  2  0  0  5  5\n"
      " 3  2  0  0  0  0  2  2\n"
      " 4  3  0  0  0  0  3  3\n"
      " 5  4  0  0  0  0  4  4\n"
      "only 2-trees are accepted\n"
      "i-graph to generate i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  4, d2=  1\n"
      "    f: d0[  2]=  5, d1=  2, d2=  3\n"
      "   r1: d0[  3]=  2, d1=  1, d2=  3\n"
      "   r2: d0[  4]=  3, d1=  2, d2=  3\n"
      "  gm1: d0[  5]=  4, d1=  1, d2=  3\n"
      "\n\n"
      "v-graph to check i-trees:\n" +
      graph_head +
      "    x: d0[  1]=  1, d1=  4, d2=  1\n"
      "    f: d0[  2]=  5, d1=  1, d2=  3\n"
      "   r1: d0[  3]=  2, d1=  1, d2=  3\n"
      "   r2: d0[  4]=  3, d1=  2, d2=  3\n"
      "  gm1: d0[  5]=  4, d1=  2, d2=  3\n" +
      blanks_line +
      // The port edge is forced: contracted with no alternative saved.
      // f with r1: both v-graph edges join 1 and 3, node 2 is not reached.
      " raw i-tree no.     1 edges:  2(f)   3(r1)  rejected: no corresponding v-tree\n"
      // r2 closes the 2-3 cycle of f; then gm1. i-walk: 1 -> 3 by +5,
      // 3 -> 2 by -2; v-walk: 1 -> 3 by +2, 3 -> 2 by -5. One negative entry
      // in each graph, and the assignments differ by one exchange: sign -1.
      " raw i-tree no.     2 edges:  2(f)   5(gm1)  accepted\n"
      " common tree edges:  2(f)   5(gm1) \n"
      "v-tree permutation:  -5(gm1)   2(f) \n"
      "i-tree permutation:  -2(f)   5(gm1) \n"
      "resulting sign= -1\n"
      " accepted tree edges:  5,  4(gm1) \n"
      " 1, 2, 0, 0, 0,-1:,  5\n"
      "raw i-trees  evaluated:        2\n"
      "qualified common trees:        1\n"
      "opampcnt= 0\n";
  EXPECT_EQ(out, v_part + w_part);
  EXPECT_EQ(netlist::name_count, 4);  // the port-edge name took slot 5 without raising it
}

TEST_F(TreeTrace, VerdictsOfTheOpampAndFormTests) {
  // Forced edges placed after an ordinary one (the formula set-up never does
  // this) let the generator deliver trees that lack them.
  netlist::opampcnt = 1;
  const int edges = load(2, {passive(1, 2), passive(1, 2, formula::edge_class::opamp),
                             passive(1, 2, formula::edge_class::port1)},
                         {"r", "o", "f"});
  ground::trace_bitmap = bit::raw_trees | bit::resources;
  std::string out = captured([edges] { EXPECT_EQ(run_product(2, edges, 2), 0); });
  const std::size_t cut = out.find(blanks_line);
  ASSERT_NE(cut, std::string::npos);
  out = out.substr(cut + blanks_line.size());
  // r completes the tree and lacks the op-amp; with r deleted the op-amp
  // (forced, so no alternative is saved) completes it and lacks the port
  // edge; nothing is left to resume.
  EXPECT_EQ(out,
            " raw i-tree no.     1 edges:  2(r)  rejected: opamp sorting\n"
            " raw i-tree no.     2 edges:  3(o) rejected: not a  2-tree\n"
            "raw i-trees  evaluated:        2\n"
            "qualified common trees:        0\n");
}

TEST_F(TreeTrace, Bit64AloneGivesHeaderAndCountsOnly) {
  install_parallel_pair();
  ground::trace_bitmap = bit::resources;
  EXPECT_EQ(captured([] { setup(catalogue::V); }),
            "Topological formula: (V, 1-trees) \n"
            "product:: minty_nodes:3, edges:3, actual_nodes:2, form:0, topofun:0\n"
            "raw i-trees  evaluated:        2\n"
            "qualified common trees:        2\n"
            "opampcnt= 0\n");
}

TEST_F(TreeTrace, DisconnectedNetworkCountsNothing) {
  install_network(3, {{"r1", 1, 2}}, {}, {1, 2, 3, 2});
  ground::trace_bitmap = bit::resources;
  EXPECT_EQ(captured([] { setup(catalogue::V); }),
            "Topological formula: (V, 1-trees) \n"
            "product:: minty_nodes:4, edges:2, actual_nodes:3, form:0, topofun:0\n"
            "raw i-trees  evaluated:        0\n"
            "qualified common trees:        0\n"
            "opampcnt= 0\n");
  EXPECT_EQ(trees::term_stores[0].term_count, 0);
  EXPECT_EQ(trees::topofun_evaluated[0], 1);
}

// A count past 2^32 without a long run: the two op-amps' output pairs are
// the same two nodes, so their forced edges close a cycle in the v-graph
// and the search leaves the whole formula out at its first pruned edge,
// counting the raw trees there. The i-graph is a ring of 19 nodes whose
// links are three parallel resistors each, with the op-amps' input pairs as
// pendant edges (to nodes 20 and 21) that every tree holds. A spanning tree
// of the ring leaves out one of the 19 links and takes one of the three
// resistors of each other link: 19 * 3^18 = 7360989291 raw trees (32 bits
// would print -1228945301), and no common tree.
TEST_F(TreeTrace, Bit64PrintsRawTreeCountsPast32Bits) {
  std::vector<named_passive> ring;
  for (int k = 1; k <= 19; ++k)
    for (int parallel = 0; parallel < 3; ++parallel)
      ring.push_back({"r" + std::to_string(ring.size() + 1), k, k % 19 + 1});
  install_network(21, ring, {{"o1", 1, 2, 20, 1}, {"o2", 1, 2, 21, 1}}, {1, 2, 3, 4});
  ground::trace_bitmap = ground::trace_bit::resources;
  EXPECT_EQ(captured([] { setup(catalogue::V); }),
            "Topological formula: (V, 1-trees) \n"
            "product:: minty_nodes:22, edges:60, actual_nodes:21, form:0, topofun:0\n"
            "raw i-trees  evaluated:7360989291\n"
            "qualified common trees:        0\n"
            "opampcnt= 2\n");
  EXPECT_EQ(trees::main_search.raw_tree_count, 19L * 387420489L);  // 3^18 = 387420489
  EXPECT_EQ(trees::term_stores[0].term_count, 0);
}

TEST_F(TreeTrace, Bit512StoresNothingButStillPrintsTermLines) {
  install_parallel_pair();
  ground::trace_bitmap = bit::term_lines | bit::no_terms;
  EXPECT_EQ(captured([] { setup(catalogue::V); }), " 1, 1, 0, 0, 0, 1:,  2\n 1, 1, 0, 0, 0, 1:,  3\n");
  const trees::term_store& store = trees::term_stores[0];
  EXPECT_EQ(store.term_count, 0);
  for (int p = 0; p < limits::powers; ++p) EXPECT_EQ(store.power_count[p], 0);
}

}  // namespace
