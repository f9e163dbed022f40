// From the flat deck to the native netlist.
//
// What each deck element becomes (a b c d: the native statement's nodes):
//   R a b       -> r a b             L a b -> l a b        C a b -> c a b
//   G a b c d   -> gm a b c d        (i = gm v(c,d) from a through the source to b)
//   E a b c d   -> u a b c d         (v(a,b) = u v(c,d)); gain inf -> o a b c d
//   F a b V g   -> b a b c d         (i = b i(V) from a through the source to b)
//   H a b V r   -> rm a b c d        (v(a,b) = rm i(V))
//   where (c, d) is a short in series with V, its current from c to d being
//   the current SPICE reports for V (from its + node through it to its - node).
//   V a b       -> a short: a and b are one node, unless F or H sense it (then
//                  a chain of shorts, one per sensing element) or it is port 1
//   I a b       -> nothing (open)
//   K L1 L2 k   -> m x1 b1 x2 b2 with L1 = l a1 x1, L2 = l a2 x2: the native m
//                  is the coupling alone, in series with the self inductance,
//                  dots at a1 and a2 (SPICE's dots are the first nodes), and
//                  M = k sqrt(L1 L2). An inductor of several couplings has
//                  their pairs in series after it.
//   X ... NULLOR -> o out 0 in+ in-  (norator to ground, nullator across the inputs)
// The first letters of a native name decide its kind, so each name is the
// native prefix of its kind and the rest of the deck's name ("rm1" for H1);
// a name that does not fit 12 characters or meets another is numbered.
#include "frontend/native.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "catalogue/catalogue.h"
#include "ground/limits.h"

