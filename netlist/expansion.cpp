#include "netlist/reader.h"
// STUB: to be written.
namespace netlist {
void expand_element(element_kind, bool, const unsigned*) {}
}  // namespace netlist
