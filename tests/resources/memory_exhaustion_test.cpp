// Memory that runs out while a term store grows: the failure path of the
// growth, the enumeration and the formula set-up, after which the run goes
// on with the next function and the next netlist and ends with status 0.
// Twice: in-process with the allocator's size ceiling (every build, the
// sanitizers included), and for real, as a child process under an
// address-space limit (only without sanitizers, whose shadow memory does
// not fit under such a limit).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>

#include "ground/memory.h"
#include "netlists.h"
#include "subprocess.h"
#include "support/run_capture.h"

namespace {

using namespace resource_test;

// Port 2 is a loop (both terminals at label 2): every formula with a port-2
// edge has no tree and is over at once, while V and Wijij enumerate the
// whole mesh. g11 = V/Wijij runs out of memory; h21 = Wijkl/Wklkl, the next
// function, is printed as 0/0; then the RC netlist follows.
const std::string first_netlist = mesh9() + "f 1 0 2 2\np g11\np h21\nend";
const std::string input = first_netlist + "\n" + rc_netlist() + "\n";

const std::string store_given_up =
    "resize failed for insufficient memory\n"
    "insufficient memory for combining admittance terms\n"
    "raw i-trees  evaluated:#\n"
    "qualified common trees:#\n"
    "insufficient memory to buffer common trees; remainder of function evaluation skipped\n";

const std::string expected =
    "{program file name brantel47b}\n\ninput data:\n" + first_netlist + "\n\n" + store_given_up +
    store_given_up +
    " Function:\n h( 2, 2; 1, 0) = i( 2, 2)/i( 1, 0) for v( 2, 2)=0\n"
    "\n Numerator:\n\n        0\n\n Denominator:\n\n        0\n\n End:\n\n"
    "\ninput data:\n\n" + rc_netlist() + "\n\n" + rc_g21_block() + "\ninput data:\n\n{elapsed time: #/1000 sec.}\n";

// The tree counts of the two given-up stores, which depend on where the
// memory ran out, become '#'; each must lie beyond the first growth of the
// term rows (4472), or no store grew.
std::string mask_counts(const std::string& output) {
  static const std::regex count(R"((raw i-trees  evaluated:|qualified common trees:) *([0-9]+)\n)");
  std::string masked;
  std::sregex_iterator it(output.begin(), output.end(), count), end;
  std::size_t at = 0;
  for (; it != end; ++it) {
    EXPECT_GT(std::stol((*it)[2]), 4472) << (*it)[0];
    masked += output.substr(at, static_cast<std::size_t>(it->position()) - at) + (*it)[1].str() + "#\n";
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  return masked + output.substr(at);
}

TEST(MemoryExhaustion, RefusedGrowthInProcess) {
  memory::fail_above(std::size_t{4} << 20);  // term rows stop growing short of 10000
  const std::string out = test_support::run(input);
  memory::reset_failures();
  EXPECT_EQ(mask_counts(out), expected);
}

TEST(MemoryExhaustion, UnderAnAddressSpaceLimit) {
#ifdef BRANTEL_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
  std::string output;
  bool fed = false;
  const int status = run_child(
      BRANTEL_PROGRAM, child_limits(std::size_t{32} << 20),
      [&](std::string& piece) {
        if (fed) return false;
        piece = input;
        return fed = true;
      },
      [&](const char* data, std::size_t size) { output.append(data, size); });
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(mask_counts(test_support::mask_timing(output)), expected);
}

}  // namespace
