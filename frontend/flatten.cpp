// Element lines and subcircuit calls, expanded with the parameters of their
// scope into the flat element list. Inside a call, element names and local
// nodes get the call's path ("x1.r3", "x1.mid"); pins stand for the nodes
// the call connects, and ground ("0" or "gnd") is the same everywhere.
#include <map>
#include <set>
#include <utility>

#include "frontend/flatten.h"
#include "frontend/spice_lines.h"
#include "ground/limits.h"

namespace frontend {

namespace {

// The top level has depth 0 and a call is refused when its caller is at this depth, so 20 nested
// levels are expanded and the next is an error. This is what ends the recursion when a definition
// calls itself.
constexpr int max_call_depth = 20;

// The bounds of the expansion, checked while it runs, so that a hierarchy
// that multiplies its calls level by level ends at the bound, not after
// building what it multiplies to.
//
// The front end's tables (ground/limits.h) have this many one-port and
// two-port rows: a deck that expands to more elements is past them.
constexpr int max_network_elements = limits::passive_edge_limit + limits::active_edge_limit;
// V and I sources leave the network (a short, an open) and take no row:
// they have an allowance of their own, as large as the one-port rows.
constexpr int max_sources = limits::passive_edge_limit;
// Every element stands at the end of at most max_call_depth calls: beyond
// this many, calls expand nothing the tables could hold (definitions that
// call others, which call empty ones).
constexpr long max_calls = static_cast<long>(max_call_depth) * (max_network_elements + max_sources);
// Each call reads its definition's lines again (an expression is evaluated
// anew in each call's scope), and its path makes every name inside it
// longer. The text the expansion goes through, paths included, is bounded:
// a deck that fills the tables goes through some hundreds of kilobytes,
// and evaluating 8 MiB of expressions takes a fraction of a second.
constexpr std::size_t max_expanded_bytes = std::size_t{8} << 20;

// Element letters that no linear small-signal element of ours stands for.
const std::map<char, std::string> unmapped_elements = {
    {'d', "a diode has no linear model here: write its small-signal model (a resistor, and a capacitor) in its place"},
    {'q', "a bipolar transistor has no linear model here: write its small-signal model (R, C and a G source for gm) "
          "in its place"},
    {'m', "a MOS transistor has no linear model here: write its small-signal model (R, C and a G source for gm) "
          "in its place"},
    {'j', "a JFET has no linear model here: write its small-signal model (R, C and a G source for gm) in its place"},
    {'z', "a MESFET has no linear model here: write its small-signal model in its place"},
    {'b', "a behavioural source is not linear in general: write it as an E, F, G or H source"},
    {'s', "a switch is not linear: replace it by a resistor (closed) or remove it (open)"},
    {'w', "a switch is not linear: replace it by a resistor (closed) or remove it (open)"},
    {'t', "transmission lines are not supported: model the line with L and C sections"},
    {'o', "lossy transmission lines are not supported: model the line with R, L and C sections"},
    {'u', "distributed RC lines are not supported: model the line with R and C sections"},
    {'y', "transmission lines are not supported: model the line with L and C sections"},
    {'p', "coupled transmission lines are not supported"},
    {'n', "device models of this kind are not supported"},
    {'a', "code models are not supported: write the element's small-signal model in its place"},
};

// Words that make an E or G source nonlinear or behavioural.
const std::set<std::string> behavioural_words = {"poly", "value", "vol", "cur", "table", "laplace", "freq", "and",
                                                 "or", "nand", "nor"};

struct call_context {
  std::string path;          // "x1.x2." for elements inside calls, "" at the top
  std::string display_path;  // the same as written: "X1.X2."
  std::map<std::string, std::string> pins;  // pin name -> node of the caller
  parameter_scope scope;  // the call's own parameters (at the top, the deck's)
  int depth = 0;
};

struct expander {
  const deck_structure& structure;
  flat_deck& deck;
  diagnostic& error;

  // Returns false so that callers can report and stop in one statement. Since they stop at once, a
  // later message does not overwrite the first.
  bool fail(const location& where, const std::string& message) {
    error.where = where;
    error.message = message;
    return false;
  }

  // Ground is tested before the pins, so a pin named "gnd" still means ground. In call X1 with pin
  // "a" connected to "in", "a" gives "in" and "mid" gives "x1.mid".
  std::string node(const call_context& context, const std::string& word) const {
    const std::string name = lower(word);
    if (name == "0" || name == "gnd") return "0";
    const auto pin = context.pins.find(name);
    if (pin != context.pins.end()) return pin->second;
    return context.path + name;
  }

