// SPICE numbers and the expressions of .param and {...}: a recursive-descent
// evaluator over doubles. Names are parameters, looked up in lower case.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frontend/deck.h"
#include "frontend/spice_lines.h"

namespace frontend {

namespace {

// Scale of a suffix at text[pos], case-insensitive; "meg" before "m", "mil"
// (a thousandth of an inch in metres) before "m". 1 when there is none.
double scale_at(const std::string& text, std::size_t pos) {
  // Past the end this yields '\0', so the two-character lookahead below needs no length checks of
  // its own.
  auto lower = [&](std::size_t k) {
    return k < text.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[k]))) : '\0';
  };
  const char c = lower(pos);
  if (c == 'm' && lower(pos + 1) == 'e' && lower(pos + 2) == 'g') return 1e6;
  if (c == 'm' && lower(pos + 1) == 'i' && lower(pos + 2) == 'l') return 25.4e-6;
  // A single letter decides, whatever unit follows: "4.7kOhm" is 4.7 * 1e3, while "1F" is 1e-15,
  // since the f is taken as a scale and not as a unit.
  switch (c) {
    case 'f': return 1e-15;
    case 'p': return 1e-12;
    case 'n': return 1e-9;
    case 'u': return 1e-6;
    case 'm': return 1e-3;
    case 'k': return 1e3;
    case 'g': return 1e9;
    case 't': return 1e12;
    default: return 1.0;
  }
}

// The number at text[pos]: mantissa, exponent, then a suffix and any letters
// after it (units), which SPICE ignores. pos moves past all of it.
number_reading number_at(const std::string& text, std::size_t& pos, double& value) {
  // At the end of the text c_str() supplies '\0', which the first test turns into not_a_number.
  // Both early returns leave pos and value untouched, so a caller can try another reading at the
  // same place.
  const char* start = text.c_str() + pos;
  const char c = *start;
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return number_reading::not_a_number;
  if (c == '.' && !std::isdigit(static_cast<unsigned char>(start[1]))) return number_reading::not_a_number;
  // The text is cut to digits, point and exponent before strtod reads it:
  // by itself it would take "inf", "nan" and hexadecimal numbers too.
  std::size_t k = pos;
  bool point = false;  // a second point ends the number ("1.2.3" is no number)
  while (k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) || (text[k] == '.' && !point))) {
    if (text[k] == '.') point = true;
    ++k;
  }
  // The e counts as an exponent when a digit follows it, directly or after one sign. Otherwise k
  // stays on the e, which is then skipped as a unit letter: "2e+x" in an expression is 2 plus the
  // parameter x.
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    std::size_t e = k + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      k = e;
    }
  }
  const std::string digits(text, pos, k - pos);
  value = std::strtod(digits.c_str(), nullptr);
  // Whether the mantissa has a digit other than 0: then a value of 0 is an
  // underflow, not the number written.
  const bool nonzero = digits.find_first_of("123456789") < digits.find_first_of("eE");
  // The scale can itself push a value out of range, so the range tests come after it: "1e308k"
  // becomes infinite and "1e-320f" becomes 0.
  value *= scale_at(text, k);
  while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) ++k;
  // pos moves on for a number out of range too, so that primary can cut out the whole text and
  // quote it.
  pos = k;
  if (std::isinf(value)) return number_reading::too_large;
  if (value == 0.0 && nonzero) return number_reading::too_small;
  return number_reading::number;
}

// Recursive descent, loosest binding first: expression (+ -), term (* /), unary (signs), power,
// primary. Each level leaves its result in v and stops at the first character it cannot use. After
// a false the text is not read further and message says why. The text and the scope are references
// and must outlive the parser.
struct parser {
  const std::string& text;
  const parameter_view& scope;
  std::size_t pos = 0;
  std::string message{};
  int depth = 0;  // levels of parentheses, signs and powers open

  void skip() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  // Keeps the first message, and returns false so that callers can fail in one statement.
  bool fail(const std::string& m) {
    if (message.empty()) message = m;
    return false;
  }
  bool finite(double v) { return std::isfinite(v) || fail("the value is not finite"); }

