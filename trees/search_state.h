// The tables of the tree search. A search runs in one search_state, which
// one thread owns: the main thread's is main_search (the one product, the
// traces and the tests see), and each worker of a split search owns one of
// its own for as long as it runs. What every search of one formula shares
// is its search_setup, which product writes before the search starts and
// every thread only reads. A reset is an assignment of a fresh value.
#pragma once

#include <array>
#include <cstdint>

#include "ground/limits.h"
#include "trees/test_controls.h"
#include "trees/common_basis.h"

namespace trees {

// What the search made of an edge (the values of edge_status).
enum class edge_state : int { contracted = -1, deleted = 0, free = 1 };

// Where a search stands between two calls (enum_state).
enum class search_phase : int {
  not_started = 0,     // the next call starts the search
  tree_delivered = 1,  // a tree is in tree_edges; the next call goes on from it
  exhausted = 2,       // no tree is left
  paused = 3,          // the pruned search stopped where pause_search_after asked
};

// One saved alternative of the full search: the statuses and labels just
// after one edge was deleted. A full copy keeps backtracking a plain
// restore.
struct saved_state {
  std::array<edge_state, limits::edge_slots> edge_status;
  std::array<int, limits::node_slots> node_label;
};

// One saved alternative of the pruned search: the state after its edge was
// deleted, or, for a branch left out, only the raw trees it holds (added to
// the count when the full search would have reached them, so that the count
// stays exact in order).
struct pruned_alternative {
  bool count_only;
  std::uint64_t raw_trees;
  int cursor;      // lowest free edge of the state
  int undeleted;   // edges not deleted
  int next_label;  // next free i-group label
  int next_v_label;
  bool witness_known;
  edge_set witness;  // a common tree of the state, when known
  std::array<edge_state, limits::edge_slots> edge_status;  // edges below cursor; the rest are free
  std::array<int, limits::node_slots> node_label;
  std::array<int, limits::node_slots> v_label;
};

// Every field starts at zero: a search sets what it needs when it starts
// (or when it loads a subproblem), so a fresh state is all zeros, and a
// table of states takes no room in the program file.
struct search_state {
  // --- the enumeration, as both searches keep it
  search_phase enum_state = search_phase::not_started;
  std::array<edge_state, limits::edge_slots> edge_status{};  // per edge 1..edges
  std::array<int, limits::node_slots> node_label{};           // group label per node, 0 untouched
  int next_label = 0;                                         // next free group label
  int stack_depth = 0;           // entries of saved_states (or of alternatives) in use
  long raw_tree_count = 0;       // spanning trees of the i-graph found (64 bits: it passes 2^31)
  long common_tree_count = 0;    // trees accepted and stored by product (main thread only)
  std::array<int, limits::node_slots> tree_edges{};  // contracted edges but edge 1, from 1
  int tree_edge_count = 0;                           // entries of tree_edges in use

  // --- the pruned search
  // Set before the search starts: it counts the raw trees of the branches
  // it leaves out by the matrix-tree theorem (raw_tree_count then reads as
  // after next_i_tree at every delivered tree); otherwise raw_tree_count is
  // not kept.
  bool count_raw_trees = false;
  std::array<int, limits::node_slots> v_label{};  // v-graph groups of the contracted edges, 0 untouched
  int next_v_label = 0;
  int cursor = 0;     // lowest edge that may be free
  int undeleted = 0;  // edges not deleted
  // A common tree of the current state (all its contracted edges, none of
  // its deleted ones), when witness_known: proof that the state's branch
  // holds one, and the start from which the next states look for theirs.
  edge_set witness{};
  bool witness_known = false;
  // Whether this search keeps the witness past the forced edges (see
  // pruned_search.cpp); the thread that started the search may switch it on
  // while `deciding`, which no other thread ever is.
  bool common_tree_check = false;
  // False while the search goes on in the state it was in, after an edge
  // that had only one choice; true once it reaches a new one.
  bool new_state = false;
  bool prefix_v_cycle = false;  // the anchor and forced edges close a v-graph cycle
  bool deciding = false;        // this search may still switch the witness on
  long decided_from = 0;        // states_searched when the search started
  long next_decision = 0;       // states of this search at the next look
  long trees_delivered = 0;     // trees this search delivered so far
  // Pausing and cutting into subproblems, on the main thread only.
  long pause_at = 0;      // states_searched at which to pause; 0 = never
  int cut_depth = 0;      // contracted edges of a state put aside; 0 = none
  bool resuming = false;  // tree_delivered from a loaded subproblem: nothing to backtrack

  // --- work counted for the benchmark and the tests, summed over every
  // search this state ran since it was last reset. product adds a split
  // search's worker counts to the main thread's once they are joined, so
  // the main thread's figures are those of a search on one thread (after a
  // failed insertion they also hold what the workers searched beyond the
  // failing tree).
  long states_searched = 0;     // states in which the pruned search decided an edge
  long witness_decisions = 0;   // edges decided while a witness was kept
  long worker_subproblems = 0;  // subproblems that worker threads ran

  // --- the stacks of saved alternatives, last because they are large. Each
  // holds an entry per contracted edge of the current forest at most, so
  // the depth never exceeds minty_nodes - 1.
  std::array<saved_state, limits::saved_state_slots> saved_states{};        // the full search's
  std::array<pruned_alternative, limits::saved_state_slots> alternatives{};  // the pruned search's
};

// What product keeps of one formula for the searches and the
// qualification. Written before a search starts; read only while any runs.
struct search_setup {
  int minty_nodes = 0;      // nodes of the i-graph, the extra node last
  int edges = 0;            // edges 1..edges of the edge list take part
  int form = 0;             // port-edge flags an accepted tree must hold exactly
  int real_node_count = 0;  // minty_nodes - 1: the network's own nodes
  int first_pruned_edge = 0;         // first edge after the anchor and the forced edges
  bool witness_from_start = false;   // keep the witness from the first pruned state on
  bool witness_when_it_pays = false;  // switch it on once the spanning checks waste states
};

extern search_state main_search;  // the main thread's search
extern search_setup setup;        // the formula being searched

}  // namespace trees
