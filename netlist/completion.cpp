#include "netlist/reader.h"
// STUB: to be written.
namespace netlist {
int complete_netlist(bool) { return 1; }
void make_anchor_edge() {}
}  // namespace netlist
