#include "trees/tree_count.h"

#include <array>

namespace trees {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 prime_a = (u64{1} << 61) - 1;
constexpr u64 prime_b = (u64{1} << 62) - 57;

constexpr int max_order = limits::max_nodes;  // nodes of the largest search graph
using matrix = std::array<std::array<u64, max_order>, max_order>;

u64 mul(u64 a, u64 b, u64 p) { return static_cast<u64>(static_cast<u128>(a) * b % p); }

u64 power(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (; e; e >>= 1, a = mul(a, a, p))
    if (e & 1) r = mul(r, a, p);
  return r;
}

// Determinant of the order-n matrix of signed entries, modulo p.
u64 determinant(const std::array<std::array<std::int64_t, max_order>, max_order>& entries, int n, u64 p) {
  matrix m;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const std::int64_t v = entries[r][c] % static_cast<std::int64_t>(p);
      m[r][c] = static_cast<u64>(v < 0 ? v + static_cast<std::int64_t>(p) : v);
    }
  u64 det = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    while (pivot < n && m[pivot][c] == 0) ++pivot;
    if (pivot == n) return 0;
    if (pivot != c) {
      std::swap(m[pivot], m[c]);
      det = det == 0 ? 0 : p - det;
    }
    det = mul(det, m[c][c], p);
    const u64 inverse = power(m[c][c], p - 2, p);
    for (int r = c + 1; r < n; ++r) {
      if (m[r][c] == 0) continue;
      const u64 factor = mul(m[r][c], inverse, p);
      for (int k = c; k < n; ++k) {
        const u64 sub = mul(factor, m[c][k], p);
        m[r][k] = m[r][k] >= sub ? m[r][k] - sub : m[r][k] + p - sub;
      }
    }
  }
  return det;
}

}  // namespace

std::uint64_t count_spanning_trees(int node_count, const int* end1, const int* end2, int edge_count) {
  if (node_count <= 1) return node_count == 1 ? 1 : 0;
  if (node_count > max_order) return 0;  // not a graph of the search
  // Reduced Laplacian: the last node is the reference and its row and column
  // are left out.
  const int n = node_count - 1;
  std::array<std::array<std::int64_t, max_order>, max_order> laplacian{};
  for (int k = 0; k < edge_count; ++k) {
    const int a = end1[k];
    const int b = end2[k];
    if (a == b || a < 0 || b < 0 || a >= node_count || b >= node_count) continue;
    if (a < n) ++laplacian[a][a];
    if (b < n) ++laplacian[b][b];
    if (a < n && b < n) {
      --laplacian[a][b];
      --laplacian[b][a];
    }
  }
  const u64 ra = determinant(laplacian, n, prime_a);
  const u64 rb = determinant(laplacian, n, prime_b);
  // x = ra + prime_a * t with t = (rb - ra) / prime_a modulo prime_b.
  const u64 ra_b = ra % prime_b;
  const u64 diff = rb >= ra_b ? rb - ra_b : rb + prime_b - ra_b;
  const u64 t = mul(diff, power(prime_a % prime_b, prime_b - 2, prime_b), prime_b);
  const u128 x = static_cast<u128>(ra) + static_cast<u128>(prime_a) * t;
  return static_cast<u64>(x);
}

}  // namespace trees