  // The deck's parameters, seen inside every call after the call's own.
  const parameter_scope* outer(const call_context& context) const {
    return context.depth == 0 ? nullptr : deck_scope;
  }

  bool value(const call_context& context, const logical_line& line, const std::string& word, const std::string& what,
             double& out) {
    std::string message;
    if (!value_of(word, parameter_view{&context.scope, outer(context)}, out, message))
      return fail(line.where, what + ": " + message);
    return true;
  }

  // Counts text the expansion goes through against its bound.
  bool charge(const location& where, std::size_t bytes) {
    if (bytes <= max_expanded_bytes - expanded_bytes) {
      expanded_bytes += bytes;
      return true;
    }
    return fail(where, "the expansion of the deck goes through more than " +
                           std::to_string(max_expanded_bytes >> 20) +
                           " MiB of element and parameter lines (each subcircuit call reads its definition again)");
  }

  bool lines(const std::vector<logical_line>& body, call_context& context) {
    // Parameters first: SPICE lets a value use a parameter set further down.
    for (const logical_line& line : body) {
      if (keyword_of(line.text) != ".param") continue;
      if (!charge(line.where, line.text.size()) || !read_parameters(line, context.scope, outer(context), error))
        return false;
    }
    for (const logical_line& line : body) {
      if (keyword_of(line.text) == ".param") continue;
      const std::vector<std::string> words = split_words(line.text);
      if (words.empty()) continue;
      // The names and nodes made of this line carry the call's path.
      if (!charge(line.where, line.text.size() + words.size() * context.path.size())) return false;
      if (!element_line(line, words, context)) return false;
    }
    return true;
  }

  // An expanded element into the deck, within the tables' bounds.
  bool add(element&& e) {
    const bool source = e.kind == element_kind::voltage_source || e.kind == element_kind::current_source;
    int& count = source ? sources : network_elements;
    if (count >= (source ? max_sources : max_network_elements))
      return fail(e.where, excerpt(e.display) + ": the deck expands to more than " +
                               std::to_string(source ? max_sources : max_network_elements) +
                               (source ? " V and I sources" : " elements (V and I sources aside)") +
                               ", more than the front end's tables hold");
    ++count;
    deck.elements.push_back(std::move(e));
    return true;
  }

  // R, L and C: NAME NODE NODE VALUE, or the value as r=, l=, c=; an
  // initial condition of L and C is passed over.
  bool one_port(const logical_line& line, const std::vector<std::string>& words, const call_context& context,
                char letter, element& e) {
    const std::string shown = excerpt(words[0]);
    e.kind = letter == 'r' ? element_kind::resistor : letter == 'l' ? element_kind::inductor
                                                                     : element_kind::capacitor;
    std::vector<std::string> plain;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string message;
    if (!split_assignments(words, 3, plain, pairs, message)) return fail(line.where, shown + ": " + message);
    std::string value_word;
    if (plain.size() == 1) value_word = plain[0];
    for (const auto& [key, text] : pairs) {
      if (key == "ic" && letter != 'r') continue;  // an initial condition changes no small-signal response
      if ((key == "r" && letter == 'r') || (key == "l" && letter == 'l') || (key == "c" && letter == 'c')) {
        if (!value_word.empty()) return fail(line.where, shown + ": the value is given twice");
        value_word = text;
        continue;
      }
      return fail(line.where,
                  shown + ": the parameter " + excerpt(key) + "= is not supported (it would change the value)");
    }
    if (plain.size() > 1) return fail(line.where, shown + ": unexpected '" + excerpt(plain[1]) + "' after the value");
    if (value_word.empty()) return fail(line.where, shown + ": the value is missing");
    e.nodes[0] = node(context, words[1]);
    e.nodes[1] = node(context, words[2]);
    return value(context, line, value_word, shown, e.value);
  }

