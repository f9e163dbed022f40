/*
 * Holds the trace variables and answers rational_output(), which needs both the version's
 * rational_form and bit 4096.
 */
#include "ground/trace.h"

#include "ground/settings.h"

namespace ground {

std::uint32_t trace_bitmap = 0;
int netlist_number = 0;
int formula_tag = 0;

bool rational_output() { return settings.rational_form && traced(trace_bit::rational); }

void reset_trace_state() {
  trace_bitmap = 0;
  netlist_number = 0;
  formula_tag = 0;
}

}  // namespace ground
