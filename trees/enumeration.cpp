#include "trees/enumeration.h"

#include <algorithm>

#include "ground/console.h"
#include "ground/trace.h"
#include "catalogue/catalogue.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "trees/parallel_search.h"
#include "trees/pruned_search.h"
#include "trees/search_split.h"
#include "trees/term_collection.h"
#include "trees/term_store.h"

namespace trees {

namespace {
// A build for reference measurements and equivalence tests keeps only the
// full search.
#ifdef BRANTEL_FAITHFUL_ENUMERATION
constexpr bool pruned_search_built = false;
#else
constexpr bool pruned_search_built = true;
#endif
}  // namespace

constinit search_state main_search;
constinit search_setup setup;
constinit test_controls controls;

namespace {

using namespace formula;

static_assert(sizeof(long) >= 8, "the tree counts of trace bit 64 need 64 bits");

bool is_forced(int e) { return (dmap[e] & edge_class::forced) != 0; }

// What a pruned search's trees are known to give, from its edge list.
// every_term_new: no two trees give the same term. The search contracts the
// forced edges, which follow the anchor, without an alternative, so two of
// its trees with the same anchor choice agree on every forced edge, and two
// different trees differ in an ordinary edge (the anchor is one). That is a
// different symbol product when every edge is ordinary or forced, and the
// ordinary edges carry different symbols, each one the store's rows count.
// in_column_order: besides, the ordinary edges' symbols rise with the edge
// numbers. The search decides the edges in their order, contracted before
// deleted, and delivers its trees in that order (the split search too), so
// their edge sets, and with them their exponent vectors, come in
// descending lexicographic order, and so does each column's part of them.
struct tree_terms {
  bool every_term_new = true;
  bool in_column_order = true;
};
tree_terms terms_of_trees(int edges, const term_store& store) {
  tree_terms known;
  std::array<bool, limits::symbols> carried{};
  int last_symbol = -1;
  for (int e = 1; e <= edges; ++e) {
    if (dmap[e] == edge_class::ordinary) {
      const int symbol = dbranchmap[e];
      if (symbol < 0 || symbol >= store.row_counters || carried[static_cast<std::size_t>(symbol)]) return {false, false};
      carried[static_cast<std::size_t>(symbol)] = true;
      if (symbol < last_symbol) known.in_column_order = false;
      last_symbol = symbol;
    } else if (!is_forced(e) || (dmap[e] & ~edge_class::forced) != 0) {
      return {false, false};
    }
  }
  return known;
}

// The argument counts and every index the search takes from the edge list
// must lie inside the tables; setup_topofun only builds lists that do.
bool search_fits_tables(int minty_nodes, int edges) {
  if (minty_nodes < 1 || minty_nodes > limits::max_nodes) return false;
  if (edges < 0 || edges > limits::max_edges) return false;
  auto node_ok = [minty_nodes](int n) { return n >= 1 && n <= minty_nodes; };
  for (int e = 1; e <= edges; ++e) {
    if (!node_ok(i_node1[e]) || !node_ok(i_node2[e]) || !node_ok(v_node1[e]) || !node_ok(v_node2[e])) return false;
    if (d0[e] < 0 || d0[e] >= limits::name_slots) return false;
  }
  return true;
}

void push_state(search_state& state) {
  // Unreachable guard: the depth is bounded by the edges of a forest.
  if (state.stack_depth >= limits::saved_state_slots) return;
  saved_state& entry = state.saved_states[state.stack_depth++];
  std::copy_n(state.edge_status.begin() + 1, setup.edges, entry.edge_status.begin() + 1);
  std::copy_n(state.node_label.begin() + 1, setup.minty_nodes, entry.node_label.begin() + 1);
}

void pop_state(search_state& state) {
  const saved_state& entry = state.saved_states[--state.stack_depth];
  std::copy_n(entry.edge_status.begin() + 1, setup.edges, state.edge_status.begin() + 1);
  std::copy_n(entry.node_label.begin() + 1, setup.minty_nodes, state.node_label.begin() + 1);
  int highest = 0;
  for (int n = 1; n <= setup.minty_nodes; ++n) highest = std::max(highest, state.node_label[n]);
  state.next_label = highest + 1;
}

int lowest_free_edge(const search_state& state) {
  for (int e = 1; e <= setup.edges; ++e)
    if (state.edge_status[e] == edge_state::free) return e;
  return 0;
}

int undeleted_edges(const search_state& state) {
  int count = 0;
  for (int e = 1; e <= setup.edges; ++e)
    if (state.edge_status[e] != edge_state::deleted) ++count;
  return count;
}

}  // namespace

// Labels stay dense (1..next_label-1) so that "every node has label 1" means
// one spanning tree.
contraction contract(search_state& state, int e) {
  state.edge_status[e] = edge_state::contracted;
  const int a = formula::i_node1[e];
  const int b = formula::i_node2[e];
  if (a == b) return contraction::cycle;
  std::array<int, limits::node_slots>& node_label = state.node_label;
  const int la = node_label[a];
  const int lb = node_label[b];
  if (la == 0 && lb == 0) {
    node_label[a] = node_label[b] = state.next_label++;
    return contraction::grown;
  }
  if (la == 0) {
    node_label[a] = lb;
  } else if (lb == 0) {
    node_label[b] = la;
  } else if (la == lb) {
    return contraction::cycle;
  } else {
    const int lo = std::min(la, lb);
    const int hi = std::max(la, lb);
    for (int n = 1; n <= setup.minty_nodes; ++n) {
      if (node_label[n] > hi) --node_label[n];
      else if (node_label[n] == hi) node_label[n] = lo;
    }
    --state.next_label;
  }
  for (int n = 1; n <= setup.minty_nodes; ++n)
    if (node_label[n] != 1) return contraction::grown;
  return contraction::spanning;
}

namespace {

void print_raw_tree_head(const search_state& state) {
  console::print(" raw i-tree no. %5d edges:", static_cast<int>(state.raw_tree_count));
  for (int e = 2; e <= setup.edges; ++e)
    if (state.edge_status[e] == edge_state::contracted) console::print("%3d(%s) ", e, netlist::name_of(d0[e]));
}

const char* tree_kind_text(int form) { return form == 2 ? "2" : form == 0 ? "1" : "3"; }

void print_graph(const edge_column& node1, const edge_column& node2) {
  console::write("name:edge#,nameindex,node1,#node2#\n");
  for (int i = 1; i <= setup.edges; ++i)
    console::print("%5s: d0[%3d]=%3d, d1=%3d, d2=%3d\n", netlist::name_of(d0[i]), i, d0[i], node1[i], node2[i]);
}

void print_edge_tables() {
  console::write("i d0[i] dmap[i] fmap[d0[i]] dpowermap[i] powermap[d0[i]] dbranchmap[i] branchmap[d0[i]]\n");
  for (int i = 1; i <= setup.edges; ++i) {
    const int name = d0[i];
    console::print("%2d %2d %2d %2d %2d %2d %2d %2d\n", i, name, dmap[i], netlist::fmap[name], dpowermap[i],
                   netlist::powermap[name], dbranchmap[i], netlist::branchmap[name]);
  }
  console::print("only %s-trees are accepted\n", tree_kind_text(setup.form));
  console::write("i-graph to generate i-trees:\n");
  print_graph(i_node1, i_node2);
  console::write("\n\n");
  console::write("v-graph to check i-trees:\n");
  print_graph(v_node1, v_node2);
  console::write("\n");
  static const std::array<char, 1025> blanks = [] {
    std::array<char, 1025> text{};
    text.fill(' ');
    text[1024] = '\0';
    return text;
  }();
  console::write(blanks.data());
  console::write("\n");
}

// Both counts are longs: the raw trees of a large network pass 2^31 (the
// pruned search counts the branches it leaves out without visiting them),
// and a long run may deliver that many common trees.
void print_counts() {
  console::print("raw i-trees  evaluated:%9ld\n", main_search.raw_tree_count);
  console::print("qualified common trees:%9ld\n", main_search.common_tree_count);
}

void give_up_store(int topofun) {
  free_term_store(term_stores[topofun]);
  topofun_evaluated[topofun] = 0;
}

// The raw-tree count at the accepted tree number `delivered` of a pruned
// search that did not keep it: the same search again, counting, up to that
// tree.
void recount_raw_trees(long delivered) {
  main_search.count_raw_trees = true;
  main_search.enum_state = search_phase::not_started;
  long found = 0;
  next_common_tree(main_search);
  while (main_search.enum_state == search_phase::tree_delivered && ++found < delivered) next_common_tree(main_search);
}

}  // namespace

void next_i_tree(search_state& state) {
  bool backtracking;
  if (state.enum_state == search_phase::not_started) {
    state.enum_state = search_phase::tree_delivered;
    state.edge_status.fill(edge_state::free);
    state.node_label.fill(0);
    state.stack_depth = 0;
    state.next_label = 1;
    state.raw_tree_count = 0;
    backtracking = false;
  } else if (state.enum_state == search_phase::tree_delivered) {
    backtracking = true;  // the tree delivered last time is used up
  } else {
    state.enum_state = search_phase::exhausted;
    return;
  }

  for (;;) {
    if (backtracking) {
      // The bottom entry deletes the anchor edge, the only edge at the extra
      // node: it can never give a tree and is left alone.
      if (state.stack_depth <= 1) {
        state.enum_state = search_phase::exhausted;
        return;
      }
      pop_state(state);
      backtracking = false;
    }

    const int e = lowest_free_edge(state);
    if (e == 0) {
      backtracking = true;
      continue;
    }
    if (!is_forced(e)) {
      state.edge_status[e] = edge_state::deleted;
      if (undeleted_edges(state) >= setup.minty_nodes - 1) push_state(state);
    }

    switch (contract(state, e)) {
      case contraction::cycle:
        backtracking = true;
        break;
      case contraction::grown:
        break;
      case contraction::spanning:
        ++state.raw_tree_count;
        if (ground::traced(ground::trace_bit::raw_trees)) print_raw_tree_head(state);
        if (qualify_tree(state)) return;  // enum_state stays tree_delivered
        backtracking = true;
        break;
    }
  }
}

int term_of_tree(const search_state& state, int* symbol_edges, int& power) {
  power = 0;
  int count = 0;
  for (int t = 1; t <= state.tree_edge_count; ++t) {
    const int e = state.tree_edges[t];
    power += dpowermap[e];
    if (dmap[e] == edge_class::ordinary) symbol_edges[count++] = e;
  }
  return count;
}

int product(int minty_nodes, int edges, int actual_nodes, int form, int /*element_count*/, int topofun) {
  using ground::traced;
  namespace bit = ground::trace_bit;
  if (traced(bit::mask_fa))
    console::print("product:: minty_nodes:%d, edges:%d, actual_nodes:%d, form:%d, topofun:%d\n", minty_nodes, edges,
                   actual_nodes, form, topofun);
  if (topofun < 0 || topofun >= limits::topofun_count) return 1;
  if (!search_fits_tables(minty_nodes, edges)) {
    // Not reachable through setup_topofun, which refuses such networks first.
    give_up_store(topofun);
    return 1;
  }

  search_state& state = main_search;
  state.common_tree_count = 0;
  state.enum_state = search_phase::not_started;
  // The pruned search, where it applies, adds its part below.
  setup = {.minty_nodes = minty_nodes, .edges = edges, .form = form, .real_node_count = minty_nodes - 1};

  if (traced(bit::mask_ba)) print_edge_tables();

  // The traces of every raw tree, of every accepted tree's permutations and
  // of every term offered run the search, the sign and the insertion as
  // written; an edge list of another shape needs the full search too.
  const bool literal = !pruned_search_built || traced(bit::raw_trees | bit::permutations | bit::term_lines);
  const bool pruned = !literal && pruned_search_applies();
  state.count_raw_trees = traced(bit::resources);
  void (*const advance)(search_state&) = pruned ? next_common_tree : next_i_tree;
  // Worker threads only where nothing is printed during the search (the
  // raw-tree counts of bit 64 and its growth messages come in the order of
  // one thread's search), and only for a search still going after a while.
  const bool may_split = pruned && !state.count_raw_trees && search_workers() >= 1;
  if (may_split) pause_search_after(state, split_after_states());

  std::array<int, limits::node_slots> symbol_edges{};
  term_store& store = term_stores[topofun];
  auto give_up = [&](int failed) {
    console::progress_end();
    give_up_store(topofun);
    finish_collecting(store);
    if (pruned && !state.count_raw_trees) recount_raw_trees(state.common_tree_count);
    console::write("insufficient memory for combining admittance terms\n");
    print_counts();
    return failed;
  };
  if (!literal) {
    const tree_terms known = pruned ? terms_of_trees(edges, store) : tree_terms{false, false};
    begin_collecting(store, known.every_term_new, known.in_column_order);
  }
  console::progress_start(catalogue::topofun_names[topofun]);
  advance(state);
  while (state.enum_state == search_phase::tree_delivered) {
    ++state.common_tree_count;
    console::progress_update(state.common_tree_count);
    const int sign = literal ? tree_sign(state) : tree_sign_by_cycles(state);
    int term_power = 0;
    const int symbol_count = term_of_tree(state, symbol_edges.data(), term_power);
    if (traced(bit::raw_trees)) {
      console::write(" accepted tree edges:");
      for (int s = 0; s < symbol_count; ++s)
        console::print("%3d,%3d(%s) ", symbol_edges[s], d0[symbol_edges[s]], netlist::name_of(d0[symbol_edges[s]]));
      console::write("\n");
    }
    if (const int failed = insert_term(sign, term_power, symbol_count, symbol_edges.data(), store)) {
      pause_search_after(state, 0);
      return give_up(failed);
    }
    advance(state);
  }
  pause_search_after(state, 0);
  if (state.enum_state == search_phase::paused)
    if (const int failed = finish_search_in_parallel(store)) return give_up(failed);
  console::progress_end();
  finish_collecting(store);
  if (traced(bit::resources)) print_counts();
  return 0;
}

void reset_enumeration() {
  main_search = {};
  setup = {};
}

}  // namespace trees
