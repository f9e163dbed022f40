// The structure of a SPICE deck: control lines, parameters and subcircuit
// definitions. Element lines are kept, with their places, for the expansion
// of the hierarchy (flatten.cpp), which reads them in the scope of each call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "frontend/flatten.h"
#include "frontend/spice_lines.h"

namespace frontend {

void warn(const location& where, const std::string& message) {
  const std::string file = excerpt(where.file, 400);
  if (where.line > 0)
    std::cerr << file << ':' << where.line << ": warning: " << message_text(message) << '\n';
  else
    std::cerr << file << ": warning: " << message_text(message) << '\n';
}

void print_error(const diagnostic& error) {
  const std::string file = excerpt(error.where.file, 400), message = message_text(error.message);
  if (file.empty())
    std::cerr << "brantel: error: " << message << '\n';
  else if (error.where.line > 0)
    std::cerr << file << ':' << error.where.line << ": error: " << message << '\n';
  else
    std::cerr << file << ": error: " << message << '\n';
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
      message = "unexpected '" + excerpt(text.substr(k, starts[0] - k)) + "' before the first assignment";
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
      message = "parameter " + excerpt(names[i]) + " has no value";
      return false;
    }
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    pairs.emplace_back(lower(names[i]), value);
  }
  return true;
}

}  // namespace

bool read_parameters(const logical_line& line, parameter_scope& scope, const parameter_scope* outer,
                     diagnostic& error) {
  const std::string& text = line.text;
  const std::size_t keyword = lower(text).find(".param");
  if (keyword == std::string::npos) return fail(error, line.where, ".param needs name=value");
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string message;
  if (!param_assignments(text.substr(keyword + 6), pairs, message)) return fail(error, line.where, message);
  const parameter_view view{&scope, outer};
  for (const auto& [name, expression] : pairs) {
    double value = 0;
    if (!evaluate_expression(expression, view, value, message))
      return fail(error, line.where, "parameter " + excerpt(name) + ": " + message);
    scope[name] = value;
  }
  return true;
}

