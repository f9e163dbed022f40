// The numerators of the scattering parameters need the conjugate immittances
// of the normalizing networks. On the imaginary axis the conjugate of a
// reactance is its negative, so every capacitor and inductor reached by the
// normalizing-network walk is turned into its negative with a negative
// impedance converter, and every mutual inductance model is negated by
// reversing the outputs of its two coupling sources.
#include "ground/console.h"
#include "ground/trace.h"
#include "netlist/circuit_tables.h"
#include "sparam/embedding.h"

namespace sparam {

namespace {

// What one negative impedance converter adds: an op-amp "o", two unit
// elements "a" and two generated nodes.
constexpr table_growth converter_growth{3, 2, 2, 1};

// A passive element of a normalizing network that conjugation negates: a
// capacitor or inductor. Resistive elements and the symbol edges of a
// mutual inductance (negated through its sources instead) stay.
bool negated_passive_name(int name) {
  if (name < 1 || name >= limits::name_slots || norm_branch_list[name] != 1) return false;
  const char c = netlist::name_of(name)[0];
  return c == 'c' || c == 'C' || c == 'l' || c == 'L';
}

}  // namespace

void negate_passive_element(int edge) {
  using namespace netlist;
  if (ground::traced(ground::trace_bit::entries)) console::write("negate_passive_element entered\n");
  // conjugate_normalizing_networks has checked the whole conjugation; this
  // only keeps a call of its own from writing past the tables.
  if (edge < 1 || edge > passive_edge_count || !growth_fits(converter_growth, node_count)) return;

  const int a = passive_edges[edge].node1;
  const int b = passive_edges[edge].node2;
  const int m1 = new_generated_node();
  passive_edges[edge].node2 = m1;

  // The op-amp's input holds m1 at the potential of b, so the element still
  // sees the voltage from a to b; its output and the two unit elements send
  // the element's current back into a with the opposite sign.
  ++opampcnt;
  const int opamp = append_name("o");
  const int m2 = new_generated_node();
  append_active(opamp, a, m2, m1, b);
  append_passive(append_name("a"), b, m2);
  append_passive(append_name("a"), m1, m2);
}

void negate_active_element(int edge) {
  using namespace netlist;
  if (ground::traced(ground::trace_bit::entries)) console::write("negate_active_element entered\n");
  if (edge < 1 || edge > active_edge_count) return;
  active_edge& row = active_edges[edge];
  const int plus_out = row.plus_out;
  row.plus_out = row.minus_out;
  row.minus_out = plus_out;
}

int conjugate_normalizing_networks() {
  using namespace netlist;
  if (ground::traced(ground::trace_bit::entries)) console::write("conjugate_normalizing_networks entered\n");

  // Only what the walk marked before the embedding is examined; the rows
  // appended below are not.
  const int names = name_count;
  const int passive_rows = passive_edge_count;
  const int active_rows = active_edge_count;

  // Every passive row is examined once, under its own name, so counting the
  // rows that qualify gives exactly the converters the loop below makes.
  int converters = 0;
  for (int j = 1; j <= passive_rows; ++j) {
    const int name = passive_edges[j].name;
    if (name <= names && negated_passive_name(name)) ++converters;
  }
  const table_growth growth{converter_growth.names * converters, converter_growth.nodes * converters,
                            converter_growth.passive * converters, converter_growth.active * converters};
  if (!growth_fits(growth, node_count - 1)) {
    console::write("scattering parameters skipped: the conjugated normalizing networks exceed the table limits\n");
    return 1;
  }

  --node_count;  // the extra node; it follows the new nodes again below
  for (int i = 1; i <= names; ++i) {
    const int mark = norm_branch_list[i];
    if (mark == 1) {
      if (!negated_passive_name(i)) continue;
      for (int j = 1; j <= passive_rows; ++j)
        if (passive_edges[j].name == i) negate_passive_element(j);
    } else if (mark < 0) {
      // Only the two coupling sources of a mutual inductance model carry the
      // flag; other controlled sources and op-amps are not reactive.
      for (int j = 1; j <= active_rows; ++j)
        if (active_edges[j].name == i && mutual_flag[j] == 1) negate_active_element(j);
    }
  }

  remake_anchor_edge();
  classify_branches();
  if (ground::traced(ground::trace_bit::input_dump))
    print_embedding_dump("this includes embedding circuitry for evaluating the numerators of the scattering "
                         "parameters.\n");
  return 0;
}

}  // namespace sparam