  // The recursive steps, one level deeper each: the depth is bounded so that
  // no text can exhaust the stack.
  bool deeper() {
    if (depth < max_expression_depth) return true;
    return fail("the expression nests deeper than " + std::to_string(max_expression_depth) +
                " levels of parentheses, signs and powers");
  }
  bool nested_unary(double& v) {
    if (!deeper()) return false;
    ++depth;
    // The result is held so that depth comes down on failure as well. Depth counts open levels and
    // not their total: "(1)+(2)" reaches 1, not 2.
    const bool ok = unary(v);
    --depth;
    return ok;
  }
  bool nested_expression(double& v) {
    if (!deeper()) return false;
    ++depth;
    const bool ok = expression(v);
    --depth;
    return ok;
  }
  // Blanks before the character are consumed even when it does not match; the character itself
  // then stays for the next attempt.
  bool accept(char c) {
    skip();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  // The loop folds each operand into v at once, which makes the operators left-associative: 8-3-2
  // is 5, then 3.
  bool expression(double& v) {
    if (!term(v)) return false;
    for (;;) {
      double r = 0;
      if (accept('+')) {
        if (!term(r)) return false;
        v += r;
        if (!finite(v)) return false;
      } else if (accept('-')) {
        if (!term(r)) return false;
        v -= r;
        if (!finite(v)) return false;
      } else {
        return true;
      }
    }
  }
  bool term(double& v) {
    if (!unary(v)) return false;
    for (;;) {
      skip();
      double r = 0;
      if (pos + 1 < text.size() && text[pos] == '*' && text[pos + 1] == '*') return true;  // power, below
      if (accept('*')) {
        if (!unary(r)) return false;
        v *= r;
        if (!finite(v)) return false;
      } else if (accept('/')) {
        if (!unary(r)) return false;
        // Tested before dividing, to give this message rather than the general one about a value
        // that is not finite.
        if (r == 0.0) return fail("division by zero");
        v /= r;
        if (!finite(v)) return false;
      } else {
        return true;
      }
    }
  }
  bool unary(double& v) {
    // The sign applies to a whole power, so -2^2 is -(2^2) = -4. Each sign opens a level, so a
    // long run of signs meets the depth limit too.
    if (accept('-')) {
      if (!nested_unary(v)) return false;
      v = -v;
      return true;
    }
    if (accept('+')) return nested_unary(v);
    return power(v);
  }
  bool power(double& v) {
    if (!primary(v)) return false;
    skip();
    bool is_power = false;
    if (pos < text.size() && text[pos] == '^') {
      ++pos;
      is_power = true;
    } else if (pos + 1 < text.size() && text[pos] == '*' && text[pos + 1] == '*') {
      pos += 2;
      is_power = true;
    }
    if (!is_power) return true;
    double e = 0;
    // The exponent is read as a unary, which admits a sign and a further power: 2^-1 is 0.5, and
    // 2^3^2 is 2^9 = 512.
    if (!nested_unary(e)) return false;  // right-associative
    // A negative base with a fractional exponent gives NaN, and 0 to a negative power gives
    // infinity; finite refuses both.
    v = std::pow(v, e);
    return finite(v);
  }
  bool primary(double& v) {
    skip();
    if (pos >= text.size()) return fail("the expression ends early");
    if (accept('(')) {
      if (!nested_expression(v)) return false;
      if (!accept(')')) return fail("a ')' is missing");
      return true;
    }
    const std::size_t start = pos;
    // Numbers are tried before names, and their trailing letters go with them: "2pi" is 2e-12
    // (suffix p), not twice pi.
    const number_reading reading = number_at(text, pos, v);
    if (reading == number_reading::number) return true;
    if (reading != number_reading::not_a_number)
      return fail(number_range_message(reading, text.substr(start, pos - start)));
    if (!(std::isalpha(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
      return fail("unexpected '" + excerpt(text.substr(pos, 1)) + "'");
    std::string name;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' ||
                                 text[pos] == '.'))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
    skip();
    if (pos < text.size() && text[pos] == '(') return call(name, v);
    // Settled before the lookup, so a parameter named pi has no effect here.
    if (name == "pi") {
      v = M_PI;
      return true;
    }
    const double* found = scope.find(name);
    if (!found) return fail("unknown parameter '" + excerpt(name) + "'");
    v = *found;
    return true;
  }
  // Entered with pos at the '('. An empty list is accepted here and leaves count at 0, so "sqrt()"
  // fails on the arity below.
  bool call(const std::string& name, double& v) {
    accept('(');
    double args[2] = {0, 0};
    int count = 0;
    if (!accept(')')) {
      do {
        // Checked before the next argument is stored, as args has two places.
        if (count == 2) return fail("too many arguments of " + excerpt(name));
        if (!nested_expression(args[count++])) return false;
      } while (accept(','));
      if (!accept(')')) return fail("a ')' is missing");
    }
    struct function {
      const char* name;
      int arity;
      double (*one)(double);
      double (*two)(double, double);
    };
    // The arity selects which pointer is called; the other is null. Both ln and log are the
    // natural logarithm, log10 is base 10.
    static constexpr function functions[] = {
        {"sqrt", 1, [](double x) { return std::sqrt(x); }, nullptr},
        {"exp", 1, [](double x) { return std::exp(x); }, nullptr},
        {"ln", 1, [](double x) { return std::log(x); }, nullptr},
        {"log", 1, [](double x) { return std::log(x); }, nullptr},
        {"log10", 1, [](double x) { return std::log10(x); }, nullptr},
        {"abs", 1, [](double x) { return std::fabs(x); }, nullptr},
        {"sin", 1, [](double x) { return std::sin(x); }, nullptr},
        {"cos", 1, [](double x) { return std::cos(x); }, nullptr},
        {"tan", 1, [](double x) { return std::tan(x); }, nullptr},
        {"atan", 1, [](double x) { return std::atan(x); }, nullptr},
        {"pow", 2, nullptr, [](double x, double y) { return std::pow(x, y); }},
        {"pwr", 2, nullptr, [](double x, double y) { return std::pow(x, y); }},
        {"min", 2, nullptr, [](double x, double y) { return std::fmin(x, y); }},
        {"max", 2, nullptr, [](double x, double y) { return std::fmax(x, y); }},
    };
    for (const function& f : functions) {
      if (name != f.name) continue;
      if (count != f.arity) return fail(name + " takes " + std::to_string(f.arity) + " argument(s)");
      v = f.arity == 1 ? f.one(args[0]) : f.two(args[0], args[1]);
      // Catches arguments outside a function's domain, such as sqrt(-1) or ln(0).
      return finite(v);
    }
    return fail("unknown function '" + excerpt(name) + "'");
  }
};

}  // namespace

// A local value hides an outer one of the same name, and a null scope is skipped. The pointer
// leads into the map itself, so it holds only while that entry exists.
const double* parameter_view::find(const std::string& name) const {
  for (const parameter_scope* scope : {local, outer}) {
    if (!scope) continue;
    const auto found = scope->find(name);
    if (found != scope->end()) return &found->second;
  }
  return nullptr;
}

number_reading read_spice_number(const std::string& text, double& value) {
  std::size_t pos = 0;
  double sign = 1.0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    if (text[pos] == '-') sign = -1.0;
    ++pos;
  }
  const number_reading reading = number_at(text, pos, value);
  // Anything left over outranks a range error. "1k5" stops at the 5 and is no number; neither is a
  // text with blanks around it.
  if (pos != text.size()) return number_reading::not_a_number;
  value *= sign;
  return reading;
}

