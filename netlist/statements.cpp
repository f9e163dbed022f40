// The statement loop of one netlist: reads a keyword, echoes it, picks the
// statement by its first one or two characters, reads the arguments and
// fills the circuit tables. Every read that meets the end of the input ends
// the run; so does every error, since nothing here tries to recover.
// Besides, it warns on standard error where the input is probably not what
// was meant (reader_warnings.cpp words the warnings).
#include <array>
#include <cstring>
#include <utility>

#include "ground/console.h"
#include "ground/trace.h"
#include "ground/limits.h"
#include "catalogue/catalogue.h"
#include "help/help_text.h"
#include "netlist/circuit_tables.h"
#include "netlist/lexer.h"
#include "netlist/reader.h"

namespace netlist {

namespace {

// State of the statement loop, reset for every netlist.
struct reader_state {
  bool port_seen = false;       // an "f" statement was read
  bool parameter_seen = false;  // a "p" statement has cleared the default selection
  int value_target = 1;         // name slot the next "v" statement writes
  bool reading = true;          // cleared by the end statement
  // For the warnings only:
  bool input_ended = false;     // a read met the end of the input before its item
  int netlist_line = 0;         // input line of the netlist's first keyword, 0 before it
  int value_line = 0;           // line of the "v" that last wrote value_target, 0 if none
  double value = 0.0;           // the value it wrote
  int pending_line = 0;         // line of a "v" whose target no element has taken yet, 0 if none
  std::array<char, limits::name_width> last_keyword{};  // keyword of the last statement other than "v"
  std::array<char, limits::name_width> between{};       // that keyword when the pending "v" was read
};

reader_state state;

// The statements the keyword can select, in the order they are tested.
enum class statement {
  four_node, mutual, gyrator, port, parameter, one_port, normalization,
  end, help, trace, value, negation, unrecognized
};

bool is_one_of(char c, const char* letters) {
  for (; *letters != '\0'; ++letters)
    if (c == *letters) return true;
  return false;
}

statement classify(char c0, char c1) {
  if ((is_one_of(c0, "gGrR") && is_one_of(c1, "mM")) || is_one_of(c0, "oOuUbB")) return statement::four_node;
  if (is_one_of(c0, "mM")) return statement::mutual;
  if (is_one_of(c0, "gG") && is_one_of(c1, "yY")) return statement::gyrator;
  if (is_one_of(c0, "fF")) return statement::port;
  if (is_one_of(c0, "pP")) return statement::parameter;
  if (is_one_of(c0, "gGzZyYrRlLcC")) return statement::one_port;
  if (is_one_of(c0, "nN")) return statement::normalization;
  if (is_one_of(c0, "eE")) return statement::end;
  if (is_one_of(c0, "hH")) return statement::help;
  if (is_one_of(c0, "tT")) return statement::trace;
  if (is_one_of(c0, "vV")) return statement::value;
  if (is_one_of(c0, "xX")) return statement::negation;
  return statement::unrecognized;
}

element_kind four_node_kind(char c0) {
  switch (c0) {
    case 'g': case 'G': return element_kind::gm;
    case 'r': case 'R': return element_kind::ccvs;
    case 'o': case 'O': return element_kind::opamp;
    case 'u': case 'U': return element_kind::vcvs;
    default: return element_kind::cccs;  // b, B
  }
}

// Marks the end of the input met inside a statement; the statement then
// returns 1.
int input_ended() {
  state.input_ended = true;
  return 1;
}

constexpr const char* label_hint = "node labels are whole numbers";

// Reads count node labels, echoing each, and the line of each; -1 when the
// input ends first.
int read_labels(unsigned* labels, int* lines, int count) {
  for (int k = 0; k < count; ++k) {
    const int result = read_unsigned(labels[k]);
    warn_unsigned("node label", label_hint, labels[k]);
    if (result < 0) return -1;
    lines[k] = last_item().line;
    console::print("%u", labels[k]);
  }
  return 0;
}

void warn_labels_above_limit(const unsigned* labels, const int* lines, int count) {
  for (int k = 0; k < count; ++k) warn_label_above_limit(lines[k], labels[k]);
}

// Reads the labels of an element and expands it, consuming a pending "x".
int element_statement(element_kind kind) {
  std::array<unsigned, 4> labels{};
  std::array<int, 4> lines{};
  const int count = kind == element_kind::one_port ? 2 : 4;
  if (read_labels(labels.data(), lines.data(), count) < 0) return input_ended();
  const bool negated = negate_next == 1;
  negate_next = 0;
  // A negated four-terminal element has its output terminals exchanged.
  if (negated && count == 4) {
    std::swap(labels[0], labels[1]);
    std::swap(lines[0], lines[1]);
  }
  const int symbol_slot = name_count + 1;
  expand_element(kind, negated, labels.data());
  warn_labels_above_limit(labels.data(), lines.data(), count);
  if (state.pending_line != 0 && state.value_target == symbol_slot) {
    console::warn(state.pending_line, "value %g goes to %s, the element after it (a v statement gives its value to "
                  "the element just before it, and '%s' stands between)", state.value, name_of(symbol_slot),
                  state.between.data());
    state.pending_line = 0;
  }
  return 0;
}

int port_statement() {
  if (state.port_seen) {
    console::print("error-- more than one port indicator is used\n");
    return 1;
  }
  state.port_seen = true;
  std::array<unsigned, 4> labels{};
  std::array<int, 4> lines{};
  if (read_labels(labels.data(), lines.data(), 4) < 0) return input_ended();
  for (int k = 0; k < 4; ++k) port_labels[k] = static_cast<int>(labels[k]);
  for (int k = 0; k < 4; ++k) port_nodes[k] = map_node_label(labels[k]);
  warn_labels_above_limit(labels.data(), lines.data(), 4);
  return 0;
}

int parameter_statement() {
  if (!state.parameter_seen) {
    state.parameter_seen = true;
    selection_flags.fill(0);
  }
  std::array<char, limits::token_capacity> word{};
  int length = 0;
  if (read_token(length, limits::token_capacity, word.data()) < 0) return input_ended();
  console::print("%s", word.data());
  const int row = catalogue::find_parameter(word.data());
  if (row >= 0)
    selection_flags[row] = 1;
  else
    console::print(" %s does not match the list of parameter names, see help info.\n", word.data());
  return 0;
}

int normalization_statement(char c1) {
  if (c1 == '\0') {
    unsigned value = 0;
    const int result = read_unsigned(value);
    warn_unsigned("normalization", "the normalization is a whole number: 0, 1, 2 ...", value);
    if (result < 0) return input_ended();
    console::print("%u", value);
    normalization = static_cast<int>(value);
    return 0;
  }
  if (c1 == '1' || c1 == '2') {
    std::array<unsigned, 2> labels{};
    std::array<int, 2> lines{};
    if (read_labels(labels.data(), lines.data(), 2) < 0) return input_ended();
    std::array<int, 2>& network = c1 == '1' ? n1_network : n2_network;
    network[0] = map_node_label(labels[0]);
    network[1] = map_node_label(labels[1]);
    warn_labels_above_limit(labels.data(), lines.data(), 2);
    return 0;
  }
  console::print("n1 node# node#  or n2 node# node# is proper usage for\n");
  console::print("scattering parameter normalizing network references\n");
  help::print_help();
  return 1;
}

// Where the value of a "v" statement goes when that is not the element
// just before it, and a second value for the same element.
void warn_value_target(int line, double value) {
  if (state.value_line != 0)
    console::warn(line, "value %g replaces the value %g given on line %d (a second v statement for the same element "
                  "overwrites the first)", value, state.value, state.value_line);
  state.value_line = line;
  state.value = value;
  if (state.value_target == 1) {
    // Only a "v" before any other statement writes slot 1, the name of the
    // anchor edge, which no result uses.
    console::warn(line, "value %g belongs to no element (a v statement gives its value to the element just before "
                  "it, and none comes before this one)", value);
  } else if (state.value_target > name_count) {
    // The slot of a statement that is no element: the next element takes it.
    state.pending_line = line;
    state.between = state.last_keyword;
  }
}

int trace_statement() {
  unsigned value = 0;
  const int result = read_unsigned(value);
  warn_unsigned("trace value", "the trace value is a whole number, a sum of the trace bits", value);
  if (result < 0) return input_ended();
  console::print("%u", value);
  ground::trace_bitmap = value;
  return 0;
}

int value_statement() {
  double value = 0.0;
  const int result = read_number(value);
  warn_value(value);
  if (result < 0) return input_ended();
  console::print("%g", value);
  // The target is always a slot the next element can take, well inside the table.
  if (state.value_target >= 0 && state.value_target < limits::name_slots)
    numeric_value[state.value_target] = value;
  warn_value_target(last_item().line, value);
  return 0;
}

// Carries out one statement whose keyword is already stored in the next free
// name slot. 1 ends the run.
int run_statement(const char* keyword) {
  const char c0 = keyword[0];
  const char c1 = c0 == '\0' ? '\0' : keyword[1];
  switch (classify(c0, c1)) {
    case statement::four_node: return element_statement(four_node_kind(c0));
    case statement::mutual: return element_statement(element_kind::mutual);
    case statement::gyrator: return element_statement(element_kind::gyrator);
    case statement::port: return port_statement();
    case statement::parameter: return parameter_statement();
    case statement::one_port: return element_statement(element_kind::one_port);
    case statement::normalization: return normalization_statement(c1);
    case statement::end:
      if (state.pending_line != 0)
        console::warn(state.pending_line, "value %g goes to no element (a v statement gives its value to the element "
                      "just before it, '%s' stands between, and no element follows)", state.value,
                      state.between.data());
      make_anchor_edge();
      state.reading = false;
      return 0;
    case statement::help: help::print_help(); return 1;
    case statement::trace: return trace_statement();
    case statement::value: return value_statement();
    case statement::negation: negate_next = 1; return 0;
    case statement::unrecognized: break;
  }
  console::print("unrecognized element prefix-- '%s': must be r,l,c,g,y,z,gm,gy,o,u,b,rm,m,n,p,f,e,v,x\n",
                 keyword);
  console::print("h as input prints help\n");
  return 1;
}

// 1 with the message when the tables have passed a limit.
int check_limits() {
  if (passive_edge_count >= limits::passive_edge_limit) {
    console::print("number of one-port elements(= %d) exceeds limit of %d\n or improper input applied\n",
                   passive_edge_count, limits::passive_edge_limit - 1);
    return 1;
  }
  if (active_edge_count >= limits::active_edge_limit) {
    console::print("number of two-port elements(= %d) exceeds limit of %d\n or improper input applied\n",
                   active_edge_count, limits::active_edge_limit - 1);
    return 1;
  }
  if (node_count >= limits::node_limit) {
    console::print("number of nodes(= %d) exceeds limit of %d\n or improper input applied\n", node_count,
                   limits::node_limit - 1);
    return 1;
  }
  return 0;
}

}  // namespace

int read_netlist() {
  console::print("\ninput data:\n");
  ++ground::netlist_number;
  ground::trace_bitmap = 0;
  reset_circuit_tables();
  state = reader_state{};

  while (state.reading) {
    std::array<char, limits::token_capacity> word{};
    int length = 0;
    if (read_token(length, limits::token_capacity, word.data()) < 0) {
      warn_input_end(state.netlist_line);
      return 1;
    }
    if (state.netlist_line == 0) state.netlist_line = last_item().line;
    if (length > limits::name_length) {
      console::print("following branch name was truncated to %d characters:\n", limits::name_length);
      word[limits::name_length] = '\0';
    }
    // The keyword goes into the next free slot, which an element then keeps
    // as its symbol. The limit check after every statement keeps that slot
    // inside the table.
    const int slot = name_count + 1;
    set_name(slot, word.data());
    const char* keyword = name_of(slot);
    console::print("%s", keyword);
    if (keyword[0] != 'v' && keyword[0] != 'V') {
      if (slot != state.value_target) state.value_line = 0;
      state.value_target = slot;
      const std::size_t n = strnlen(keyword, limits::name_length);
      std::memcpy(state.last_keyword.data(), keyword, n);
      state.last_keyword[n] = '\0';
    }

    if (run_statement(keyword) != 0) {
      if (state.input_ended) warn_input_end(state.netlist_line);
      return 1;
    }
    if (check_limits() != 0) return 1;
  }
  return complete_netlist(state.port_seen);
}

}  // namespace netlist
