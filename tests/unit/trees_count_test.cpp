// Spanning-tree counts by the matrix-tree theorem, against closed forms:
// Cayley's n^(n-2) for complete graphs, k for k parallel edges, n for a
// cycle, and n * F(n)^2 for the square of the cycle C_n (5 and 6 give K5 and
// the octahedron, 125 and 384), whose count for n = 44 is above 2^64 and so
// checks the exact arithmetic past one machine word.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "trees/tree_count.h"

namespace {

struct edges {
  std::vector<int> a, b;
  void add(int x, int y) {
    a.push_back(x);
    b.push_back(y);
  }
};

std::uint64_t count(int nodes, const edges& e) {
  return trees::count_spanning_trees(nodes, e.a.data(), e.b.data(), static_cast<int>(e.a.size()));
}

edges complete(int n) {
  edges e;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) e.add(i, j);
  return e;
}

edges cycle_square(int n) {
  edges e;
  for (int i = 0; i < n; ++i) {
    e.add(i, (i + 1) % n);
    e.add(i, (i + 2) % n);
  }
  return e;
}

std::uint64_t fibonacci(int n) {
  std::uint64_t a = 0, b = 1;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t c = a + b;
    a = b;
    b = c;
  }
  return a;
}

TEST(TreeCount, SmallGraphsByHand) {
  EXPECT_EQ(count(1, {}), 1u);
  EXPECT_EQ(count(2, {}), 0u);
  edges parallel;
  for (int k = 0; k < 3; ++k) parallel.add(0, 1);
  EXPECT_EQ(count(2, parallel), 3u);
  edges loops = parallel;
  loops.add(1, 1);
  loops.add(0, 0);
  EXPECT_EQ(count(2, loops), 3u);
  edges ring;
  for (int i = 0; i < 7; ++i) ring.add(i, (i + 1) % 7);
  EXPECT_EQ(count(7, ring), 7u);
  edges split;  // two triangles, not joined
  split.add(0, 1), split.add(1, 2), split.add(2, 0), split.add(3, 4), split.add(4, 5), split.add(5, 3);
  EXPECT_EQ(count(6, split), 0u);
}

TEST(TreeCount, CompleteGraphsFollowCayley) {
  EXPECT_EQ(count(4, complete(4)), 16u);
  EXPECT_EQ(count(6, complete(6)), 1296u);
  std::uint64_t cayley = 1;
  for (int k = 0; k < 12; ++k) cayley *= 14;
  EXPECT_EQ(count(14, complete(14)), cayley);  // 91 edges
}

TEST(TreeCount, SquaredCyclesBeyondOneWord) {
  EXPECT_EQ(count(5, cycle_square(5)), 125u);
  EXPECT_EQ(count(6, cycle_square(6)), 384u);
  // 44 * F(44)^2 exceeds 2^64; the count is kept modulo 2^64.
  const unsigned __int128 exact = static_cast<unsigned __int128>(44) * fibonacci(44) * fibonacci(44);
  ASSERT_GT(exact, static_cast<unsigned __int128>(UINT64_MAX));
  EXPECT_EQ(count(44, cycle_square(44)), static_cast<std::uint64_t>(exact));
}

}  // namespace
