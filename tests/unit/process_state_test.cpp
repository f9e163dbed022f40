// reset_process_state between two runs in one process (the tests and the
// fuzz target rely on it): after a run that leaves as much behind as a run
// can, every process-wide table is back to its program-start value, and the
// next run prints what a fresh process prints.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/driver.h"
#include "ground/trace.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "netlist/lexer.h"
#include "output/results.h"
#include "sparam/embedding.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"
#include "trees/enumeration.h"
#include "trees/term_store.h"

namespace {

namespace bit = ground::trace_bit;

template <class Table>
bool all_zero(const Table& table) {
  return table == Table{};
}

// Names, values, a mutual inductance, a negated op-amp, both normalizing
// networks, every diagnostic; then a netlist stopped by an unknown word with
// a separator still held by the lexer.
const std::string state_heavy_input =
    test_support::trace_statement(bit::input_dump | bit::raw_trees | bit::entries | bit::permutations |
                                  bit::ohm_units | bit::common_factors | bit::resources | bit::term_lines |
                                  bit::norm_walk | bit::rational) +
    "r1 1 2 v 10 c1 2 0 l1 2 3 m1 3 0 4 0 gm1 4 0 1 0 x o1 5 0 4 3\n"
    "y1 5 0 z1 4 5 v 2.5 f 1 0 5 0 n1 1 0 n2 5 0 n 1 p g21 p s21 p F12 e\n"
    "qq 1 2\n";

TEST(ProcessState, ResetLeavesEveryTableAsTheProgramStarts) {
  const std::string heavy = test_support::run(state_heavy_input);
  ASSERT_NE(heavy.find("unrecognized element prefix-- 'qq'"), std::string::npos);
  ASSERT_NE(heavy.find(" s( 5, 0; 1, 0) for Z0 normalization"), std::string::npos);
  app::reset_process_state();

  EXPECT_EQ(ground::trace_bitmap, 0u);
  EXPECT_EQ(ground::netlist_number, 0);
  EXPECT_EQ(netlist::lookahead, 0);
  using namespace netlist;
  EXPECT_TRUE(all_zero(branch_name_list));
  EXPECT_TRUE(all_zero(numeric_value));
  EXPECT_TRUE(all_zero(node_list));
  EXPECT_TRUE(all_zero(mutual_flag));
  EXPECT_TRUE(all_zero(port_labels));
  EXPECT_TRUE(all_zero(port_nodes));
  EXPECT_TRUE(all_zero(n1_network));
  EXPECT_TRUE(all_zero(n2_network));
  EXPECT_TRUE(all_zero(branchmap));
  EXPECT_TRUE(all_zero(fmap));
  EXPECT_TRUE(all_zero(powermap));
  EXPECT_TRUE(all_zero(ohm_unit_factors));
  EXPECT_TRUE(all_zero(ohm_unit_list));
  for (const passive_edge& e : passive_edges) EXPECT_EQ(e.name + e.node1 + e.node2, 0);
  for (const active_edge& e : active_edges) EXPECT_EQ(e.name + e.plus_out + e.minus_out + e.plus_in + e.minus_in, 0);
  EXPECT_EQ(name_count, 1);
  EXPECT_EQ(passive_edge_count, 1);
  EXPECT_EQ(passive_count, 1);
  EXPECT_EQ(active_edge_count + node_count + opampcnt + actual_nodes + normalization + negate_next + ohm_unit_count, 0);
  EXPECT_EQ(last_generated_label, 999);

  for (const auto* column : {&formula::d0, &formula::i_node1, &formula::i_node2, &formula::v_node1,
                             &formula::v_node2, &formula::dmap, &formula::dpowermap, &formula::dbranchmap})
    EXPECT_TRUE(all_zero(*column));

  const trees::search_state& search = trees::main_search;
  EXPECT_EQ(search.enum_state, trees::search_phase::not_started);
  EXPECT_TRUE(all_zero(search.edge_status));
  EXPECT_TRUE(all_zero(search.node_label));
  EXPECT_TRUE(all_zero(search.tree_edges));
  EXPECT_EQ(search.stack_depth + search.tree_edge_count + trees::setup.edges + trees::setup.minty_nodes, 0);
  EXPECT_EQ(search.raw_tree_count + search.common_tree_count, 0);
  EXPECT_EQ(search.states_searched + search.witness_decisions + search.worker_subproblems, 0);
  for (const trees::saved_state& s : search.saved_states) {
    EXPECT_TRUE(all_zero(s.edge_status));
    EXPECT_TRUE(all_zero(s.node_label));
  }
  for (const trees::term_store& store : trees::term_stores) {
    EXPECT_EQ(store.termlist, nullptr);
    EXPECT_EQ(store.term_count, 0);
    EXPECT_TRUE(all_zero(store.power_count));
  }
  EXPECT_TRUE(all_zero(trees::topofun_evaluated));

  EXPECT_TRUE(all_zero(output::cancel_exponents));
  EXPECT_EQ(output::cancel_sign, -1);
  EXPECT_EQ(output::cancel_gcd, 0);
  EXPECT_EQ(output::lowest_power, INT32_MAX);
  EXPECT_TRUE(all_zero(sparam::norm_branch_list));
}

// The RC low-pass of the golden case results/rc_lowpass_g21, whose output
// was worked out by hand, run right after the heavy input.
TEST(ProcessState, NextRunPrintsWhatAFreshProcessPrints) {
  test_support::run(state_heavy_input);
  EXPECT_EQ(test_support::run("r1 1 2\nc1 2 0\nf 1 0 2 0\np g21\nend\n"),
            "{program file name brantel47b}\n\ninput data:\nr1 1 2\nc1 2 0\nf 1 0 2 0\np g21\nend\n\n"
            " Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n"
            "\n Numerator:\n\n + s^0  (\n         1\n        )\n"
            "\n Denominator:\n\n + s^0  (\n         1\n        )\n + s^1  (\n         1 r1    c1   \n        )\n"
            "\n End:\n\n\ninput data:\n\n{elapsed time: #/1000 sec.}\n");
}

}  // namespace
