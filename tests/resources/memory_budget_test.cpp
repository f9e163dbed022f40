// The memory budget of BRANTEL_MEMORY_LIMIT, through the program run as a
// child process with the variable in its environment: a network whose term
// stores need more than the budget takes the program's own failure path
// (its messages on standard output, one warning on standard error) and the
// next netlist in the stream is analysed in full, with exit status 0; the
// process as a whole keeps within the budget (the memory outside the term
// stores is weighed too); a value that is not a byte count is a warning,
// and the default applies.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "netlists.h"
#include "subprocess.h"
#include "support/networks.h"
#include "support/run_capture.h"

namespace {

using namespace resource_test;

struct child_run {
  int status = -1;
  std::string output;
  std::string errors;
};

child_run run_with_limit(const std::string& limit, const std::string& input) {
  child_run run;
  child_limits limits;
  limits.environment = {"BRANTEL_MEMORY_LIMIT=" + limit};
  limits.standard_error = &run.errors;
  bool fed = false;
  run.status = run_child(
      BRANTEL_PROGRAM, limits,
      [&](std::string& piece) {
        if (fed) return false;
        piece = input;
        return fed = true;
      },
      [&](const char* data, std::size_t size) { run.output.append(data, size); });
  return run;
}

// The tree counts at which a store was given up depend on where the budget
// ran out (the parallel collection's scratch counts too): '#'.
std::string mask_counts(const std::string& output) {
  static const std::regex count(R"((raw i-trees  evaluated:|qualified common trees:) *[0-9]+\n)");
  return std::regex_replace(output, count, "$1#\n");
}

const std::string program_line = "{program file name brantel47b}\n\ninput data:\n";
const std::string end_of_stream = "\ninput data:\n\n{elapsed time: #/1000 sec.}\n";

// g21 and z21 of an RC ladder of 16 sections: the denominators alone hold
// far more terms (rows of 72 bytes, growing by doubling) than a budget of
// 96 MB lets a store grow to. The budget covers the whole process, its
// static tables (some 20 MB once the search has touched them, more with
// the sanitizer's shadow) included: a budget below that leaves no room for
// any store.
std::string ladder_netlist_without_line_end() {
  std::string text = test_networks::netlist("rc_ladder", 16, "p g21\np z21\n");
  text.pop_back();
  return text;
}
const std::string ladder_netlist = ladder_netlist_without_line_end();

const std::string store_given_up =
    "resize failed for insufficient memory\n"
    "insufficient memory for combining admittance terms\n"
    "raw i-trees  evaluated:#\n"
    "qualified common trees:#\n"
    "insufficient memory to buffer common trees; remainder of function evaluation skipped\n";

TEST(MemoryBudget, StoresPastTheBudgetAreGivenUpAndTheNextNetlistIsAnalysed) {
  const child_run run = run_with_limit("96M", ladder_netlist + "\n" + rc_netlist() + "\n");
  ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // Both functions give their store up; the low-pass after them is printed
  // in full.
  EXPECT_EQ(mask_counts(test_support::mask_timing(run.output)),
            program_line + ladder_netlist + "\n\n" + store_given_up + store_given_up + "\ninput data:\n\n" +
                rc_netlist() + "\n\n" + rc_g21_block() + end_of_stream);
  // One warning for the run, however many functions were skipped.
  EXPECT_EQ(run.errors,
            "brantel47b: warning: memory budget of 96 MB reached; the functions that need more are skipped "
            "(set BRANTEL_MEMORY_LIMIT to raise it)\n");
}

TEST(MemoryBudget, ABudgetThatSufficesChangesNothing) {
  const std::string input = rc_netlist() + "\n";
  const child_run run = run_with_limit("96M", input);
  ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(test_support::mask_timing(run.output), program_line + rc_netlist() + "\n\n" + rc_g21_block() + end_of_stream);
  EXPECT_EQ(run.errors, "");
}

// Four functions of a 16-section ladder need some GB of term stores. Under
// a budget of 64 MB the process once peaked near twice that (the static
// tables as the search touches them, the allocator's kept pages and the
// copy of a growing block were not weighed); the bound leaves a wide
// margin for the machine, and catches that. The test runs in a process of
// its own (one per test), so the children's peak is this child's.
TEST(MemoryBudget, ThePeakResidentSetStaysWithinTheBudget) {
#ifdef BRANTEL_SANITIZED
  GTEST_SKIP() << "the sanitizer's shadow and quarantine are resident too, and not weighed";
#endif
  const std::string netlist = test_networks::netlist("rc_ladder", 16, "p g21\np z21\np y11\np s21\n");
  const child_run run = run_with_limit("64M", netlist + "\n");
  ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.errors.find("memory budget of 64 MB reached"), std::string::npos) << run.errors;
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  const long peak_kb = usage.ru_maxrss;
  EXPECT_LT(peak_kb, 96L * 1024) << "peak resident set of the child, kB";
}

TEST(MemoryBudget, AValueThatIsNotAByteCountIsAWarningAndTheDefaultApplies) {
  const std::string input = rc_netlist() + "\n";
  const std::string expected = program_line + rc_netlist() + "\n\n" + rc_g21_block() + end_of_stream;
  for (const std::string limit : {"200MB", "abc", "12X", "0", "-5", "1.5G", "99999999999999999999999G"}) {
    SCOPED_TRACE(limit);
    const child_run run = run_with_limit(limit, input);
    ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(test_support::mask_timing(run.output), expected);
    const std::regex warning("brantel47b: warning: BRANTEL_MEMORY_LIMIT '" + std::regex_replace(limit, std::regex(R"([.\\])"), R"(\$&)") +
                             "' is not a byte count such as 200M; (the default budget of [0-9]+ MB applies|no memory "
                             "budget applies)\n");
    EXPECT_TRUE(std::regex_match(run.errors, warning)) << run.errors;
  }
}

}  // namespace
