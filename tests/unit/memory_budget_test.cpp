// The one allocator of the term stores: the budget's byte counts, the
// bytes held (which must come back to zero when every store is released,
// and never pass the budget), and scratch blocks whose refusal takes the
// slower path with the same output.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app/driver.h"
#include "ground/memory.h"
#include "ground/workers.h"
#include "support/networks.h"
#include "support/run_capture.h"
#include "trees/term_collection.h"

namespace {

TEST(MemoryBudget, ByteCounts) {
  struct valid_case {
    const char* text;
    std::size_t bytes;
  };
  const valid_case valid[] = {
      {"1", 1},
      {"4096", 4096},
      {"64k", 64 * 1024},
      {"64K", 64 * 1024},
      {"200M", std::size_t{200} << 20},
      {"200m", std::size_t{200} << 20},
      {"3G", std::size_t{3} << 30},
      {"0012K", 12 * 1024},
  };
  for (const valid_case& c : valid) {
    std::size_t bytes = 0;
    EXPECT_TRUE(memory::parse_byte_count(c.text, bytes)) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  for (const char* text : {"", "0", "0M", "M", "-1", "+1", " 1", "1 ", "1.5G", "200MB", "1KB", "12X", "1T", "0x10",
                           "18446744073709551616", "17179869184G"}) {
    std::size_t bytes = 77;
    EXPECT_FALSE(memory::parse_byte_count(text, bytes)) << text;
    EXPECT_EQ(bytes, 77u) << text << ": changed on failure";
  }
}

// An RC ladder of n sections, g21; every spanning tree is a term of its own.
std::string ladder(int n) { return test_networks::netlist("rc_ladder", n); }

class AllocatorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    memory::set_budget(0);
    memory::reset_failures();
    workers::set_limit(0);
    app::reset_process_state();
  }
};

// Every block obtained, resized and released is counted at its size: once
// every store is released nothing is held, with or without a refusal on
// the way, and under a budget the most held stays within it.
TEST_F(AllocatorTest, BytesHeldFollowEveryBlockAndStayWithinTheBudget) {
  const std::string input = ladder(10) + "r1 1 2\nc1 2 0\nf 1 0 2 0\np g21\nend\n";
  app::reset_process_state();
  ASSERT_EQ(memory::held(), 0u);
  memory::reset_failures();
  const std::string free_run = test_support::run(input);
  EXPECT_GT(memory::most_held(), std::size_t{1} << 20) << "the ladder should need more than the budget below";
  app::reset_process_state();
  EXPECT_EQ(memory::held(), 0u);

  memory::set_budget(std::size_t{1} << 20);
  memory::reset_failures();
  const std::string budget_run = test_support::run(input);
  EXPECT_NE(budget_run.find("resize failed for insufficient memory\n"), std::string::npos);
  EXPECT_LE(memory::most_held(), std::size_t{1} << 20);
  // The low-pass after the ladder prints what it prints without a budget.
  const std::string low_pass = "p g21\nend\n\n Function:\n g( 2, 0; 1, 0)";
  ASSERT_NE(free_run.find(low_pass), std::string::npos);
  EXPECT_EQ(test_support::mask_timing(budget_run.substr(budget_run.find(low_pass))),
            test_support::mask_timing(free_run.substr(free_run.find(low_pass))));
  app::reset_process_state();
  EXPECT_EQ(memory::held(), 0u);
}

// Every scratch block refused (shard tables, sort keys, gathered rows, the
// ordered write): the collection runs on the main thread, the sorts in
// place and the rows are swapped into order, printing what the program
// prints with its scratch.
TEST_F(AllocatorTest, RefusedScratchPrintsTheSame) {
  const std::string input = ladder(11);  // some 28,000 terms, split among the threads
  for (const bool look_up : {false, true}) {
    trees::test_controls controls;
    controls.lookups_forced = look_up;
    for (const int threads : {1, 4}) {
      workers::set_limit(threads);
      memory::reset_failures();
      const std::string with_scratch = test_support::mask_timing(test_support::run(input, controls));
      ASSERT_EQ(memory::scratch_refusals(), 0);
      memory::refuse_scratch(true);
      const std::string without = test_support::mask_timing(test_support::run(input, controls));
      EXPECT_GT(memory::scratch_refusals(), 0) << "no scratch was asked for";
      memory::reset_failures();
      EXPECT_EQ(without, with_scratch) << threads << " threads" << (look_up ? ", every term looked up" : "");
    }
  }
}

}  // namespace