  bool element_line(const logical_line& line, const std::vector<std::string>& words, const call_context& context) {
    const std::string& name = words[0];
    const std::string shown = excerpt(name);
    if (name[0] == '.')
      return fail(line.where, excerpt(lower(name)) + " inside a called subcircuit cannot be read: " +
                                  (lower(name) == ".model" ? "device models describe nonlinear elements; write the "
                                                             "element's small-signal model in its place"
                                                           : "only elements, calls and .param can be"));
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    const auto unmapped = unmapped_elements.find(letter);
    if (unmapped != unmapped_elements.end())
      return fail(line.where, shown + " cannot be mapped: " + unmapped->second);
    element e;
    e.name = context.path + lower(name);
    e.display = context.display_path + name;
    e.where = line.where;
    auto need = [&](std::size_t count, const char* form) {
      if (words.size() >= count) return true;
      return fail(line.where, shown + ": expected " + form);
    };
    switch (letter) {
      case 'r':
      case 'l':
      case 'c': {
        if (!need(4, "NAME NODE NODE VALUE")) return false;
        if (!one_port(line, words, context, letter, e)) return false;
        break;
      }
      case 'g':
      case 'e': {
        if (words.size() >= 4 && behavioural_words.count(lower(words[3])))
          return fail(line.where, shown + " cannot be mapped: a " + lower(words[3]) +
                                      " source is not a linear controlled source: write it as E a b c d GAIN");
        if (!need(6, "NAME NODE NODE NODE NODE GAIN")) return false;
        if (words.size() > 6) return fail(line.where, shown + ": unexpected '" + excerpt(words[6]) + "' after the gain");
        for (int k = 0; k < 4; ++k) e.nodes[k] = node(context, words[1 + k]);
        if (letter == 'e' && lower(words[5]) == "inf") {
          e.kind = element_kind::nullor;
        } else {
          e.kind = letter == 'g' ? element_kind::vccs : element_kind::vcvs;
          if (!value(context, line, words[5], shown, e.value)) return false;
        }
        break;
      }
      case 'f':
      case 'h': {
        if (!need(5, "NAME NODE NODE VSOURCE GAIN")) return false;
        if (words.size() > 5) return fail(line.where, shown + ": unexpected '" + excerpt(words[5]) + "' after the gain");
        e.kind = letter == 'f' ? element_kind::cccs : element_kind::ccvs;
        e.nodes[0] = node(context, words[1]);
        e.nodes[1] = node(context, words[2]);
        e.control = context.path + lower(words[3]);
        if (!value(context, line, words[4], shown, e.value)) return false;
        break;
      }
      case 'k': {
        if (!need(4, "NAME INDUCTOR INDUCTOR COUPLING")) return false;
        if (words.size() > 4) return fail(line.where, shown + ": unexpected '" + excerpt(words[4]) + "' after the coupling");
        e.kind = element_kind::coupling;
        e.control = context.path + lower(words[1]);
        e.control2 = context.path + lower(words[2]);
        if (!value(context, line, words[3], shown, e.value)) return false;
        break;
      }
      case 'v':
      case 'i': {
        if (!need(3, "NAME NODE NODE ...")) return false;
        e.kind = letter == 'v' ? element_kind::voltage_source : element_kind::current_source;
        e.nodes[0] = node(context, words[1]);
        e.nodes[1] = node(context, words[2]);
        for (std::size_t k = 3; k < words.size(); ++k)
          if (lower(words[k]) == "ac") e.has_ac = true;
        break;
      }
      case 'x':
        return call(line, words, context);
      default:
        return fail(line.where, shown + ": unknown element letter '" + excerpt(name.substr(0, 1)) + "'");
    }
    return add(std::move(e));
  }

