// The progress line on standard error: when it appears, what it says, that it
// is erased, and that standard output never changes because of it. The line
// goes to a string and the clock is a table of readings, so every byte of the
// line follows from the delay, the refresh interval and the check interval.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ground/console.h"
#include "ground/memory.h"
#include "support/networks.h"
#include "support/run_capture.h"
#include "unit/tree_test_support.h"

namespace {

std::vector<long> readings;  // what the clock returns, one entry per reading
std::size_t next_reading = 0;
long step_ms = 0;  // once the table is used up, each reading is this much later

long fake_clock() {
  if (next_reading < readings.size()) return readings[next_reading++];
  const long last = readings.empty() ? 0 : readings.back();
  readings.push_back(last + step_ms);
  ++next_reading;
  return readings.back();
}

void use_clock(std::vector<long> table, long step) {
  readings = std::move(table);
  next_reading = 0;
  step_ms = step;
  console::progress_clock(fake_clock);
}

// The erase sequence for a line of `width` columns.
std::string erased(std::size_t width) { return "\r" + std::string(width, ' ') + "\r"; }

class ProgressLine : public ::testing::Test {
 protected:
  void SetUp() override { console::progress_to(&line); }
  void TearDown() override {
    console::progress_end();
    console::progress_to(nullptr);
    console::progress_clock(nullptr);
    console::capture_output(nullptr);
  }
  // Updates with the tree counts first..last, as the tree loop makes them.
  static void trees(long first, long last) {
    for (long t = first; t <= last; ++t) console::progress_update(t);
  }
  std::string line;
};

constexpr long k = console::progress_check_calls;

TEST_F(ProgressLine, ShownAfterTheDelayRedrawnAtTheRefreshIntervalAndErased) {
  // Each reading 100 ms after the one before, the first at the start and then
  // one every k updates: the delay is reached at update 10k, the next redraw
  // 250 ms later falls on 13k.
  use_clock({}, 100);
  console::progress_start("Wijij");
  trees(1, 13 * k);
  console::progress_end();
  static_assert(console::progress_delay_ms == 1000 && console::progress_refresh_ms == 250 && k == 256);
  // 2560 trees in 1.0 s, 3328 in 1.3 s; "brantel: Wijij  2560 trees  2560 trees/s" has 40 columns.
  EXPECT_EQ(line, "\rbrantel: Wijij  2560 trees  2560 trees/s"
                  "\rbrantel: Wijij  3328 trees  2560 trees/s" +
                      erased(40));
}

TEST_F(ProgressLine, AShorterLineCoversTheLongerOneBeforeIt) {
  // 256 trees after 1 s, then 512 after 100 s: 256 and then 5 trees/s.
  use_clock({0, 1000, 100000}, 0);
  console::progress_start("V");
  trees(1, 2 * k);
  console::progress_end();
  EXPECT_EQ(line, "\rbrantel: V  256 trees  256 trees/s"
                  "\rbrantel: V  512 trees  5 trees/s  " +
                      erased(34));
}

TEST_F(ProgressLine, ShortEvaluationsShowNothing) {
  struct {
    const char* what;
    std::vector<long> clock;
    long step;
    long updates;
  } cases[] = {
      {"the last reading is 900 ms after the start", {}, 100, 9 * k + k - 1},
      {"fewer updates than one check: the clock is never read again", {0, 100000}, 0, k - 1},
      {"no tree at all", {0, 100000}, 0, 0},
  };
  for (const auto& c : cases) {
    line.clear();
    use_clock(c.clock, c.step);
    console::progress_start("Wklkl");
    trees(1, c.updates);
    console::progress_end();
    EXPECT_EQ(line, "") << c.what;
  }
}

TEST_F(ProgressLine, StandardOutputErasesTheLineAndAHalfLineHoldsItBack) {
  std::string out;
  console::capture_output(&out);
  use_clock({}, 1000);  // every check may draw
  console::progress_start("Uijkl");
  trees(1, k);
  ASSERT_EQ(line, "\rbrantel: Uijkl  256 trees  256 trees/s");
  line.clear();
  console::print("half");  // the line goes before any output
  EXPECT_EQ(line, erased(38));
  line.clear();
  trees(k + 1, 2 * k);  // not drawn over "half"
  EXPECT_EQ(line, "");
  console::write(" a line\n");
  trees(2 * k + 1, 3 * k);
  console::progress_end();
  EXPECT_EQ(line, "\rbrantel: Uijkl  768 trees  256 trees/s" + erased(38));
  EXPECT_EQ(out, "half a line\n");
}

TEST_F(ProgressLine, TheSearchShowsItsFunctionAndErasesTheLineBeforeItReturns) {
  // 51 elements between nodes 1 and 2 and 51 between 2 and 3: 2601 trees of
  // V. At 500 ms a check, every check from tree 2k on draws, each at 512
  // trees/s, up to tree 10k.
  using namespace tree_test;
  reset_state();
  const int count = load(3, two_bundles(51));
  use_clock({}, 500);
  ASSERT_EQ(run_product(3, count, 0), 0);
  ASSERT_EQ(trees::main_search.common_tree_count, 2601);
  std::string expected;
  for (long t = 2 * k; t <= 10 * k; t += k) expected += "\rbrantel: V  " + std::to_string(t) + " trees  512 trees/s";
  EXPECT_EQ(line, expected + erased(35));  // "brantel: V  1024 trees  512 trees/s"
  reset_state();
}

// An RC ladder of n sections between port 1 (100, 0) and port 2 (n, 0).
std::string rc_ladder(int n) { return test_networks::netlist("rc_ladder", n); }

// Every piece between carriage returns is a progress line or blanks, and the
// text ends with the erase of the widest line.
void expect_progress_text(const std::string& text) {
  static const std::regex piece(R"(brantel: (Wijkl|Wijij)  [0-9]+ trees  [0-9]+ trees/s *| *)");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.front(), '\r');
  ASSERT_EQ(text.back(), '\r');
  std::size_t widest = 0;
  std::size_t from = 1;
  std::string last;
  while (from < text.size()) {
    const std::size_t to = text.find('\r', from);
    last = text.substr(from, to - from);
    EXPECT_TRUE(std::regex_match(last, piece)) << last;
    widest = std::max(widest, last.size());
    from = to + 1;
  }
  EXPECT_EQ(last, std::string(widest, ' '));
}

