// Every capacity of the program, named once. Tables are indexed from 1
// unless a comment says otherwise, so a table of capacity N has N + 1 slots
// where index 0 is unused.
#pragma once

namespace limits {

// Branch names: slots 0..103, 12 characters and a NUL each.
inline constexpr int name_slots = 104;
inline constexpr int name_length = 12;
inline constexpr int name_width = name_length + 1;

// Nodes: typed labels occupy at most 35 internal nodes, generated nodes
// raise the count to 43 and the extra node may follow as 44.
inline constexpr int max_label = 999;
inline constexpr int typed_node_limit = 35;      // map_node_label refuses from here
inline constexpr int generated_node_limit = 43;  // new_generated_node refuses from here
inline constexpr int max_nodes = 44;             // highest node number that can exist
inline constexpr int node_slots = max_nodes + 1; // index 0 unused

// Edge rows of the circuit tables.
inline constexpr int passive_rows = 67;
inline constexpr int passive_slots = passive_rows + 1;
inline constexpr int active_rows = 35;
inline constexpr int active_slots = active_rows + 1;

// What the statement reader lets through after each statement.
inline constexpr int passive_edge_limit = 60;  // rejected at 60 rows or more
inline constexpr int active_edge_limit = 30;   // rejected at 30 rows or more
inline constexpr int node_limit = 35;          // rejected at 35 nodes or more

// Figures printed by the resource report and the help.
inline constexpr int report_name_limit = 90;
inline constexpr int report_node_limit = 35;
inline constexpr int report_passive_limit = 60;
inline constexpr int report_active_limit = 30;

// Edge list of one topological function: edges 1..103.
inline constexpr int max_edges = 103;
inline constexpr int edge_slots = max_edges + 1;

// Saved alternatives of the tree search: one per contracted edge of a forest.
inline constexpr int saved_state_slots = max_nodes;

// Worker threads of the pruned search: at most this many beside the main
// thread; the search state each one cuts off for them (limits the depth of
// the cut); and the terms each worker may have ready before it waits for
// the main thread to store them (a power of 2).
inline constexpr int max_search_workers = 16;
inline constexpr int subproblem_slots = 16384;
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
inline constexpr int symbols = 104;              // exponent counters per term
inline constexpr int powers = 43;                // powers of s 0..42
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
inline constexpr int walk_stack_limit = 416;

static_assert(limits::max_nodes == limits::generated_node_limit + 1);

}  // namespace limits
