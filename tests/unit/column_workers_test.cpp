// A large store's columns are sorted, merged and evaluated by several
// threads, and its sorts use packed keys; what is printed must not depend on
// the number of threads. The ladder below is large enough to be split, has
// numeric values (so that merged terms add floating-point values, whose sums
// depend on their order) and ohm-unit symbols (so the unit correction runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ground/limits.h"
#include "ground/workers.h"
#include "trees/parallel_collection.h"
#include "trees/sort_keys.h"
#include "trees/term_collection.h"
#include "trees/term_store.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"

namespace {

namespace bit = ground::trace_bit;

// An RC ladder of n sections, every third element valued.
std::string valued_ladder(int n) {
  std::string text = "{RC ladder, some elements valued}\n";
  int line = 0;
  for (int k = 1; k <= n; ++k) {
    const std::string from = k == 1 ? "100" : std::to_string(k - 1);
    text += "r" + std::to_string(k) + " " + from + " " + std::to_string(k);
    if (++line % 3 == 0) text += " v " + std::to_string(1000 + 37 * k);
    text += "\nc" + std::to_string(k) + " " + std::to_string(k) + " 0";
    if (++line % 3 == 0) text += " v 1.7e-" + std::to_string(6 + k % 4);
    text += "\n";
  }
  return text + "f 100 0 " + std::to_string(n) + " 0\np g21 p z12\nend\n";
}

class ColumnWorkers : public ::testing::Test {
 protected:
  void TearDown() override {
    workers::set_limit(0);
  }
};

TEST_F(ColumnWorkers, OutputDoesNotDependOnTheNumberOfThreads) {
  const std::string input = valued_ladder(11);  // about 28,000 terms in the largest store
  workers::set_limit(1);
  const std::string one = test_support::mask_timing(test_support::run(input));
  ASSERT_NE(one.find(" Denominator:"), std::string::npos);
  // Every tree of the ladder is a term of its own; the collection may know
  // it, or look every term up all the same.
  for (const bool look_up : {false, true}) {
    trees::test_controls controls;
    controls.lookups_forced = look_up;
    for (int threads : {2, 3, 8}) {
      workers::set_limit(threads);
      const long before = workers::parts_run_elsewhere();
      const std::string many = test_support::mask_timing(test_support::run(input, controls));
      EXPECT_GT(workers::parts_run_elsewhere(), before) << threads << " threads: nothing was split";
      EXPECT_EQ(many, one) << threads << " threads" << (look_up ? ", every term looked up" : "");
    }
  }
}

// The sorts without packed keys (as when their scratch cannot be had) give
// the same columns, merges and sums, on one thread and on several.
TEST_F(ColumnWorkers, InPlaceSortsGiveTheSameOutput) {
  const std::string input = valued_ladder(11);
  workers::set_limit(1);
  const std::string keyed = test_support::mask_timing(test_support::run(input));
  for (const bool look_up : {false, true}) {
    trees::test_controls controls;
    controls.packed_keys_allowed = false;
    controls.lookups_forced = look_up;
    for (int threads : {1, 4}) {
      workers::set_limit(threads);
      EXPECT_EQ(test_support::mask_timing(test_support::run(input, controls)), keyed)
          << threads << " threads" << (look_up ? ", every term looked up" : "");
    }
  }
}

TEST_F(ColumnWorkers, EveryPartRunsOnce) {
  for (int threads : {1, 2, 7}) {
    workers::set_limit(threads);
    std::array<int, 50> runs{};
    workers::run_parts(static_cast<int>(runs.size()), [&runs](int i) { ++runs[static_cast<std::size_t>(i)]; });
    for (int r : runs) EXPECT_EQ(r, 1) << threads << " threads";
  }
}

// The threads wait between pieces of work; a part that hands out work of
// its own finds them taken and runs that work itself, and a team runs
// each member once on a thread of its own while the caller goes on.
TEST_F(ColumnWorkers, PartsWithinPartsAndTeamsRunOnce) {
  for (int threads : {1, 3, 8}) {
    workers::set_limit(threads);
    std::array<std::atomic<int>, 12 * 5> inner{};
    workers::run_parts(12, [&inner](int i) {
      workers::run_parts(5, [&inner, i](int k) { ++inner[static_cast<std::size_t>(5 * i + k)]; });
    });
    for (const auto& r : inner) EXPECT_EQ(r.load(), 1) << threads << " threads";

    // The members hold their threads until the caller's own work is done,
    // which must then have gone to other threads.
    std::array<std::atomic<int>, 4> members{};
    std::array<std::thread::id, 4> where{};
    std::atomic<bool> released{false};
    const int started = workers::start_team(4, [&](int m) {
      ++members[static_cast<std::size_t>(m)];
      where[static_cast<std::size_t>(m)] = std::this_thread::get_id();
      while (!released.load()) std::this_thread::yield();
    });
    std::array<int, 200> meanwhile{};
    const long before = workers::parts_run_elsewhere();
    workers::run_parts(static_cast<int>(meanwhile.size()), [&meanwhile](int i) {
      ++meanwhile[static_cast<std::size_t>(i)];
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    if (threads > 1) {
      EXPECT_GT(workers::parts_run_elsewhere(), before) << threads << " threads";
    }
    released.store(true);
    if (started > 0) workers::join_team();
    EXPECT_EQ(started, 4) << "the caller sizes a team, not the limit";
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(members[static_cast<std::size_t>(m)].load(), m < started ? 1 : 0);
      if (m < started) {
        EXPECT_NE(where[static_cast<std::size_t>(m)], std::this_thread::get_id());
      }
    }
    for (int r : meanwhile) EXPECT_EQ(r, 1);
  }
}

// A symbolic ladder whose names take the 12 characters a name may have,
// printed in the rational form: a term line of 13 symbols is some 260
// bytes, so the 2048 lines of a formatting part overflow its 512 KB buffer
// and the part is finished by the main thread. Every way must print the
// lines of one thread, in order.
TEST_F(ColumnWorkers, LongTermLinesPrintAsOnOneThread) {
  std::string input = "{RC ladder with long names}\n";
  for (int k = 1; k <= 13; ++k) {
    const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
    input += "resistor__" + number + " " + (k == 1 ? "100" : std::to_string(k - 1)) + " " + std::to_string(k) + "\n";
    input += "capacitor_" + number + " " + std::to_string(k) + " 0\n";
  }
  input += "f 100 0 13 0\np g21\n" + test_support::trace_statement(bit::rational) + "end\n";
  workers::set_limit(1);
  const std::string one = test_support::mask_timing(test_support::run(input));
  ASSERT_NE(one.find(" *  resistor__13"), std::string::npos);
  ASSERT_GT(one.size(), 40u << 20);
  for (int threads : {2, 8}) {
    workers::set_limit(threads);
    EXPECT_TRUE(test_support::mask_timing(test_support::run(input)) == one) << threads << " threads";
  }
}

}  // namespace
