// Every capacity of the program, named once. Tables are indexed from 1
// unless a comment says otherwise, so a table of capacity N has N + 1 slots
// where index 0 is unused.
//
// The capacities are a setting of each program, chosen when it is built,
// like the version settings: the three filters are built with the tables
// their messages, resource report and help describe; the front end is built
// with BRANTEL_LARGE_TABLES, tables for transistor-level small-signal models.
// Every table and loop below is written once in terms of these figures.
#pragma once

#include <cstdint>
#include <type_traits>

namespace limits {

struct capacities {
  int name_slots;          // branch-name slots 0..name_slots-1
  int typed_node_limit;    // map_node_label refuses from here
  int generated_node_limit;// new_generated_node refuses from here
  int passive_rows;        // rows of passive_edges
  int active_rows;         // rows of active_edges
  int passive_edge_limit;  // the statement reader rejects this many passive rows
  int active_edge_limit;   // ... this many active rows
  int node_limit;          // ... this many nodes
  int walk_stack_limit;    // depth of the normalizing-network walk
};

// The filters' tables.
inline constexpr capacities filter_capacities{104, 35, 43, 67, 35, 60, 30, 35, 416};
// The front end's tables: at least 256 elements and 128 nodes, with room
// for the nodes and edges their expansion generates.
inline constexpr capacities front_end_capacities{640, 160, 250, 407, 205, 400, 200, 160, 2048};

#if defined(BRANTEL_LARGE_TABLES)
inline constexpr capacities capacity = front_end_capacities;
#else
inline constexpr capacities capacity = filter_capacities;
#endif

// Branch names: 12 characters and a NUL each.
inline constexpr int name_slots = capacity.name_slots;
inline constexpr int name_length = 12;
inline constexpr int name_width = name_length + 1;

// Nodes: typed labels occupy at most typed_node_limit internal nodes (35 in
// the filters), generated nodes raise the count to generated_node_limit (43)
// and the extra node may follow (44).
inline constexpr int max_label = 999;
inline constexpr int typed_node_limit = capacity.typed_node_limit;
inline constexpr int generated_node_limit = capacity.generated_node_limit;
inline constexpr int max_nodes = generated_node_limit + 1;  // highest node number that can exist
inline constexpr int node_slots = max_nodes + 1;            // index 0 unused

// Edge rows of the circuit tables.
inline constexpr int passive_rows = capacity.passive_rows;
inline constexpr int passive_slots = passive_rows + 1;
inline constexpr int active_rows = capacity.active_rows;
inline constexpr int active_slots = active_rows + 1;

// What the statement reader lets through after each statement.
inline constexpr int passive_edge_limit = capacity.passive_edge_limit;  // rejected at this many rows or more
inline constexpr int active_edge_limit = capacity.active_edge_limit;
inline constexpr int node_limit = capacity.node_limit;

// Figures printed by the resource report and the help.
inline constexpr int report_name_limit = name_slots - 14;
inline constexpr int report_node_limit = node_limit;
inline constexpr int report_passive_limit = passive_edge_limit;
inline constexpr int report_active_limit = active_edge_limit;

// Edge list of one topological function: the anchor, the passive rows and
// the active rows (edges 1..103 in the filters).
inline constexpr int max_edges = passive_rows + active_rows + 1;
inline constexpr int edge_slots = max_edges + 1;
// Words of a set of edge numbers (bit e % 64 of word e / 64).
inline constexpr int edge_words = (edge_slots + 63) / 64;

// The narrowest signed integer that holds every node number, edge number
// and power of s: the saved states of the search and the terms handed
// between threads keep theirs in it.
using small_number = std::conditional_t<(edge_slots <= 127 && max_nodes <= 127), std::int8_t, std::int16_t>;

// Saved alternatives of the tree search: one per contracted edge of a forest.
inline constexpr int saved_state_slots = max_nodes;

// Worker threads of the pruned search: at most this many beside the main
// thread; the search state each one cuts off for them (limits the depth of
// the cut); and the terms each worker may have ready before it waits for
// the main thread to store them (a power of 2).
inline constexpr int max_search_workers = 16;
inline constexpr int subproblem_slots =
    16384 > (saved_state_slots + 1) * edge_slots ? 16384 : (saved_state_slots + 1) * edge_slots;
inline constexpr int worker_buffer_records = 32768;
inline constexpr int collection_batch = 65536;  // terms handed to the parallel collection at a time
// States the main thread searches alone before it splits the rest: below
// this a search is over before the workers would pay for themselves (the
// split and the threads cost about a millisecond, about what 8000 states
// take; searches of 200000 states and more ran 2 to 5 times faster, and
// splitting after 8000 instead of 25000 states took 4 to 16 per cent off
// the lattice of 3 sections and the hybrid-pi amplifier of 6 stages). The
// split goes deeper until there are this many subproblems per worker (or
// the table is full): enough to keep every worker busy while the main
// thread waits for the subproblem whose terms come next.
inline constexpr long split_after_states = 8000;
// The pruned search switches its witness common tree on after this many
// states, or at a doubling of it, when it has needed more than this many
// states per tree (see trees/pruned_search.cpp).
inline constexpr long witness_after = 64;
inline constexpr long witness_states_per_tree = 4;
// Term rows from which a store's hash buckets and chains are fetched ahead
// of the records stored into it (its bucket table then takes 512 KB).
inline constexpr int prefetched_store_rows = 65536;
inline constexpr int subproblems_per_worker = 256;

// Term stores.
inline constexpr int symbols = name_slots;       // exponent counters per term at most
inline constexpr int powers = max_nodes - 1;     // powers of s 0..max_nodes-2 (0..42 in the filters)
inline constexpr int initial_termlist_rows = 4472;
inline constexpr int initial_poly_rows = 104;
inline constexpr int store_slots = 10;
inline constexpr int topofun_count = 8;

// Worker threads, and the size from which a store's columns are worth
// giving to several of them.
inline constexpr int max_workers = 64;
inline constexpr int parallel_column_terms = 16384;

// Parameter functions.
inline constexpr int parameter_count = 32;

// Token buffer of the statement reader (127 characters and a NUL).
inline constexpr int token_capacity = 128;

// Stack of the normalizing-network walk.
inline constexpr int walk_stack_limit = capacity.walk_stack_limit;

// The filters' figures, which their messages and help print.
static_assert(filter_capacities.name_slots == 104 && filter_capacities.generated_node_limit + 1 == 44);
static_assert(filter_capacities.passive_rows + filter_capacities.active_rows + 1 == 103);
static_assert(filter_capacities.name_slots - 14 == 90);
static_assert(powers < 128 || !std::is_same_v<small_number, std::int8_t>);
static_assert(symbols % 4 == 0);

}  // namespace limits
