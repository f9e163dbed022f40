// Two-graph tree enumeration: the spanning trees of the i-graph are generated
// by a contract/delete search; those that are also v-graph trees and hold the
// right port and op-amp edges become signed terms of the formula's store.
#pragma once

#include <array>

#include "ground/limits.h"

namespace trees {

// Enumeration state, shared by product and the searches. The tables a
// search works in are per thread: the search workers of the pruned search
// (trees/parallel_search.h) each run in their own copies, and the main
// thread's copies are the ones product, the traces and the tests see.
extern thread_local constinit int enum_state;  // 0 not started, 1 tree delivered, 2 exhausted,
                                               // 3 paused by the pruned search (see pause_search_after)
extern thread_local constinit std::array<int, limits::edge_slots> edge_status;  // 1 free, 0 deleted, -1 contracted
extern thread_local constinit std::array<int, limits::node_slots> node_label;   // group label per node, 0 untouched
extern thread_local constinit int next_label;   // next free group label
extern thread_local constinit int stack_depth;  // entries of saved_states (or the pruned search's) in use
extern thread_local constinit long raw_tree_count;  // spanning trees of the i-graph found
extern long common_tree_count;  // trees accepted by the qualification
extern thread_local constinit std::array<int, limits::node_slots> tree_edges;  // contracted edges but edge 1, from 1
extern thread_local constinit int tree_edge_count;  // entries of tree_edges in use

// What product keeps for the generator and the qualification.
extern int search_minty_nodes;  // nodes of the i-graph, the extra node last
extern int search_edges;        // edges 1..search_edges of the edge list take part
extern int search_form;         // port-edge flags an accepted tree must hold exactly
extern int real_node_count;     // search_minty_nodes - 1: the network's own nodes

// One saved alternative: the whole search state just after one edge was
// deleted. A full copy keeps backtracking a plain restore.
struct saved_state {
  std::array<int, limits::edge_slots> edge_status;
  std::array<int, limits::node_slots> node_label;
};
// Every entry belongs to a contracted edge of the current forest, so the
// depth never exceeds minty_nodes - 1.
extern std::array<saved_state, limits::saved_state_slots> saved_states;

// Evaluates one formula into term_stores[topofun]; 0 = ran to its end,
// 1 = a term could not be stored (store released, flag cleared, reported).
int product(int minty_nodes, int edges, int actual_nodes, int form, int element_count, int topofun);

// Advances the search to the next accepted tree (enum_state 1) or the end (2).
void next_i_tree();

// The pruned search. It walks the same contract-before-delete order as
// next_i_tree but leaves out every branch that holds no accepted tree: one
// whose contracted edges close a cycle in the v-graph, or whose undeleted
// edges no longer span the i-graph or the v-graph. The accepted trees, and so
// the terms and every message tied to them, come in the same order. The raw
// trees of a left-out branch are counted by the matrix-tree theorem when
// count_raw_trees is set (and raw_tree_count then reads as after next_i_tree
// at every delivered tree); otherwise raw_tree_count is not kept.
extern bool count_raw_trees;

// Search states in which the pruned search decided an edge, summed over
// every pruned search since the program (or the last reset) started; read
// by the benchmark to relate the search's work to the trees it delivers.
// Each thread counts in its own copy; product adds the workers' counts to
// the main thread's once they are joined, so the main thread's figure is
// that of a search on one thread (after a failed insertion it also holds
// the states the workers searched beyond the failing tree).
extern thread_local constinit long search_node_total;

// Edges the pruned search decided while it kept a witness common tree,
// summed like search_node_total: with forced choices decided within a
// state, the work per state is that of its decisions.
extern thread_local constinit long search_decision_total;

// Subproblems of the pruned search that worker threads ran, summed like
// search_node_total; 0 while every search ran on the main thread.
extern long worker_subproblem_total;

// The pruned search uses workers::count() threads (app/workers.h), the
// main thread, which stores the terms, among them: workers::set_limit(1)
// keeps it on the main thread alone, n > 1 gives n - 1 worker threads
// beside it, never more than limits::max_search_workers.

// States a pruned search runs on the main thread before the rest is split
// for the workers (0 = limits::split_after_states); tests lower it so that
// small networks are split too.
void set_split_after(long states);
long split_after_states();

// When the pruned search keeps a witness common tree: as it finds it pays
// (the default), from the first state past the forced edges wherever the
// two graphs differ there, or never. For the tests, which need every way
// on small networks.
enum class witness_policy { adaptive, always, never };
void set_witness_policy(witness_policy policy);

// Prepares the pruned search for the edge list kept by product; false when
// the list does not have the shape the pruned search relies on (the anchor
// edge, then the forced edges, then the others; more than one network node),
// and next_i_tree is to be used instead.
bool pruned_search_applies();

// Like next_i_tree, with the same enum_state protocol.
void next_common_tree();

// Takes edge e into the i-forest (status contracted), merging the groups of
// its ends; what became of the forest.
enum class contraction { cycle, grown, spanning };
contraction contract(int e);

// Qualification of the raw tree in edge_status: fills tree_edges and returns
// true when it is accepted; prints the verdict under trace bit 2. The pruned
// search passes v_tree_known when the tree's edges are already known to span
// the v-graph, which leaves that walk out.
bool qualify_tree(bool v_tree_known = false);

// Depth-first walk from node 1 over the k tree edges edges[1..k] (edge
// numbers; node1 and node2 are edge columns), giving each node the signed
// tree edge through which it is first reached: +e when e runs from the parent
// (node1) to the node, -e otherwise. permutation has node_slots entries;
// entries 0 and 1 are 0, unreached nodes are 0 too.
void tree_permutation(int k, const int* node1, const int* node2, const int* edges, int* permutation);

// The term of the accepted tree in tree_edges: fills symbol_edges (up to
// node_slots entries) with its edges that carry an element symbol, sets
// power to its power of s and returns the number of symbol edges.
int term_of_tree(int* symbol_edges, int& power);

// Builds both tree permutations of the accepted tree in tree_edges and
// returns its sign, with the bit-8 trace lines.
int tree_sign();

// The same sign, found without the traced walks: every non-root node's
// entry of a tree permutation is the edge to its parent, whatever the order
// of the walk, so one pass over adjacency lists finds it, and the parity of
// the edge permutation comes from its cycles.
int tree_sign_by_cycles();

// The search state as the program starts; for a new run in the same process.
void reset_enumeration();

}  // namespace trees