TEST_F(ProgressLine, EvaluationShowsTheFunctionAndLeavesStandardOutputAsItWas) {
  // The eight-section ladder's Wijij has far more than 2k trees; with 500 ms
  // a check, its line first shows at tree 2k, one second after its start.
  const std::string input = rc_ladder(8);
  console::progress_to(nullptr);
  const std::string plain = test_support::run(input);
  console::progress_to(&line);
  use_clock({}, 500);
  const std::string with_progress = test_support::run(input);
  EXPECT_EQ(with_progress, plain);
  EXPECT_NE(line.find("\rbrantel: Wijij  512 trees  512 trees/s"), std::string::npos) << line;
  expect_progress_text(line);
}

TEST_F(ProgressLine, AnEvaluationThatRunsOutOfMemoryErasesItsLine) {
  const std::string input = rc_ladder(8);
  use_clock({}, 500);
  memory::reset_failures();
  test_support::run(input);
  const long total = memory::requests();
  int shown_before_failure = 0;
  for (long request = 1; request <= total; ++request) {
    line.clear();
    memory::reset_failures();
    memory::fail_from(request);
    const std::string out = test_support::run(input);
    memory::reset_failures();
    if (out.find("insufficient memory for combining admittance terms") == std::string::npos) continue;
    if (line.empty()) continue;
    ++shown_before_failure;
    expect_progress_text(line);
  }
  EXPECT_GT(shown_before_failure, 0);
}

}  // namespace
