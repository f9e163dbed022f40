// What the front end's fuzz target holds every run to: the message forms of
// standard error, and the two forms that another program parses (JSON) or
// runs (LaTeX), read with readers of their own that trust nothing the
// front end wrote.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_frontend.h"

namespace fuzz_frontend {

namespace {

constexpr std::string_view program_prefix = "brantel: ";
constexpr std::string_view try_help = "Try 'brantel --help' for more information.";

// A character a terminal shows as itself: no control characters (they can
// move the cursor or recolour what follows), tab excepted.
bool control_characters_allowed();

bool printable(std::string_view line) {
  if (control_characters_allowed()) return true;
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

// "FILE:LINE" has a line from 1 on, without leading zeros; a place without
// a line number is the file as a whole.
bool place_well_formed(std::string_view where) {
  const std::size_t colon = where.rfind(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view number = where.substr(colon + 1);
  if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return colon > 0 && number[0] != '0';
}

// One line of standard error: "FILE:LINE: error: TEXT", "FILE: error:
// TEXT", the same with "warning:", "brantel: TEXT" (the program's own
// errors, usage lines and the summaries of --approx) and the pointer to
// --help.
bool line_well_formed(std::string_view line) {
  if (line.empty() || !printable(line)) return false;
  if (line == try_help) return true;
  if (line.substr(0, program_prefix.size()) == program_prefix) return line.size() > program_prefix.size();
  for (const std::string_view kind : {std::string_view(": error: "), std::string_view(": warning: ")}) {
    const std::size_t at = line.find(kind);
    if (at != std::string_view::npos && at > 0 && at + kind.size() < line.size())
      return place_well_formed(line.substr(0, at));
  }
  return false;
}

// An error, not a warning, where a quoted name holds the other word too.
bool is_error_line(std::string_view line) {
  if (line.substr(0, 16) == "brantel: error: ") return true;
  return line.find(": error: ") < line.find(": warning: ");
}

// BRANTEL_FUZZ_ALLOW_CONTROL=1 lets control characters in messages pass,
// to fuzz past that one fault while it is being fixed.
bool control_characters_allowed() {
  static const bool allowed = [] {
    const char* v = std::getenv("BRANTEL_FUZZ_ALLOW_CONTROL");
    return v && std::string_view(v) == "1";
  }();
  return allowed;
}

// ---- JSON (RFC 8259), strings held to UTF-8.

// The length of the UTF-8 sequence at text[at] (1 to 4), 0 where the
// bytes are not one (overlong forms and surrogates included).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) -> unsigned {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
  };
  const unsigned lead = byte(0);
  const auto follows = [&](std::size_t k, unsigned low, unsigned high) { return byte(k) >= low && byte(k) <= high; };
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return follows(1, 0x80, 0xbf) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    const unsigned low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
    return follows(1, low, high) && follows(2, 0x80, 0xbf) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const unsigned low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
    return follows(1, low, high) && follows(2, 0x80, 0xbf) && follows(3, 0x80, 0xbf) ? 4 : 0;
  }
  return 0;
}

class json_reader {
 public:
  explicit json_reader(std::string_view text) : text_(text) {}

  std::string fault() {
    blank();
    if (!value()) return error_;
    blank();
    if (at_ != text_.size()) fail("text after the value");
    return error_;
  }

 private:
  static constexpr int max_depth = 64;  // the form nests four deep

  bool fail(const std::string& what) {
    if (error_.empty()) error_ = "JSON: " + what + " at byte " + std::to_string(at_);
    return false;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  void blank() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool digits() {
    const std::size_t from = at_;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
    return at_ > from;
  }

  bool value() {
    switch (peek()) {
      case '{': return composite('{', '}', true);
      case '[': return composite('[', ']', false);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool composite(char open, char close, bool members) {
    if (++depth_ > max_depth) return fail("nesting too deep");
    take(open);
    blank();
    if (take(close)) return --depth_, true;
    do {
      blank();
      if (members) {
        if (peek() != '"') return fail("a member without a string name");
        if (!string()) return false;
        blank();
        if (!take(':')) return fail("a member without ':'");
        blank();
      }
      if (!value()) return false;
      blank();
    } while (take(','));
    if (!take(close)) return fail(std::string("expected ',' or '") + close + "'");
    --depth_;
    return true;
  }

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return fail("not a value");
    at_ += word.size();
    return true;
  }

  bool number() {
    take('-');
    if (!take('0') && !digits()) return fail("not a value");
    if (take('.') && !digits()) return fail("no digits after the point");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return fail("no digits in the exponent");
    }
    return true;
  }

  // Four hex digits after "\u", as a number, or -1.
  long hex4() {
    if (at_ + 4 > text_.size()) return -1;
    long v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_ + static_cast<std::size_t>(k)];
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                                                    : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    at_ += 4;
    return v;
  }

