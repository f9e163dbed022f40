// The scattering-parameter embedding: augmentation circuitry and normalizing
// elements around both ports for the denominators, and the conjugation of
// reactive normalizing-network elements for the numerators.
#pragma once

#include <array>

#include "app/limits.h"

namespace sparam {

// Per branch-name index: 0 outside every normalizing network, 1 passive
// element reached, -1/-2 active element reached at its output/input side,
// -3 reached on both sides.
extern std::array<int, limits::name_slots> norm_branch_list;

// Builds the denominator embedding in the circuit tables. Returns 0, or 1
// (with a message, tables as they were) when it would not fit the tables.
int embed_denominators();

// Marks every element reachable from a node in norm_branch_list.
void trace_graph(int start_node);

// Negates the reactive elements of the normalizing networks for the
// numerators. Returns 0, or 1 (with a message) when it would not fit.
int conjugate_normalizing_networks();
void negate_passive_element(int edge);
void negate_active_element(int edge);

}  // namespace sparam
