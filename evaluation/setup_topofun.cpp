// One topological function evaluated into the term store of its slot: the
// edge list is begun, the store obtained for the symbols it can hold, the
// list finished and the two-graph enumeration run on it.
#include "evaluation/evaluate.h"

#include "catalogue/catalogue.h"
#include "formula/edge_list.h"
#include "ground/console.h"
#include "ground/limits.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "trees/enumeration.h"
#include "trees/term_store.h"

namespace evaluation {

void setup_topofun(int passive_count, int active_count, int actual_nodes, int topofun) {
  const int highest_symbol = formula::begin_edge_list(passive_count, active_count, actual_nodes, topofun);
  if (highest_symbol < 0) {
    if (topofun >= 0 && topofun < limits::topofun_count) trees::topofun_evaluated[topofun] = 0;
    return;
  }
  trees::term_store& store = trees::term_stores[topofun];
  if (trees::alloc_term_store(store, highest_symbol + 1)) {
    // alloc_term_store has said which block it could not get.
    trees::topofun_evaluated[topofun] = 0;
    return;
  }
  formula::finish_edge_list(passive_count, active_count, topofun);

  const int failed = trees::product(actual_nodes + 1, formula::edge_total, actual_nodes,
                                    catalogue::tree_form(topofun), passive_count + active_count, topofun);
  if (failed)
    console::write("insufficient memory to buffer common trees; remainder of function evaluation skipped\n");
  else if (ground::traced(ground::trace_bit::resources))
    console::print("opampcnt= %d\n", netlist::opampcnt);
}

}  // namespace evaluation
