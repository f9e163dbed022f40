// Reading one netlist: the per-netlist reset, the statement loop, the element
// expansion and the netlist completion.
#pragma once

namespace netlist {

// 0 after a complete netlist; 1 when the run is to end (end of input, an
// input error or a help request).
int read_netlist();

// Element expansion: appends the rows of one element. Labels are the input
// labels in the order the element uses them (a = +out, b = -out, c = +in,
// d = -in, after the exchange for a negated four-terminal element). The
// keyword of the element already sits in name slot name_count + 1.
enum class element_kind { one_port, gm, opamp, gyrator, vcvs, cccs, ccvs, mutual };
void expand_element(element_kind kind, bool negated, const unsigned* labels);

// Netlist completion after the end statement: value propagation, the port
// request, the resource report, classification and the input dump.
// 0 = complete, 1 = no port statement.
int complete_netlist(bool port_seen);

// Adds the anchor edge and the extra node (end statement, embedding steps).
void make_anchor_edge();

// Warnings on standard error about what the reader made of the input (they
// never change standard output). Each looks at the lexer's record of the
// item just read (last_item).
// A node label or another whole number (what, e.g. "node label", with the
// hint for text that is not digits alone):
void warn_unsigned(const char* what, const char* hint, unsigned value);
// The number of a "v" statement, as stored:
void warn_value(double value);
// A label above 999, once the statement's labels are mapped:
void warn_label_above_limit(int line, unsigned label);
// The input ended before the netlist that began on netlist_line (0 when no
// netlist had begun) was complete, perhaps inside a comment.
void warn_input_end(int netlist_line);

}  // namespace netlist
