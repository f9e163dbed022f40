#include "netlist/circuit_tables.h"
// STUB: to be written.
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
void reset_circuit_tables() {}
int map_node_label(unsigned) { return 1; }
int new_generated_node() { return 1; }
int find_branch(int k) { return k; }
void classify_branches() {}
const char* name_of(int) { return ""; }
void set_name(int, const char*) {}
}  // namespace netlist
