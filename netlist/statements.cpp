#include "netlist/reader.h"
#include "app/console.h"
// STUB: to be written.
namespace netlist {
int read_netlist() { console::print("\ninput data:\n"); return 1; }
}  // namespace netlist