  bool call(const logical_line& line, const std::vector<std::string>& words, const call_context& context) {
    const std::string& name = words[0];
    const std::string shown = excerpt(name);
    std::vector<std::string> plain;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string message;
    if (!split_assignments(words, 1, plain, pairs, message)) return fail(line.where, shown + ": " + message);
    if (plain.empty()) return fail(line.where, shown + ": expected NAME NODE... SUBCIRCUIT");
    const std::string subckt = lower(plain.back());
    const std::string shown_subckt = excerpt(subckt);
    plain.pop_back();
    if (!structure.nullor.empty() && subckt == structure.nullor) {
      // An op-amp: inputs first, the output last (supply pins in between are
      // not connected to anything the ideal op-amp uses).
      if (plain.size() != 3 && plain.size() != 5)
        return fail(line.where, shown + ": an ideal op-amp (--nullor " + subckt +
                                    ") has the pins IN+ IN- OUT or IN+ IN- V+ V- OUT, not " +
                                    std::to_string(plain.size()));
      element e;
      e.kind = element_kind::nullor;
      e.name = context.path + lower(name);
      e.display = context.display_path + name;
      e.where = line.where;
      e.nodes = {node(context, plain.back()), "0", node(context, plain[0]), node(context, plain[1])};
      return add(std::move(e));
    }
    const auto found = structure.subcircuits.find(subckt);
    if (found == structure.subcircuits.end())
      return fail(line.where, shown + ": no subcircuit named " + shown_subckt + " in the deck" +
                                  (plain.size() == 3 || plain.size() == 5
                                       ? " (for an op-amp model, --nullor " + shown_subckt + " makes it an ideal op-amp)"
                                       : ""));
    const subcircuit& definition = found->second;
    if (context.depth >= max_call_depth)
      return fail(line.where, shown + ": subcircuit calls nest deeper than " + std::to_string(max_call_depth) +
                                  " (a definition that calls itself?)");
    if (plain.size() != definition.pins.size())
      return fail(line.where, shown + ": " + shown_subckt + " has " + std::to_string(definition.pins.size()) +
                                  " pins, the call gives " + std::to_string(plain.size()));
    if (++calls > max_calls)
      return fail(line.where, shown + ": more than " + std::to_string(max_calls) +
                                  " subcircuit calls to expand (definitions that each call others many times?)");
    std::size_t defaults_size = 0;
    for (const auto& pair : definition.defaults) defaults_size += pair.second.size();
    if (!charge(definition.where, defaults_size)) return false;
    call_context inner;
    inner.path = context.path + lower(name) + ".";
    inner.display_path = context.display_path + name + ".";
    inner.depth = context.depth + 1;
    for (std::size_t k = 0; k < plain.size(); ++k) inner.pins[definition.pins[k]] = node(context, plain[k]);
    // The defaults see the deck's parameters; the call's values are taken in
    // the caller's scope and replace them.
    for (const auto& [key, text] : definition.defaults) {
      double v = 0;
      if (!value(inner, logical_line{definition.where, ""}, text, shown_subckt + " parameter " + excerpt(key), v)) return false;
      inner.scope[key] = v;
    }
    for (const auto& [key, text] : pairs) {
      double v = 0;
      if (!value(context, line, text, shown + " parameter " + excerpt(key), v)) return false;
      inner.scope[key] = v;
    }
    return lines(definition.body, inner);
  }

  const parameter_scope* deck_scope = nullptr;
  int network_elements = 0;
  int sources = 0;
  long calls = 0;
  std::size_t expanded_bytes = 0;
};

// F, H and K name other elements: those must exist and be of the right kind.
bool check_references(flat_deck& deck, diagnostic& error) {
  std::map<std::string, std::size_t> by_name;
  for (std::size_t k = 0; k < deck.elements.size(); ++k) {
    const element& e = deck.elements[k];
    if (!by_name.emplace(e.name, k).second) {
      error = {e.where, "the element name " + excerpt(e.display) + " is used twice (SPICE names ignore case)"};
      return false;
    }
  }
  auto find = [&](const element& e, std::string& reference, element_kind kind, const char* what) {
    auto found = by_name.find(reference);
    if (found == by_name.end()) {
      // A name inside a call may also mean an element of the top level.
      const std::size_t dot = reference.rfind('.');
      if (dot != std::string::npos) found = by_name.find(reference.substr(dot + 1));
    }
    if (found == by_name.end() || deck.elements[found->second].kind != kind) {
      error = {e.where, excerpt(e.display) + ": " + excerpt(reference) + " is not " + what + " of the deck"};
      return false;
    }
    reference = found->first;
    return true;
  };
  for (element& e : deck.elements) {
    if (e.kind == element_kind::cccs || e.kind == element_kind::ccvs) {
      if (!find(e, e.control, element_kind::voltage_source, "a voltage source")) return false;
    } else if (e.kind == element_kind::coupling) {
      if (!find(e, e.control, element_kind::inductor, "an inductor")) return false;
      if (!find(e, e.control2, element_kind::inductor, "an inductor")) return false;
      if (e.control == e.control2) {
        error = {e.where, excerpt(e.display) + " couples " + excerpt(e.control) + " with itself"};
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int expand_deck(const deck_structure& structure, flat_deck& deck, diagnostic& error) {
  expander expand{structure, deck, error};
  call_context top;
  // The deck's own parameters, which every call can use: the top level's
  // .param lines are all read before its first call is expanded.
  expand.deck_scope = &top.scope;
  if (!expand.lines(structure.top, top)) return 1;
  return check_references(deck, error) ? 0 : 1;
}

}  // namespace frontend