namespace frontend {

namespace {

constexpr std::size_t native_name_length = 12;

// Nodes joined by shorts: a union-find over node names, ground its own root.
struct node_sets {
  std::map<std::string, std::string> parent;
  std::string root(const std::string& node) {
    auto found = parent.find(node);
    if (found == parent.end() || found->second == node) return node;
    const std::string r = root(found->second);
    parent[node] = r;
    return r;
  }
  void join(const std::string& a, const std::string& b) {
    std::string ra = root(a), rb = root(b);
    if (ra == rb) return;
    if (rb == "0") std::swap(ra, rb);
    parent[rb] = ra;  // ground stays a root
  }
};

const char* native_prefix(element_kind kind) {
  switch (kind) {
    case element_kind::resistor: return "r";
    case element_kind::inductor: return "l";
    case element_kind::capacitor: return "c";
    case element_kind::vccs: return "gm";
    case element_kind::vcvs: return "u";
    case element_kind::cccs: return "b";
    case element_kind::ccvs: return "rm";
    case element_kind::coupling: return "m";
    case element_kind::nullor: return "o";
    default: return "";
  }
}

bool word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Text safe inside a native comment: braces would open or close one.
std::string comment_safe(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '{') ? '(' : (c == '}') ? ')' : (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

struct builder {
  const flat_deck& deck;
  const native_request& request;
  const std::string& file_name;
  native_netlist& out;
  diagnostic& error;

  node_sets sets{};
  std::set<std::string> known_nodes{};        // every node a deck element touches
  std::map<std::string, int> label_of{};      // root node -> label
  std::set<std::string> used_names{};         // native names given out
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sense_segments{};  // V -> segments
  std::map<std::string, std::size_t> sensed_by_count{};
  std::map<std::string, std::size_t> index_of{};  // element name -> index
  int generated = 0;                        // nodes made for chains
  int numbered = 0;                         // names made for long ones
  std::string body{};
  std::vector<std::pair<std::string, std::string>> emitted{};  // native name, deck name, in netlist order

  bool fail(const location& where, const std::string& message) {
    error = {where, message};
    return false;
  }
  bool fail_deck(const std::string& message) { return fail(location{file_name, 0}, message); }

  // A blank never stands in a deck's node name, so these meet none of them.
  std::string new_node(const std::string& base) { return " " + base + "." + std::to_string(++generated); }

  // Labels in order of first use; ground, labelled first, is 0.
  int label(const std::string& node) {
    const std::string r = sets.root(node);
    auto found = label_of.find(r);
    if (found != label_of.end()) return found->second;
    const int l = static_cast<int>(label_of.size());
    label_of[r] = l;
    return l;
  }

  std::string native_name(const element& e) {
    const std::string prefix = native_prefix(e.kind);
    // The rest of the deck's name: the element's own name after its letter,
    // then the call path ("x1.r3" -> "3_x1").
    const std::size_t own = own_name_start(e.name);
    const std::string leaf = e.name.substr(own);
    std::string rest = leaf.size() > 1 ? leaf.substr(1) : "";
    if (own > 0) rest += "_" + e.name.substr(0, own - 1);
    for (char& c : rest)
      if (!word_character(c)) c = '_';
    // "r" followed by "m" would be read as a current-controlled source.
    if (e.kind == element_kind::resistor && !rest.empty() && rest[0] == 'm') rest = "_" + rest;
    std::string name = prefix + rest;
    if (name.size() > native_name_length || used_names.count(name)) {
      do name = prefix + "_" + std::to_string(++numbered);
      while (used_names.count(name));
    }
    used_names.insert(name);
    return name;
  }

  bool substituted(const element& e) const {
    if (request.values == substitution::all) return true;
    if (request.values == substitution::except) return !request.symbolic.count(e.name);
    return false;
  }

  bool emit_value(const element& e, double value) {
    if (!substituted(e)) return true;
    // The native reader takes a number of double precision; what is past it
    // (an overflowing value or product) has no text it would read back.
    if (!std::isfinite(value))
      return fail(e.where, e.display + ": the value to substitute is past the range of a double (" +
                               std::string(std::isnan(value) ? "not a number" : "infinite") +
                               "): keep the element symbolic with --symbolic, or scale the values");
    if (value == 0.0)
      return fail(e.where, e.display + " has the value 0, which cannot be substituted (it would be a short, an open "
                                       "or no source): remove the element, or keep it symbolic with --symbolic");
    body += " v " + number_text(value);
    return true;
  }

  // What the native elements take of the engine's tables, by the element
  // patterns of the native language: name slots, generated nodes, passive
  // and active edges.
  struct table_use {
    int names = 0, generated_nodes = 0, passive = 0, active = 0;
  } use{};

  void count(const std::string& name) {
    struct pattern {
      const char* prefix;
      int names, nodes, passive, active;
    };
    // Longest prefixes first: "rm" before "r", "gm" before nothing else.
    static constexpr pattern patterns[] = {
        {"rm", 5, 2, 2, 3}, {"gm", 1, 0, 0, 1}, {"m", 10, 6, 4, 6}, {"u", 3, 1, 1, 2},
        {"b", 3, 1, 1, 2},  {"o", 1, 0, 0, 1},  {"", 1, 0, 1, 0},
    };
    for (const pattern& p : patterns)
      if (name.rfind(p.prefix, 0) == 0) {
        use.names += p.names;
        use.generated_nodes += p.nodes;
        use.passive += p.passive;
        use.active += p.active;
        return;
      }
  }

  // The engine refuses a netlist past its tables with a message among the
  // echo of the netlist; this says it plainly before it is run.
  bool fits_tables() {
    const int nodes = static_cast<int>(label_of.size()) + use.generated_nodes + 1;  // and the anchor's node
    auto too_many = [&](const std::string& what, int used, int limit) {
      return fail_deck("the network is too large for the front end's tables: " + std::to_string(used) + " " + what +
                       " (with those its elements are expanded into), the limit is " + std::to_string(limit - 1));
    };
    if (nodes >= limits::node_limit || static_cast<int>(label_of.size()) >= limits::typed_node_limit)
      return too_many("nodes", nodes, std::min(limits::node_limit, limits::typed_node_limit));
    if (use.passive + 1 >= limits::passive_edge_limit)
      return too_many("one-port edges", use.passive + 1, limits::passive_edge_limit);
    if (use.active >= limits::active_edge_limit) return too_many("two-port edges", use.active, limits::active_edge_limit);
    if (use.names + 2 >= limits::name_slots) return too_many("names", use.names + 1, limits::name_slots - 1);
    return true;
  }

  void emit(const std::string& name, const std::vector<std::string>& nodes, const std::string& display) {
    count(name);
    body += name;
    for (const std::string& n : nodes) body += " " + std::to_string(label(n));
    out.display_of[name] = display;
    emitted.emplace_back(name, display);
  }

  bool check_port_node(const std::string& node, const char* option) {
    if (known_nodes.count(node)) return true;
    return fail(location{}, std::string(option) + ": the deck has no node named " + node);
  }

  // The native elements, in the deck's order, with their values.
  bool emit_elements() {
    // Coupled inductors: after the self inductance, the pairs of its
    // couplings in series, x1-x2, x2-x3, ..., the last ending at the
    // inductor's second node.
    std::map<std::string, std::size_t> couplings_of;
    for (const element& e : deck.elements)
      if (e.kind == element_kind::coupling) {
        ++couplings_of[e.control];
        ++couplings_of[e.control2];
      }
    std::map<std::string, std::vector<std::string>> chain_nodes;  // inductor -> x1 .. x(n), second node
    for (const auto& [name, couplings] : couplings_of) {
      std::vector<std::string>& nodes = chain_nodes[name];
      for (std::size_t k = 0; k < couplings; ++k) nodes.push_back(new_node(name));
      nodes.push_back(deck.elements[index_of[name]].nodes[1]);
    }
    std::map<std::string, std::size_t> next_pair;

    std::map<std::string, std::size_t> next_segment;
    label("0");
    for (const element& e : deck.elements) {
      switch (e.kind) {
        case element_kind::voltage_source:
        case element_kind::current_source:
          continue;
        case element_kind::inductor: {
          const auto chain = chain_nodes.find(e.name);
          const std::string end = chain == chain_nodes.end() ? e.nodes[1] : chain->second.front();
          emit(native_name(e), {e.nodes[0], end}, e.display);
          if (!emit_value(e, e.value)) return false;
          break;
        }
        case element_kind::coupling: {
          const element& l1 = deck.elements[index_of[e.control]];
          const element& l2 = deck.elements[index_of[e.control2]];
          const std::size_t p1 = next_pair[e.control]++, p2 = next_pair[e.control2]++;
          const std::vector<std::string>& c1 = chain_nodes[e.control];
          const std::vector<std::string>& c2 = chain_nodes[e.control2];
          emit(native_name(e), {c1[p1], c1[p1 + 1], c2[p2], c2[p2 + 1]}, "M_" + e.display);
          if (substituted(e)) {
            if ((l1.value > 0) != (l2.value > 0) || l1.value == 0 || l2.value == 0)
              return fail(e.where, e.display + ": the mutual inductance k sqrt(L1 L2) needs inductances of one sign");
            // Where L1 L2 itself overflows or underflows, sqrt(L1) sqrt(L2).
            const double product = l1.value * l2.value;
            const double root = std::isnormal(product)
                                    ? std::sqrt(product)
                                    : std::sqrt(std::fabs(l1.value)) * std::sqrt(std::fabs(l2.value));
            if (!emit_value(e, e.value * root)) return false;
          }
          break;
        }
        case element_kind::cccs:
        case element_kind::ccvs: {
          const auto& segment = sense_segments[e.control][next_segment[e.control]++];
          emit(native_name(e), {e.nodes[0], e.nodes[1], segment.first, segment.second}, e.display);
          if (!emit_value(e, e.value)) return false;
          break;
        }
        case element_kind::vccs:
        case element_kind::vcvs:
        case element_kind::nullor:
          emit(native_name(e), {e.nodes[0], e.nodes[1], e.nodes[2], e.nodes[3]}, e.display);
          if (e.kind != element_kind::nullor && !emit_value(e, e.value)) return false;
          break;
        default:
          emit(native_name(e), {e.nodes[0], e.nodes[1]}, e.display);
          if (!emit_value(e, e.value)) return false;
      }
      body += "\n";
    }
    return true;
  }

  // Port 1: as given, or the first V source with an AC value; the source
  // at its place, if any.
  bool find_port_one(std::string& in_plus, std::string& in_minus, const element*& port_source) {
    in_plus = request.in_plus;
    in_minus = request.in_minus;
    port_source = nullptr;
    for (const element& e : deck.elements) {
      if (e.kind != element_kind::voltage_source) continue;
      if (request.in_given ? ((e.nodes[0] == in_plus && e.nodes[1] == in_minus) ||
                              (e.nodes[0] == in_minus && e.nodes[1] == in_plus))
                           : e.has_ac) {
        port_source = &e;
        break;
      }
    }
    if (!request.in_given) {
      if (!port_source)
        return fail_deck("no --in given and the deck has no voltage source with an AC value to define port 1: "
                         "give --in N+,N- (or an AC value to the input source)");
      in_plus = port_source->nodes[0];
      in_minus = port_source->nodes[1];
      out.port1_source = port_source->display;
    } else {
      if (!check_port_node(in_plus, "--in") || !check_port_node(in_minus, "--in")) return false;
      if (port_source) out.port1_source = port_source->display;
    }
    return true;
  }

  bool build() {
    for (std::size_t k = 0; k < deck.elements.size(); ++k) {
      const element& e = deck.elements[k];
      index_of[e.name] = k;
      const int nodes = (e.kind == element_kind::vccs || e.kind == element_kind::vcvs ||
                         e.kind == element_kind::nullor) ? 4 : (e.kind == element_kind::coupling ? 0 : 2);
      for (int n = 0; n < nodes; ++n) known_nodes.insert(e.nodes[n]);
    }
    std::string in_plus, in_minus;
    const element* port_source = nullptr;
    if (!find_port_one(in_plus, in_minus, port_source)) return false;
    if (!check_port_node(request.out_plus, "--out") || !check_port_node(request.out_minus, "--out")) return false;
    for (const std::string& name : request.symbolic) {
      auto found = index_of.find(name);
      if (found == index_of.end()) return fail(location{}, "--symbolic: the deck has no element named " + name);
      const element_kind kind = deck.elements[found->second].kind;
      if (kind == element_kind::voltage_source || kind == element_kind::current_source ||
          kind == element_kind::nullor)
        return fail(location{}, "--symbolic: " + name + " has no value to keep symbolic");
    }

    const std::string port_plus = in_plus, port_minus = in_minus;  // as the deck names them

    // An AC source that is not the excitation is set to zero like the others;
    // with --in elsewhere that is likely not what the deck's author meant.
    for (const element& e : deck.elements)
      if ((e.kind == element_kind::voltage_source || e.kind == element_kind::current_source) && e.has_ac &&
          &e != port_source)
        warn(e.where, e.display + " has an AC value but is set to zero (" +
                          (e.kind == element_kind::voltage_source ? "a short" : "open") +
                          "): only the source at port 1 excites the network");

    // Sense chains of the V sources, one short per F or H that senses it.
    for (const element& e : deck.elements)
      if (e.kind == element_kind::cccs || e.kind == element_kind::ccvs) ++sensed_by_count[e.control];
    for (const element& e : deck.elements) {
      if (e.kind != element_kind::voltage_source) continue;
      const bool is_port = &e == port_source;
      const std::size_t count = sensed_by_count[e.name];
      if (count > 0 && e.nodes[0] == e.nodes[1])
        return fail(e.where, e.display + " is sensed by a controlled source but connects " + e.nodes[0] +
                                 " to itself: its current is not defined");
      std::string from = e.nodes[0];
      for (std::size_t k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        const std::string to = (last && !is_port) ? e.nodes[1] : new_node(e.name);
        sense_segments[e.name].emplace_back(from, to);
        from = to;
      }
      if (is_port) {
        // The port takes the source's place, after its sense shorts.
        if (in_plus == e.nodes[0]) in_plus = from;
        if (in_minus == e.nodes[0]) in_minus = from;
      } else if (count == 0) {
        sets.join(e.nodes[0], e.nodes[1]);
      }
    }
    if (sets.root(in_plus) == sets.root(in_minus))
      return fail_deck("port 1 (" + port_plus + ", " + port_minus +
                       (request.in_given || !port_source ? "" : ", the place of " + port_source->display) +
                       ") is shorted by voltage sources, which the analysis sets to zero");
    if (sets.root(request.out_plus) == sets.root(request.out_minus))
      return fail_deck("port 2 (" + request.out_plus + ", " + request.out_minus +
                       ") is shorted: the nodes are one node (joined by voltage sources, which the analysis sets to "
                       "zero)");

    if (!emit_elements()) return false;
    body += "f " + std::to_string(label(in_plus)) + " " + std::to_string(label(in_minus)) + " " +
            std::to_string(label(request.out_plus)) + " " + std::to_string(label(request.out_minus)) + "\n";
    for (int row : request.rows) body += std::string("p ") + catalogue::parameter_names[row] + "\n";
    // The scattering functions are referred to Y0 by default, a symbol no
    // deck value gives; with every value substituted they are referred to
    // unity (1 ohm at both ports), so that they are numbers too.
    if (request.values == substitution::all &&
        std::any_of(request.rows.begin(), request.rows.end(),
                    [](int row) { return catalogue::is_scattering(catalogue::parameter_table[row]); }))
      body += "n 2\n";
    body += "e\n";
    return fits_tables();
  }

  void header() {
    std::string text = "{" + comment_safe(deck.title) + "}\n{node labels:";
    // Every node of the deck with the label of the node it became.
    std::map<int, std::vector<std::string>> names_of;
    for (const std::string& n : known_nodes) {
      const auto found = label_of.find(sets.root(n));
      if (found != label_of.end()) names_of[found->second].push_back(n);
    }
    for (const auto& [l, names] : names_of) {
      text += " " + std::to_string(l) + " =";
      for (const std::string& n : names) {
        text += " " + comment_safe(n);
        out.labels.emplace_back(n, l);
      }
      text += ";";
    }
    text += "}\n";
    text += "{elements:";
    for (std::size_t k = 0; k < emitted.size(); ++k)
      text += (k ? "; " : " ") + emitted[k].first + " = " + comment_safe(emitted[k].second);
    text += "}\n";
    if (!out.port1_source.empty()) text += "{port 1 is the place of " + comment_safe(out.port1_source) + "}\n";
    out.text = text + body;
  }
};

}  // namespace

std::size_t own_name_start(const std::string& name) {
  const std::size_t last = name.find_last_not_of('.');
  if (last == std::string::npos || last == 0) return 0;
  const std::size_t dot = name.rfind('.', last);
  return dot == std::string::npos ? 0 : dot + 1;
}

std::string number_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

int make_native(const flat_deck& deck, const native_request& request, const std::string& file_name,
                native_netlist& out, diagnostic& error) {
  builder b{deck, request, file_name, out, error};
  if (!b.build()) return 1;
  b.header();
  return 0;
}

}  // namespace frontend
