// Versions 47a and 46a list the normalizing-network marks after every walk,
// whatever the trace bits.
#include <gtest/gtest.h>

#include <string>

#include "ground/console.h"
#include "sparam/embedding.h"
#include "support/circuit_builder.h"

namespace {

using namespace test_support;

TEST(EmbeddingWalk, ListsTheMarksAfterEveryWalkWithoutTraceBits) {
  begin_netlist();
  one_port("r1", 1, 0);
  one_port("r2", 2, 0);
  one_port("r01", 7, 18);
  ports(1, 0, 2, 0);
  n1(7, 18);
  end_netlist();

  std::string out;
  console::capture_output(&out);
  const int result = sparam::embed_denominators();
  // Capture ends before the first assertion, since a failing ASSERT_EQ returns at once and would
  // leave the console holding a pointer to the destroyed local string.
  console::capture_output(nullptr);

  ASSERT_EQ(result, 0);
  const std::string listing =
      " norm_branch_list[i],i:    0    0\n"
      " norm_branch_list[i],i:    0    1\n"
      " norm_branch_list[i],i:    0    2\n"
      " norm_branch_list[i],i:    0    3\n"
      " norm_branch_list[i],i:    1    4\n";
  // The listing appears twice because this one call walks twice, each time leaving mark 1 at index
  // 4 alone.
  EXPECT_EQ(out, listing + listing);
}

}  // namespace
