#include "sparam/embedding.h"
// STUB: to be written.
namespace sparam {
std::array<int, limits::name_slots> norm_branch_list{};
int embed_denominators() { return 1; }
void trace_graph(int) {}
}  // namespace sparam
