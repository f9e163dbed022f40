// The per-netlist evaluation: which topological functions the selected rows
// need, their set-up on the current network, and the printing of every
// selected function in catalogue order.
#pragma once

namespace evaluation {

// Computes and prints every selected function of the netlist just read.
void evaluate_functions();

// Frees the term stores of slots 0..7 whose evaluated flag is set.
void release_topofun_stores();

// Evaluates one topological function of the current network into the term
// store of its slot (builds the edge list and runs the tree enumeration).
void setup_topofun(int passive_count, int active_count, int actual_nodes, int topofun);

// Back to the program-start state; for tests and the fuzzer.
void reset_evaluation_state();

}  // namespace evaluation
