// Counting spanning trees without listing them (the matrix-tree theorem), in
// exact integer arithmetic: the reduced Laplacian's determinant modulo as
// many 31-bit primes as its size needs, joined by the Chinese remainder
// theorem. By Hadamard's inequality the determinant is at most the product
// of the degrees, which for the graphs of the tree search (at most 44 nodes,
// 103 edges) stays below 2^98, inside the product of the four primes.
#pragma once

#include <cstdint>

#include "ground/limits.h"

namespace trees {

// Spanning trees of the multigraph on nodes 0..node_count-1 with the given
// edges (end1[k], end2[k] for k < edge_count; loops are ignored), modulo
// 2^64. A graph of one node has one spanning tree, a disconnected graph none.
std::uint64_t count_spanning_trees(int node_count, const int* end1, const int* end2, int edge_count);

}  // namespace trees
