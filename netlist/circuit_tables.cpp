/*
 * Holds the shared tables of the network as plain globals and gives the operations that fill and
 * classify them. Typed labels and generated nodes both draw on the same node_count, so internal
 * nodes are numbered in order of first appearance. Names are kept as text in numbered slots, and
 * equal texts are treated as one symbol once classify_branches has mapped them to their lowest
 * slot. That classification reads the names up to name_count, so it has to run after they are
 * stored.
 */
#include "netlist/circuit_tables.h"

#include <cstring>

#include "ground/console.h"

namespace netlist {

std::array<name_text, limits::name_slots> branch_name_list{};
int name_count = 1;
std::array<double, limits::name_slots> numeric_value{};
std::array<int, limits::node_slots> node_list{};
int node_count = 0;
int last_generated_label = 999;
std::array<passive_edge, limits::passive_slots> passive_edges{};
int passive_edge_count = 1;
int passive_count = 1;
std::array<active_edge, limits::active_slots> active_edges{};
int active_edge_count = 0;
std::array<int, limits::active_slots> mutual_flag{};
std::array<int, 4> port_labels{};
std::array<int, 4> port_nodes{};
std::array<int, 4> port_terminal_unused{};
int normalization = 0;
std::array<int, 2> n1_network{};
std::array<int, 2> n2_network{};
std::array<int, limits::parameter_count> selection_flags{};
int negate_next = 0;
int opampcnt = 0;
int actual_nodes = 0;
std::array<int, limits::name_slots> branchmap{};
std::array<int, limits::name_slots> fmap{};
std::array<int, limits::name_slots> powermap{};
std::array<int, limits::name_slots> ohm_unit_factors{};
std::array<int, limits::name_slots> ohm_unit_list{};
int ohm_unit_count = 0;

void clear_circuit_tables() {
  branch_name_list = {};
  name_count = 1;
  numeric_value = {};
  node_list = {};
  node_count = 0;
  last_generated_label = 999;
  passive_edges = {};
  passive_edge_count = 1;
  passive_count = 1;
  active_edges = {};
  active_edge_count = 0;
  mutual_flag = {};
  port_labels = {};
  port_nodes = {};
  port_terminal_unused = {};
  normalization = 0;
  n1_network = {};
  n2_network = {};
  selection_flags = {};
  negate_next = 0;
  opampcnt = 0;
  actual_nodes = 0;
  branchmap = {};
  fmap = {};
  powermap = {};
  ohm_unit_factors = {};
  ohm_unit_list = {};
  ohm_unit_count = 0;
}

// Winding back the counts is enough for names and edge rows, since old entries past a count are
// ignored. Names and passive edges restart at 1, not 0, because slot 1 and row 1 are kept for the
// anchor edge. Selection flags become 1 here, whereas clear_circuit_tables leaves them 0.
void reset_circuit_tables() {
  negate_next = 0;
  normalization = 0;
  n1_network = {0, 0};
  n2_network = {0, 0};
  opampcnt = 0;
  passive_edge_count = 1;
  name_count = 1;
  node_count = 0;
  last_generated_label = 999;
  active_edge_count = 0;
  node_list.fill(0);
  selection_flags.fill(1);
  numeric_value.fill(0.0);
  mutual_flag.fill(0);
}

namespace {
void node_limit_message() {
  console::print("number of nodes(= %d) exceeds limit of %d\n or improper input applied\n", node_count,
                 limits::node_limit - 1);
}
}  // namespace

int map_node_label(unsigned label) {
  // Labels are read as unsigned 32-bit values; testing them unsigned keeps a
  // wrapped huge label from passing as a small negative one.
  if (label > static_cast<unsigned>(limits::max_label)) {
    console::print("node label %u must be less than 1000\n", label);
    return 1;
  }
  const int wanted = static_cast<int>(label);
  // The search stops at node_count because unused entries hold 0, which is also a valid typed
  // label. From an empty table, labels 5, 0, 5 give nodes 1, 2, 1.
  for (int n = 1; n <= node_count; ++n)
    if (node_list[n] == wanted) return n;
  // Tested after the search, so a label already known still resolves when the table is full.
  if (node_count >= limits::typed_node_limit) {
    node_limit_message();
    return 1;
  }
  ++node_count;
  node_list[node_count] = wanted;
  return node_count;
}

int new_generated_node() {
  if (node_count >= limits::generated_node_limit) {
    console::print("number of nodes(= %d) exceeds limit of %d\n or improper input applied\n", node_count,
                   limits::generated_node_limit - 1);
    return 1;
  }
  ++node_count;
  // Counting on from 999 makes the first generated label 1000, which no typed label can equal.
  ++last_generated_label;
  node_list[node_count] = last_generated_label;
  return node_count;
}

const char* name_of(int k) {
  if (k < 0 || k >= limits::name_slots) return "";
  return branch_name_list[k].data();
}

void set_name(int k, const char* text) {
  if (k < 0 || k >= limits::name_slots) return;
  name_text& slot = branch_name_list[k];
  std::size_t n = std::strlen(text);
  // Names that differ only beyond the cut become the same symbol, as later comparisons see the
  // stored text.
  if (n > static_cast<std::size_t>(limits::name_length)) n = limits::name_length;
  std::memcpy(slot.data(), text, n);
  slot[n] = '\0';
}

int find_branch(int k) {
  if (k >= 1 && k <= name_count) {
    // Scanning upwards yields the lowest match; a valid k matches itself at the latest, so the
    // message below is reached only for k out of range.
    for (int i = 1; i <= name_count; ++i)
      if (std::strcmp(branch_name_list[i].data(), branch_name_list[k].data()) == 0) return i;
  }
  console::print("can't find %s <=> branch[%d] in %d branches\n", name_of(k), k, name_count);
  return k;
}

void classify_branches() {
  const int last = name_count < limits::name_slots ? name_count : limits::name_slots - 1;
  for (int i = 1; i <= last; ++i) branchmap[i] = find_branch(i);
  ohm_unit_factors.fill(0);
  ohm_unit_count = 0;
  for (int i = 1; i <= last; ++i) {
    const char c = branch_name_list[branchmap[i]][0];
    powermap[i] = (c == 'c' || c == 'C' || c == 'l' || c == 'L' || c == 'm' || c == 'M') ? 1 : 0;
    fmap[i] = c == 'a' ? 16 : (c == 'o' || c == 'O') ? 1 : 0;
    // Listing a symbol only at its lowest slot avoids duplicates: names x, R1, C1, R1 give
    // branchmap 1, 2, 3, 2 and a list holding just 2.
    if (branchmap[i] == i &&
        (c == 'r' || c == 'R' || c == 'z' || c == 'Z' || c == 'l' || c == 'L' || c == 'm' || c == 'M'))
      ohm_unit_list[ohm_unit_count++] = i;
  }
}

}  // namespace netlist
