// The pruned search on worker threads must leave everything as the search on
// the main thread alone leaves it: the printed results, the count of search
// states, and the failure path when a term cannot be stored. The networks
// are of the benchmark's families; most runs split every search at once
// (a split after one state) so that small networks exercise the workers too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ground/limits.h"
#include "ground/memory.h"
#include "ground/workers.h"
#include "support/networks.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"
#include "trees/enumeration.h"
#include "trees/parallel_search.h"
#include "trees/parallel_collection.h"
#include "trees/pruned_search.h"
#include "trees/sort_keys.h"
#include "trees/term_collection.h"
#include "trees/term_store.h"

namespace {

namespace bit = ground::trace_bit;

// The bench's networks with the selection of each test.
std::string rc_ladder(int n, const std::string& selection) { return test_networks::netlist("rc_ladder", n, selection); }
std::string hybrid_pi(int n, const std::string& selection) { return test_networks::netlist("hybrid_pi", n, selection); }
std::string gmc_ladder(int n, const std::string& selection) {
  return test_networks::netlist("gmc_ladder", n, selection);
}
// Op-amps give forced edges ahead of the others in every edge list.
std::string sallen_key_opamp(int n, const std::string& selection) {
  return test_networks::netlist("sallen_key_opamp", n, selection);
}
// Many trees give the same term, and most of the numerator's terms cancel.
std::string lattice(int n, const std::string& selection) { return test_networks::netlist("lattice", n, selection); }

struct outcome {
  std::string output;
  long states;       // trees::main_search.states_searched after the run
  long subproblems;  // trees::main_search.worker_subproblems after the run
  long checks;       // trees::main_search.witness_decisions after the run
};

// One in-process run with the search on `threads` threads, split after
// `split_after` states (0: the program's own threshold), the memory
// request `failing` and every later one refused (0: none), and the given
// use of the witness common tree.
// The test controls every run_on takes besides its own split and witness
// policy; a test that changes them puts them back to the defaults.
trees::test_controls wanted;

outcome run_on(const std::string& input, int threads, long split_after, long failing = 0,
               trees::witness_policy policy = trees::witness_policy::adaptive) {
  workers::set_limit(threads);
  trees::test_controls controls = wanted;
  if (split_after > 0) controls.split_after = split_after;
  controls.witness = policy;
  if (failing > 0) memory::fail_from(failing);
  outcome result;
  result.output = test_support::run(input, controls);
  result.states = trees::main_search.states_searched;
  result.subproblems = trees::main_search.worker_subproblems;
  result.checks = trees::main_search.witness_decisions;
  memory::reset_failures();
  workers::set_limit(0);
  return result;
}

struct network_case {
  const char* name;
  std::string input;
};

void PrintTo(const network_case& c, std::ostream* out) { *out << c.name; }

class EveryThreadCount : public ::testing::TestWithParam<network_case> {};

// With the witness common tree left out, kept from the first state, and as
// the search chooses it. With a fixed choice the workers search the states
// one thread searches; as the search chooses, the choice is made before the
// split (on the main thread alone), so a search split at once keeps its
// spanning checks where one thread would have switched to the witness, and
// only the output is the same.
TEST_P(EveryThreadCount, SameOutputAndSearchStatesAsOneThread) {
  const outcome reference = run_on(GetParam().input, 1, 1);
  for (const auto policy : {trees::witness_policy::never, trees::witness_policy::always, trees::witness_policy::adaptive}) {
    SCOPED_TRACE(policy == trees::witness_policy::always  ? "witness always"
                 : policy == trees::witness_policy::never ? "witness never"
                                                          : "witness as chosen");
    const outcome alone = run_on(GetParam().input, 1, 1, 0, policy);
    ASSERT_EQ(alone.subproblems, 0);
    ASSERT_GT(alone.states, 0);
    EXPECT_EQ(alone.output, reference.output);
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const outcome split = run_on(GetParam().input, threads, 1, 0, policy);
      EXPECT_GT(split.subproblems, 0) << "the search was not split";
      EXPECT_EQ(split.output, alone.output);
      if (policy != trees::witness_policy::adaptive) {
        EXPECT_EQ(split.states, alone.states);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, EveryThreadCount,
    ::testing::Values(network_case{"rc_ladder_6_all", rc_ladder(6, "")},
                      network_case{"hybrid_pi_3", hybrid_pi(3, "p g21\np s21\np z11\n")},
                      network_case{"gmc_ladder_6", gmc_ladder(6, "p g21\np y12\n")},
                      network_case{"sallen_key_opamp_2_all", sallen_key_opamp(2, "")},
                      network_case{"lattice_2", lattice(2, "p g21\np z11\n")},
                      // Two netlists in one run: the second starts from clean tables.
                      network_case{"two_netlists", hybrid_pi(2, "p g21\n") + rc_ladder(5, "p h21\np s11\n")}),
    [](const ::testing::TestParamInfo<network_case>& info) { return std::string(info.param.name); });

TEST(ParallelSearch, SplitsAtTheProgramsOwnThresholdOnlyWhenTheSearchIsLarge) {
  // Hybrid-pi amplifier of 6 stages: its search runs past the threshold
  // even with every dead branch left out; the gm-C ladder of order 3 is
  // over long before.
  const std::string large = hybrid_pi(6, "p g21\n");
  const outcome alone = run_on(large, 1, 0);
  const outcome split = run_on(large, 8, 0);
  EXPECT_GT(split.subproblems, 0) << alone.states;
  EXPECT_EQ(split.output, alone.output);
  EXPECT_EQ(split.states, alone.states);
  EXPECT_EQ(run_on(gmc_ladder(3, "p g21\n"), 8, 0).subproblems, 0);
}

TEST(ParallelSearch, TraceBit64AndTheTreeTracesKeepTheSearchOnOneThread) {
  // Bit 64 prints the raw-tree counts and the store's growth in the order of
  // one search; bit 2 prints every raw tree from the full search.
  for (const std::uint32_t bits : {bit::resources, bit::raw_trees}) {
    const std::string trace = test_support::trace_statement(bits);
    SCOPED_TRACE(trace);
    const std::string input = rc_ladder(4, std::string("p g21\n") + trace);
    const outcome alone = run_on(input, 1, 1);
    const outcome threaded = run_on(input, 8, 1);
    EXPECT_EQ(threaded.subproblems, 0);
    EXPECT_EQ(threaded.output, alone.output);
  }
}

void refused_growth_while_workers_run_fails_as_on_one_thread();

// A ladder whose g21 stores more terms than a fresh store holds, so that a
// growth of the term rows or the index comes while the workers deliver
// trees: with the search split after one state, every tree of a split
// search is stored from a worker's buffer.
// Both ways of collecting: where every tree is known to be a term of its
// own, and looking every term up.
TEST(ParallelSearch, RefusedGrowthWhileWorkersRunFailsAsOnOneThread) {
  for (const bool look_up : {false, true}) {
    SCOPED_TRACE(look_up ? "every term looked up" : "every term new");
    wanted.lookups_forced = look_up;
    refused_growth_while_workers_run_fails_as_on_one_thread();
    wanted = {};
  }
}

void refused_growth_while_workers_run_fails_as_on_one_thread() {
  const std::string input = rc_ladder(10, "p g21\n");
  const std::string clean = run_on(input, 1, 1).output;
  int failures_seen = 0;
  for (long failing = 1; failing <= 40; ++failing) {
    SCOPED_TRACE(failing);
    const outcome alone = run_on(input, 1, 1, failing);
    if (alone.output == clean) break;  // the run makes fewer requests
    for (const int threads : {3, 8}) {
      const outcome split = run_on(input, threads, 1, failing);
      EXPECT_EQ(split.output, alone.output);
      if (split.output.find("insufficient memory for combining admittance terms") != std::string::npos) {
        EXPECT_GT(split.subproblems, 0);
        ++failures_seen;
      }
    }
  }
  EXPECT_GT(failures_seen, 0) << "no term was refused during a split search";
  // Nothing of the stopped workers is left behind for the next run.
  EXPECT_EQ(run_on(input, 8, 1).output, clean);
}

// The terms of a split search are collected on several threads a batch at
// a time, and the collection falls back to storing them one by one when
// its own memory runs out: at its start, after some batches, or within
// one. None of it may show, nor may it move a refused growth of the store.
// The terms are looked up (only then does the collection need memory of
// its own), in networks where they merge and where they do not.
TEST(ParallelSearch, CollectionThatRunsOutOfItsOwnMemoryStoresAsOnOneThread) {
  const std::string input = rc_ladder(10, "p g21\np y11\n") + hybrid_pi(3, "p g21\n") + lattice(1, "p g21\n");
  wanted.lookups_forced = true;
  const std::string clean = run_on(input, 1, 1).output;
  wanted.collection_batch = 700;
  for (const long refused_after : {-1L, 0L, 1L, 7L, 20L, 40L, 80L, 200L}) {
    SCOPED_TRACE(refused_after);
    wanted.collection_memory_grants = refused_after;
    EXPECT_EQ(run_on(input, 8, 1).output, clean);
    const outcome growth_refused = run_on(input, 8, 1, 12);
    wanted.collection_memory_grants = -1;
    EXPECT_EQ(growth_refused.output, run_on(input, 1, 1, 12).output);
    EXPECT_NE(growth_refused.output.find("insufficient memory for combining admittance terms"), std::string::npos);
  }
  wanted = {};
}

}  // namespace

// Sum of the "qualified common trees:" counts that trace bit 64 prints,
// one per search.
long printed_common_trees(const std::string& output) {
  long total = 0;
  const std::string label = "qualified common trees:";
  for (std::size_t at = output.find(label); at != std::string::npos; at = output.find(label, at + 1))
    total += std::stol(output.substr(at + label.size()));
  return total;
}

// Networks with controlled sources, whose two graphs differ: with a
// common tree kept for every state, the search enters no branch without
// one, and since an edge with only one choice is decided within its state,
// every state past the anchor and forced edges is the root or a side of a
// branching. That gives at most two states per accepted tree, plus the
// anchor and forced edges of each search. The search that only pruned
// v-graph cycles and lost spanning needed 90 states per tree on the gm-C
// ladder of order 9 and 8 on the Sallen-Key VCVS cascade of 4.
TEST(PrunedSearch, EntersNoBranchWithoutACommonTree) {
  struct active_case {
    const char* name;
    std::string input;
  };
  const active_case cases[] = {
      {"gmc_ladder_9", gmc_ladder(9, "p g21\np y12\n" + test_support::trace_statement(bit::resources))},
      {"hybrid_pi_4", hybrid_pi(4, "p g21\np z11\n" + test_support::trace_statement(bit::resources))},
      {"sallen_key_opamp_3", sallen_key_opamp(3, "p g21\n" + test_support::trace_statement(bit::resources))},
  };
  for (const active_case& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome run = run_on(c.input, 1, 0, 0, trees::witness_policy::always);
    const long trees = printed_common_trees(run.output);
    ASSERT_GT(trees, 10);
    // Four formulas at most, each with its anchor and at most 3 op-amp edges.
    EXPECT_LE(run.states, 2 * trees + 4 * 4);
    EXPECT_EQ(run.output, run_on(c.input, 1, 0, 0, trees::witness_policy::never).output);
  }
}

// As the search chooses, the witness is kept where the spanning checks
// alone need many states per tree (the gm-C ladder: 90 per tree without
// it), from the first look at witness_after states on; it is left out
// where they need few (the Sallen-Key op-amp cascade: under 4 per tree),
// where a check would cost more than the states it saves.
TEST(PrunedSearch, KeepsTheWitnessWhereItPays) {
  const outcome ladder = run_on(gmc_ladder(9, "p g21\np y12\n" + test_support::trace_statement(bit::resources)), 1, 0);
  const long ladder_trees = printed_common_trees(ladder.output);
  EXPECT_GT(ladder.checks, 0);
  EXPECT_LE(ladder.states, 2 * ladder_trees + 4 * (4 + limits::witness_after));

  const outcome cascade = run_on(sallen_key_opamp(3, "p g21\n" + test_support::trace_statement(bit::resources)), 1, 0);
  EXPECT_EQ(cascade.checks, 0);
  EXPECT_LE(cascade.states, limits::witness_states_per_tree * printed_common_trees(cascade.output));
}
