// The scattering-parameter embedding: augmentation circuitry and normalizing
// elements around both ports for the denominators, and the conjugation of
// reactive normalizing-network elements for the numerators.
#pragma once

#include <array>

#include "ground/limits.h"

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

// Shared by the two embedding steps.

// What one step is about to add to the circuit tables.
struct table_growth {
  int names;    // branch-name slots
  int nodes;    // generated nodes
  int passive;  // passive edge rows
  int active;   // active edge rows
};

// Whether the tables take the growth: names up to the last slot that leaves
// two slots for the port edges of a formula, edge rows up to their tables,
// nodes (counted on from node_base, the extra node not included) up to the
// generated-node limit, and the edge list of a formula with two port edges
// within its capacity.
bool growth_fits(const table_growth& growth, int node_base);

// Appends a branch name and returns its index.
int append_name(const char* text);
// Appends a passive or active edge row.
void append_passive(int name, int node1, int node2);
void append_active(int name, int plus_out, int minus_out, int plus_in, int minus_in);

// Makes the anchor edge and the extra node again after generated nodes were
// added, and refreshes the evaluation counts.
void remake_anchor_edge();

// The circuit tables after an embedding step; the second line names the step.
void print_embedding_dump(const char* purpose_line);

}  // namespace sparam