// Splits the deck into its top-level lines and its subcircuit definitions.
// Definitions nested in others are known everywhere, as if written at the top.
bool read_structure(std::vector<logical_line>&& lines, deck_structure& structure, diagnostic& error) {
  std::vector<subcircuit*> open;  // definitions being read, innermost last
  std::vector<std::unique_ptr<subcircuit>> storage;
  for (logical_line& line : lines) {
    // The first word decides; only a .subckt line needs the others.
    const std::vector<std::string> words = split_words(line.text, 1);
    if (words.empty()) continue;  // no line is without words; this one would say nothing
    const std::string keyword = lower(words[0]);
    if (keyword[0] != '.') {
      (open.empty() ? structure.top : open.back()->body).push_back(std::move(line));
      continue;
    }
    if (keyword == ".end") {
      if (!open.empty())
        return fail(error, line.where, ".end inside the definition of " + excerpt(open.back()->name));
      structure.ended = true;
      return true;
    }
    if (keyword == ".subckt") {
      storage.push_back(std::make_unique<subcircuit>());
      subcircuit& s = *storage.back();
      s.where = line.where;
      const std::vector<std::string> header = split_words(line.text);
      if (header.size() < 2) return fail(error, line.where, ".subckt needs a name");
      s.name = lower(header[1]);
      std::vector<std::string> pins;
      std::string message;
      if (!split_assignments(header, 2, pins, s.defaults, message)) return fail(error, line.where, message);
      for (const std::string& pin : pins) s.pins.push_back(lower(pin));
      open.push_back(&s);
      continue;
    }
    if (keyword == ".ends") {
      if (open.empty()) return fail(error, line.where, ".ends without .subckt");
      subcircuit& s = *open.back();
      open.pop_back();
      if (structure.subcircuits.count(s.name))
        return fail(error, line.where, "subcircuit " + excerpt(s.name) + " is defined twice");
      std::string name = s.name;
      structure.subcircuits.emplace(std::move(name), std::move(s));
      continue;
    }
    if (keyword == ".param") {
      (open.empty() ? structure.top : open.back()->body).push_back(std::move(line));
      continue;
    }
    if (!open.empty()) {
      // Judged where the definition is called: a model library's .model
      // lines stand in subcircuits that a deck may never call.
      open.back()->body.push_back(std::move(line));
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
    return fail(error, line.where, "unknown control line " + excerpt(words[0]));
  }
  if (!open.empty())
    return fail(error, open.back()->where, ".subckt " + excerpt(open.back()->name) + " has no .ends");
  std::vector<logical_line>().swap(lines);  // all moved on: their records need no memory now
  return true;
}

namespace {

// The lines of a .control ... .endc block are commands of the simulator's
// shell, not part of the network: they are dropped before anything else.
void drop_control_blocks(std::vector<logical_line>& lines) {
  std::size_t kept = 0;
  bool inside = false;
  location opened;  // of the last .control line
  for (logical_line& line : lines) {
    const std::string keyword = keyword_of(line.text);
    if (keyword == ".control") {
      inside = true;
      opened = line.where;
      warn(line.where, ".control block ignored (commands of a simulator's shell, not a part of the network)");
    }
    if (!inside) {
      if (&lines[kept] != &line) lines[kept] = std::move(line);
      ++kept;
    }
    if (keyword == ".endc") inside = false;
  }
  // Without its .endc the block runs to the end: a deck whose elements
  // vanish there would otherwise fail later with no word of why.
  if (inside) warn(opened, ".control block has no .endc: every line after it is ignored");
  lines.resize(kept);
}

// A first line that reads like an element ("R1 in out 1k") is most likely
// one whose deck lacks its title; SPICE, and this reader, take it as the title.
// An element's value stands among its first words: the rest of a long
// title is not looked at.
bool looks_like_element(const std::string& title) {
  const std::vector<std::string> words = split_words(title, 16);
  if (words.size() < 3 || std::string("rlcvieghfkx").find(static_cast<char>(std::tolower(
                               static_cast<unsigned char>(words[0][0])))) == std::string::npos)
    return false;
  double value = 0;
  for (std::size_t k = 1; k < words.size(); ++k)
    if (parse_spice_number(words[k], value) && k >= 2) return std::isdigit(static_cast<unsigned char>(words[0].back()));
  return false;
}

constexpr int max_include_depth = 8;

// The .include lines read in one deck, files included again counted again.
// A deck includes a model file for each of its parts, and the tables hold
// some hundreds of elements; the bound stops a tree of files that each
// include the next ten times before its millions of small reads add up.
constexpr int max_include_files = 1000;

// What the reading of a deck and its included files has used so far.
struct reading {
  std::size_t bytes = 0;  // the deck's own included
  std::size_t lines = 0;  // logical lines kept
  int files = 0;          // included files read
};

// The name of a file type that is not read as a deck.
const char* not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string too_large(const std::string& path) {
  return "cannot read " + excerpt(path) + ": the deck and its included files exceed " +
         std::to_string(max_input_bytes >> 20) + " MiB";
}

// Up to `limit` bytes of standard input; one more byte is looked for, so
// that input past the limit is refused rather than cut.
bool read_standard_input(std::size_t limit, std::string& text, std::string& message) {
  std::streambuf* in = std::cin.rdbuf();
  char block[1 << 16];
  text.clear();
  for (;;) {
    const std::streamsize got = in ? in->sgetn(block, sizeof block) : 0;
    if (got <= 0) return true;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > limit) {
      text.clear();
      message = too_large("standard input");
      return false;
    }
  }
}

bool read_descriptor(int fd, const std::string& path, std::size_t limit, std::string& text, std::string& message) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    message = "cannot read " + excerpt(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {  // replaced since it was looked at
    message = "cannot read " + excerpt(path) + ": it is " + not_regular(status.st_mode) + ", not a regular file";
    return false;
  }
  if (static_cast<std::size_t>(status.st_size) > limit) {
    message = too_large(path);
    return false;
  }
  text.clear();
  char block[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      message = "cannot read " + excerpt(path) + ": " + std::strerror(errno);
      return false;
    }
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > limit) {  // the file grew while it was read
      message = too_large(path);
      return false;
    }
  }
}

// The lines of .include files in place of the .include lines, as SPICE
// reads them: a path relative to the including file's folder, a file
// without a title line; a .end in it ends only that file. A schematic
// editor's deck includes the model files of its parts: their subcircuits
// are read only where the deck calls them (and not at all for the
// --nullor one), but an element or .model outside a subcircuit is read as
// in the deck itself.
bool with_includes(std::vector<logical_line>&& lines, const std::string& folder, int depth, reading& used,
                   std::vector<logical_line>& out, diagnostic& error);