  bool escape() {
    if (take('u')) {
      const long unit = hex4();
      if (unit < 0) return fail("\\u without four hex digits");
      if (unit >= 0xdc00 && unit <= 0xdfff) return fail("a low surrogate alone");
      if (unit >= 0xd800 && unit <= 0xdbff) {
        if (!take('\\') || !take('u')) return fail("a high surrogate alone");
        const long low = hex4();
        if (low < 0xdc00 || low > 0xdfff) return fail("a high surrogate alone");
      }
      return true;
    }
    const char c = peek();
    if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos || c == '\0')
      return fail("an unknown escape");
    ++at_;
    return true;
  }

  bool string() {
    take('"');
    while (true) {
      if (at_ >= text_.size()) return fail("a string not closed");
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return fail("a control character in a string");
      if (c == '\\') {
        ++at_;
        if (!escape()) return false;
        continue;
      }
      const std::size_t length = utf8_length(text_, at_);
      if (length == 0) return fail("bytes that are not UTF-8");
      at_ += length;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string error_;
};

// ---- LaTeX: the commands the forms write, none of which reads or writes a
// file or defines anything. A command from a name or title would mean
// that text of the deck reaches TeX as TeX.
constexpr std::array<std::string_view, 33> latex_commands = {
    "begin",      "end",         "frac",         "left",    "right",  "cdot",   "textbackslash",
    "textasciicircum", "textasciitilde", "textunderscore", "textbar", "textless", "textgreater",
    "textquotedbl", "mathrm",    "mathit",       "mathsf",  "mathtt", "mathbf", "text",
    "textrm",     "texttt",      "textit",       "operatorname", "infty", "times", "ldots",
    "cdots",      "dots",        "quad",         "qquad",   "lbrace", "rbrace",
};
constexpr std::array<std::string_view, 6> latex_environments = {"align", "align*", "aligned",
                                                                "equation", "equation*", "split"};

}  // namespace

std::string message_fault(const std::string& err, int status) {
  if (!err.empty() && err.back() != '\n') return "standard error does not end with a line end";
  bool error_line = false, usage_line = false, message_before = false;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    const std::string_view line(err.data() + at, end - at);
    if (line.substr(0, 24) == "brantel: error: internal" || line == "brantel: error: out of memory")
      return "a last-resort message: " + std::string(line.substr(0, 200));
    // A message may go on over indented lines (what the analysis said).
    const bool continued = message_before && line.size() > 2 && line.substr(0, 2) == "  " && printable(line);
    if (!continued && !line_well_formed(line))
      return "not a message line: \"" + std::string(line.substr(0, 200)) + "\"";
    message_before = true;
    error_line = error_line || is_error_line(line);
    usage_line = usage_line || line == try_help;
    at = end + 1;
  }
  if (status == 1 && !error_line) return "exit status 1 without an error message";
  if (status == 2 && !usage_line) return "exit status 2 without the usage lines";
  return "";
}

std::string json_fault(std::string_view text) { return json_reader(text).fault(); }

std::string latex_fault(std::string_view text) {
  if (text.find("^^") != std::string_view::npos) return "LaTeX: \"^^\", which TeX reads as a character code";
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    ++at;
    if (at >= text.size()) return "LaTeX: a backslash at the end";
    if (!std::isalpha(static_cast<unsigned char>(text[at]))) {
      if (text[at] == '\n') return "LaTeX: a backslash at a line end";
      ++at;  // \\ \_ \# \{ and the other one-character commands
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view command = text.substr(at, end - at);
    if (std::find(latex_commands.begin(), latex_commands.end(), command) == latex_commands.end())
      return "LaTeX: a command the forms never write: \\" + std::string(command.substr(0, 60));
    if (command == "begin" || command == "end") {
      const std::size_t close = text.find('}', end);
      if (end >= text.size() || text[end] != '{' || close == std::string_view::npos ||
          std::find(latex_environments.begin(), latex_environments.end(), text.substr(end + 1, close - end - 1)) ==
              latex_environments.end())
        return "LaTeX: an environment the forms never open";
    }
    at = end;
  }
  return "";
}

}  // namespace fuzz_frontend
