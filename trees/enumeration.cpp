#include "trees/enumeration.h"
// STUB: to be written.
namespace trees {
int enum_state = 0;
std::array<int, limits::edge_slots> edge_status{};
std::array<int, limits::node_slots> node_label{};
int next_label = 1;
int stack_depth = 0;
long raw_tree_count = 0;
long common_tree_count = 0;
std::array<int, limits::node_slots> tree_edges{};
int tree_edge_count = 0;
int product(int, int, int, int, int, int) { return 1; }
void next_i_tree() { enum_state = 2; }
}  // namespace trees