// The lines of the file that one .include line names, its own includes in place.
bool include_file(const logical_line& line, const std::string& keyword, const std::string& folder, int depth,
                  reading& used, std::vector<logical_line>& out, diagnostic& error) {
  std::string name = line.text.substr(lower(line.text).find(keyword) + keyword.size());
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  if (name.empty()) return fail(error, line.where, keyword + " needs a file name");
  if (depth >= max_include_depth)
    return fail(error, line.where, keyword + " files nest deeper than " + std::to_string(max_include_depth) +
                                       " (a file that includes itself?)");
  if (++used.files > max_include_files)
    return fail(error, line.where, keyword + ": more than " + std::to_string(max_include_files) +
                                       " files to include (files that include others many times?)");
  const std::string path = name[0] == '/' ? name : folder + "/" + name;
  std::string text, message;
  if (!read_text_file(path, max_input_bytes - used.bytes, text, message))
    return fail(error, line.where, keyword + ": " + message);
  used.bytes += text.size();
  std::string unused_title;
  std::vector<logical_line> included;
  if (!split_logical_lines(text, path, unused_title, included, false, max_logical_lines - used.lines, error))
    return false;
  text = std::string();
  for (std::size_t k = 0; k < included.size(); ++k)
    if (keyword_of(included[k].text) == ".end") {
      included.resize(k);
      break;
    }
  const std::size_t slash = path.rfind('/');
  return with_includes(std::move(included), slash == std::string::npos ? "." : path.substr(0, slash), depth + 1,
                       used, out, error);
}

bool with_includes(std::vector<logical_line>&& lines, const std::string& folder, int depth, reading& used,
                   std::vector<logical_line>& out, diagnostic& error) {
  for (logical_line& line : lines) {
    const std::string keyword = keyword_of(line.text);
    if (keyword != ".include" && keyword != ".inc") {
      if (used.lines >= max_logical_lines)
        return fail(error, line.where, "the deck and its included files hold more than " +
                                           std::to_string(max_logical_lines) + " lines");
      ++used.lines;
      out.push_back(std::move(line));
      continue;
    }
    if (!include_file(line, keyword, folder, depth, used, out, error)) return false;
  }
  return true;
}

}  // namespace

bool read_text_file(const std::string& path, std::size_t limit, std::string& text, std::string& message) {
  if (path == "-") return read_standard_input(limit, text, message);
  // Only a regular file is read: a directory cannot be, a FIFO or a device
  // could block or never end. The type is checked before the file is
  // opened (opening a FIFO waits for a writer) and again on what was opened.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    message = "cannot read " + excerpt(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    message = "cannot read " + excerpt(path) + ": it is " + not_regular(status.st_mode) + ", not a regular file";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    message = "cannot read " + excerpt(path) + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = read_descriptor(fd, path, limit, text, message);
  close(fd);
  if (!ok) text = std::string();
  return ok;
}

int read_spice_deck(const std::string& text, const std::string& file_name, const std::string& nullor_subckt,
                    flat_deck& deck, diagnostic& error) {
  std::vector<logical_line> deck_lines;
  if (!split_logical_lines(text, file_name, deck.title, deck_lines, true, max_logical_lines, error)) return 1;
  const std::size_t slash = file_name.rfind('/');
  const std::string folder = file_name == "<stdin>" || slash == std::string::npos ? "." : file_name.substr(0, slash);
  std::vector<logical_line> lines;
  lines.reserve(deck_lines.size());
  reading used;
  used.bytes = text.size();
  if (!with_includes(std::move(deck_lines), folder, 0, used, lines, error)) return 1;
  if (looks_like_element(deck.title))
    warn(location{file_name, 1},
         "the first line is the title and is not read as an element: \"" + excerpt(deck.title) + "\"");
  drop_control_blocks(lines);
  deck_structure structure;
  structure.deck_file = file_name;
  if (!read_structure(std::move(lines), structure, error)) return 1;
  if (structure.top.empty()) {
    error = {location{file_name, 0}, "the deck holds no elements"};
    return 1;
  }
  if (!structure.title.empty()) deck.title = structure.title;
  if (!nullor_subckt.empty()) structure.nullor = lower(nullor_subckt);
  return expand_deck(structure, deck, error);
}

}  // namespace frontend
