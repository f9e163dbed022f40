#include "trees/tree_count.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace trees {

namespace {

using u64 = std::uint64_t;

// The four largest primes below 2^31: products of two residues fit 64 bits.
constexpr std::array<u64, 4> primes = {2147483647, 2147483629, 2147483587, 2147483579};

constexpr int max_order = limits::max_nodes;  // nodes of the largest search graph
using signed_matrix = std::array<std::array<std::int64_t, max_order>, max_order>;
using matrix = std::array<std::array<u64, max_order>, max_order>;

u64 power(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (a %= p; e; e >>= 1, a = a * a % p)
    if (e & 1) r = r * a % p;
  return r;
}

u64 inverse(u64 a, u64 p) { return power(a, p - 2, p); }

// Determinant of the order-n matrix of signed entries, modulo p.
u64 determinant(const signed_matrix& entries, int n, u64 p) {
  matrix m;
  const std::int64_t sp = static_cast<std::int64_t>(p);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const std::int64_t v = entries[r][c] % sp;
      m[r][c] = static_cast<u64>(v < 0 ? v + sp : v);
    }
  u64 det = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    while (pivot < n && m[pivot][c] == 0) ++pivot;
    if (pivot == n) return 0;
    if (pivot != c) {
      std::swap(m[pivot], m[c]);
      det = (p - det) % p;
    }
    det = det * m[c][c] % p;
    const u64 pivot_inverse = inverse(m[c][c], p);
    for (int r = c + 1; r < n; ++r) {
      if (m[r][c] == 0) continue;
      const u64 factor = m[r][c] * pivot_inverse % p;
      for (int k = c; k < n; ++k) m[r][k] = (m[r][k] + (p - factor * m[c][k] % p)) % p;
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
  signed_matrix laplacian{};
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
  // Hadamard's bound in bits decides how many residues make the count exact.
  double bits = 1.0;
  for (int r = 0; r < n; ++r) {
    if (laplacian[r][r] == 0) return 0;  // an isolated node
    bits += std::log2(static_cast<double>(laplacian[r][r]));
  }
  const int residues = std::min<int>(static_cast<int>(primes.size()), 1 + static_cast<int>(bits / 30.9));
  // Garner's mixed-radix digits, then the sum of digits times radices
  // modulo 2^64 (unsigned arithmetic wraps).
  std::array<u64, primes.size()> digit{};
  u64 count = 0;
  u64 radix = 1;
  for (int i = 0; i < residues; ++i) {
    const u64 p = primes[static_cast<std::size_t>(i)];
    u64 v = determinant(laplacian, n, p);
    for (int j = 0; j < i; ++j) {
      const u64 q = primes[static_cast<std::size_t>(j)];
      v = (v + p - digit[static_cast<std::size_t>(j)] % p) % p * inverse(q % p, p) % p;
    }
    digit[static_cast<std::size_t>(i)] = v;
    count += v * radix;
    radix *= primes[static_cast<std::size_t>(i)];
  }
  return count;
}

}  // namespace trees
