// The structure of a SPICE deck: control lines, parameters and subcircuit
// definitions. Element lines are kept, with their places, for the expansion
// of the hierarchy (flatten.cpp), which reads them in the scope of each call.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "frontend/flatten.h"
#include "frontend/spice_lines.h"

namespace frontend {

void warn(const location& where, const std::string& message) {
  if (where.line > 0)
    std::cerr << where.file << ':' << where.line << ": warning: " << message << '\n';
  else
    std::cerr << where.file << ": warning: " << message << '\n';
}

namespace {

// Control lines that ask for an analysis or an output of a simulator: the
// network is the same without them, so they are passed over with a warning.
const std::set<std::string> ignored_controls = {
    ".ac",    ".dc",   ".tran", ".op",     ".noise",  ".tf",    ".disto",   ".pz",    ".sens",
    ".four",  ".meas", ".measure", ".print", ".plot", ".probe", ".save",    ".options", ".option",
    ".opt",   ".temp", ".width", ".ic",     ".nodeset", ".csparam",
};

// What the front end cannot read, with what to do instead.
const std::map<std::string, std::string> refused_controls = {
    {".lib", "library sections are not read: .include the file that holds the subcircuits the deck calls, or "
             "copy them into the deck"},
    {".model", "device models describe nonlinear elements; write the element's small-signal model "
               "(R, C, G, ...) in its place"},
    {".func", "user functions are not supported: write the expression in place"},
    {".global", "global nodes are not supported: pass the node to the subcircuit as a pin"},
    {".if", "conditional decks are not supported"},
    {".else", "conditional decks are not supported"},
    {".elseif", "conditional decks are not supported"},
    {".endif", "conditional decks are not supported"},
    {".step", "parameter sweeps are not supported: give one value"},
    {".data", "data tables are not supported"},
    {".endl", "libraries are not supported"},
};

bool fail(diagnostic& error, const location& where, const std::string& message) {
  error.where = where;
  error.message = message;
  return false;
}

// The assignments of a .param line: "a=1k b = {2*a} c=sqrt(a)", the value of
// each running up to the next "name =" or the end of the line.
bool param_assignments(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs,
                       std::string& message) {
  std::vector<std::size_t> equals;
  int depth = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '{' || text[k] == '(') ++depth;
    if (text[k] == '}' || text[k] == ')') --depth;
    if (text[k] == '=' && depth == 0) equals.push_back(k);
  }
  if (equals.empty()) {
    message = ".param needs name=value";
    return false;
  }
  auto name_before = [&](std::size_t eq, std::size_t& name_start) {
    std::size_t e = eq;
    while (e > 0 && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::size_t b = e;
    while (b > 0 && (std::isalnum(static_cast<unsigned char>(text[b - 1])) || text[b - 1] == '_')) --b;
    name_start = b;
    return text.substr(b, e - b);
  };
  std::vector<std::size_t> starts(equals.size());
  std::vector<std::string> names(equals.size());
  for (std::size_t i = 0; i < equals.size(); ++i) {
    names[i] = name_before(equals[i], starts[i]);
    if (names[i].empty() || std::isdigit(static_cast<unsigned char>(names[i][0]))) {
      message = "a parameter name is missing before '='";
      return false;
    }
  }
  for (std::size_t k = 0; k < starts[0]; ++k)
    if (!std::isspace(static_cast<unsigned char>(text[k]))) {
      message = "unexpected '" + text.substr(k, starts[0] - k) + "' before the first assignment";
      return false;
    }
  for (std::size_t i = 0; i < equals.size(); ++i) {
    const std::size_t end = i + 1 < equals.size() ? starts[i + 1] : text.size();
    std::string value = text.substr(equals[i] + 1, end - equals[i] - 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    std::size_t lead = 0;
    while (lead < value.size() && std::isspace(static_cast<unsigned char>(value[lead]))) ++lead;
    value = value.substr(lead);
    if (value.empty()) {
      message = "parameter " + names[i] + " has no value";
      return false;
    }
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    pairs.emplace_back(lower(names[i]), value);
  }
  return true;
}

}  // namespace

bool read_parameters(const logical_line& line, parameter_scope& scope, diagnostic& error) {
  const std::string text = line.text;
  const std::size_t keyword = lower(text).find(".param");
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string message;
  if (!param_assignments(text.substr(keyword + 6), pairs, message)) return fail(error, line.where, message);
  for (const auto& [name, expression] : pairs) {
    double value = 0;
    if (!evaluate_expression(expression, scope, value, message))
      return fail(error, line.where, "parameter " + name + ": " + message);
    scope[name] = value;
  }
  return true;
}

// Splits the deck into its top-level lines and its subcircuit definitions.
// Definitions nested in others are known everywhere, as if written at the top.
bool read_structure(const std::vector<logical_line>& lines, deck_structure& structure, diagnostic& error) {
  std::vector<subcircuit*> open;  // definitions being read, innermost last
  std::vector<std::unique_ptr<subcircuit>> storage;
  for (const logical_line& line : lines) {
    const std::vector<std::string> words = split_words(line.text);
    const std::string keyword = lower(words[0]);
    if (keyword[0] != '.') {
      (open.empty() ? structure.top : open.back()->body).push_back(line);
      continue;
    }
    if (keyword == ".end") {
      if (!open.empty()) return fail(error, line.where, ".end inside the definition of " + open.back()->name);
      structure.ended = true;
      return true;
    }
    if (keyword == ".subckt") {
      storage.push_back(std::make_unique<subcircuit>());
      subcircuit& s = *storage.back();
      s.where = line.where;
      if (words.size() < 2) return fail(error, line.where, ".subckt needs a name");
      s.name = lower(words[1]);
      std::vector<std::string> pins;
      std::string message;
      if (!split_assignments(words, 2, pins, s.defaults, message)) return fail(error, line.where, message);
      for (const std::string& pin : pins) s.pins.push_back(lower(pin));
      open.push_back(&s);
      continue;
    }
    if (keyword == ".ends") {
      if (open.empty()) return fail(error, line.where, ".ends without .subckt");
      subcircuit& s = *open.back();
      open.pop_back();
      if (structure.subcircuits.count(s.name))
        return fail(error, line.where, "subcircuit " + s.name + " is defined twice");
      structure.subcircuits[s.name] = s;
      continue;
    }
    if (keyword == ".param") {
      (open.empty() ? structure.top : open.back()->body).push_back(line);
      continue;
    }
    if (!open.empty() && keyword != ".end") {
      // Judged where the definition is called: a model library's .model
      // lines stand in subcircuits that a deck may never call.
      open.back()->body.push_back(line);
      continue;
    }
    if (keyword == ".title") {
      // It names the deck in place of the first line.
      const std::size_t at = lower(line.text).find(".title");
      std::string title = line.text.substr(at + 6);
      while (!title.empty() && (title.front() == ' ' || title.front() == '\t')) title.erase(0, 1);
      structure.title = title;
      continue;
    }
    if (ignored_controls.count(keyword)) {
      warn(line.where, keyword + " ignored (it asks for a simulator's analysis or output, not a part of the network)");
      continue;
    }
    if (keyword == ".model" && line.where.file != structure.deck_file) {
      // A model library's models: only an element that uses one could go
      // wrong, and every such element is refused at its own line.
      warn(line.where, ".model ignored (no element the front end reads uses a device model)");
      continue;
    }
    const auto refused = refused_controls.find(keyword);
    if (refused != refused_controls.end())
      return fail(error, line.where, keyword + " cannot be read: " + refused->second);
    return fail(error, line.where, "unknown control line " + words[0]);
  }
  if (!open.empty()) return fail(error, open.back()->where, ".subckt " + open.back()->name + " has no .ends");
  return true;
}

// The lines of a .control ... .endc block are commands of the simulator's
// shell, not part of the network: they are dropped before anything else.
std::vector<logical_line> without_control_blocks(const std::vector<logical_line>& lines) {
  std::vector<logical_line> kept;
  bool inside = false;
  for (const logical_line& line : lines) {
    const std::string keyword = lower(split_words(line.text)[0]);
    if (keyword == ".control") {
      inside = true;
      warn(line.where, ".control block ignored (commands of a simulator's shell, not a part of the network)");
    }
    if (!inside) kept.push_back(line);
    if (keyword == ".endc") inside = false;
  }
  return kept;
}

// A first line that reads like an element ("R1 in out 1k") is most likely
// one whose deck lacks its title; SPICE, and this reader, take it as the title.
bool looks_like_element(const std::string& title) {
  const std::vector<std::string> words = split_words(title);
  if (words.size() < 3 || std::string("rlcvieghfkx").find(static_cast<char>(std::tolower(
                               static_cast<unsigned char>(words[0][0])))) == std::string::npos)
    return false;
  double value = 0;
  for (std::size_t k = 1; k < words.size(); ++k)
    if (parse_spice_number(words[k], value) && k >= 2) return std::isdigit(static_cast<unsigned char>(words[0].back()));
  return false;
}

constexpr int max_include_depth = 8;

// The lines of .include files in place of the .include lines, as SPICE
// reads them: a path relative to the including file's folder, a file
// without a title line; a .end in it ends only that file. A schematic
// editor's deck includes the model files of its parts: their subcircuits
// are read only where the deck calls them (and not at all for the
// --nullor one), but an element or .model outside a subcircuit is read as
// in the deck itself.
bool with_includes(const std::vector<logical_line>& lines, const std::string& folder, int depth,
                   std::vector<logical_line>& out, diagnostic& error) {
  for (const logical_line& line : lines) {
    const std::string keyword = lower(split_words(line.text)[0]);
    if (keyword != ".include" && keyword != ".inc") {
      out.push_back(line);
      continue;
    }
    std::string name = line.text.substr(lower(line.text).find(keyword) + keyword.size());
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    if (name.empty()) return fail(error, line.where, keyword + " needs a file name");
    if (depth >= max_include_depth)
      return fail(error, line.where, keyword + " files nest deeper than " + std::to_string(max_include_depth) +
                                         " (a file that includes itself?)");
    const std::string path = name[0] == '/' ? name : folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, line.where, keyword + ": cannot read " + path + ": " + std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string unused_title;
    std::vector<logical_line> included;
    split_logical_lines(text, path, unused_title, included, false);
    std::vector<logical_line> before_end;
    for (const logical_line& l : included) {
      if (lower(split_words(l.text)[0]) == ".end") break;
      before_end.push_back(l);
    }
    const std::size_t slash = path.rfind('/');
    if (!with_includes(before_end, slash == std::string::npos ? "." : path.substr(0, slash), depth + 1, out, error))
      return false;
  }
  return true;
}

int read_spice_deck(const std::string& text, const std::string& file_name, const std::string& nullor_subckt,
                    flat_deck& deck, diagnostic& error) {
  std::vector<logical_line> deck_lines;
  split_logical_lines(text, file_name, deck.title, deck_lines, true);
  const std::size_t slash = file_name.rfind('/');
  const std::string folder = file_name == "<stdin>" || slash == std::string::npos ? "." : file_name.substr(0, slash);
  std::vector<logical_line> lines;
  if (!with_includes(deck_lines, folder, 0, lines, error)) return 1;
  if (looks_like_element(deck.title))
    warn(location{file_name, 1}, "the first line is the title and is not read as an element: \"" + deck.title + "\"");
  lines = without_control_blocks(lines);
  deck_structure structure;
  structure.deck_file = file_name;
  if (!read_structure(lines, structure, error)) return 1;
  if (structure.top.empty()) {
    error = {location{file_name, 0}, "the deck holds no elements"};
    return 1;
  }
  if (!structure.title.empty()) deck.title = structure.title;
  if (!nullor_subckt.empty()) structure.nullor = lower(nullor_subckt);
  return expand_deck(structure, deck, error);
}

}  // namespace frontend