// On false, value may still have been written: "1e400" leaves infinity in it.
bool parse_spice_number(const std::string& text, double& value) {
  return read_spice_number(text, value) == number_reading::number;
}

// Expects too_large or too_small; any other reading would get the second text.
std::string number_range_message(number_reading reading, const std::string& text) {
  if (reading == number_reading::too_large) return "the number " + excerpt(text) + " is too large for a double";
  return "the number " + excerpt(text) + " is too small for a double (it would be read as 0)";
}

bool evaluate_expression(const std::string& text, const parameter_view& scope, double& value, std::string& message) {
  parser p{text, scope};
  if (!p.expression(value)) {
    message = p.message;
    return false;
  }
  p.skip();
  // The parser stops quietly at what it cannot use, so the leftover is caught here: "2 3" reports
  // the 3.
  if (p.pos != text.size()) {
    message = "unexpected '" + excerpt(text.substr(p.pos, 1)) + "'";
    return false;
  }
  // A lone parameter is copied from the scope without a check, so an infinite one would get this
  // far.
  if (!std::isfinite(value)) {
    message = "the value is not finite";
    return false;
  }
  return true;
}

bool evaluate_expression(const std::string& text, const parameter_scope& scope, double& value, std::string& message) {
  // The temporary view lasts until the call returns, as long as the parser refers to it.
  return evaluate_expression(text, parameter_view{&scope, nullptr}, value, message);
}

}  // namespace frontend
