// SPICE numbers and the expressions of .param and {...}: a recursive-descent
// evaluator over doubles. Names are parameters, looked up in lower case.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frontend/deck.h"

namespace frontend {

namespace {

// Scale of a suffix at text[pos], case-insensitive; "meg" before "m", "mil"
// (a thousandth of an inch in metres) before "m". 1 when there is none.
double scale_at(const std::string& text, std::size_t pos) {
  // Positions past the end read as '\0', so the two-letter lookahead needs no length check and an
  // absent suffix falls through to the default.
  auto lower = [&](std::size_t k) {
    return k < text.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[k]))) : '\0';
  };
  const char c = lower(pos);
  // The three-letter suffixes are tried first because 'm' alone would match them: "1meg" is 1e6,
  // while "1m" and "1M" are both 1e-3.
  if (c == 'm' && lower(pos + 1) == 'e' && lower(pos + 2) == 'g') return 1e6;
  if (c == 'm' && lower(pos + 1) == 'i' && lower(pos + 2) == 'l') return 25.4e-6;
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
bool number_at(const std::string& text, std::size_t& pos, double& value) {
  // A sign is not accepted here; the callers deal with it. c_str() ends in '\0', so reading *start
  // at the end of the text, and start[1] after a '.', stays in bounds. On a false return pos and
  // value are unchanged.
  const char* start = text.c_str() + pos;
  const char c = *start;
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
  if (c == '.' && !std::isdigit(static_cast<unsigned char>(start[1]))) return false;
  // The text is cut to digits, point and exponent before strtod reads it:
  // by itself it would take "inf", "nan" and hexadecimal numbers too.
  std::size_t k = pos;
  bool point = false;  // a second point ends the number ("1.2.3" is no number)
  while (k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) || (text[k] == '.' && !point))) {
    if (text[k] == '.') point = true;
    ++k;
  }
  // The 'e' counts as an exponent only when a digit follows, with or without a sign. "2e3k" reads
  // 2e3 and then the suffix k, giving 2e6; in "1e" the mantissa stops at 1 and the 'e' is skipped
  // as a unit letter.
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    std::size_t e = k + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      k = e;
    }
  }
  // For "4.7kohm" strtod gets "4.7", the suffix at k multiplies by 1e3, and the loop below passes
  // over "kohm", giving 4700.
  value = std::strtod(std::string(text, pos, k - pos).c_str(), nullptr);
  value *= scale_at(text, k);
  while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) ++k;
  pos = k;
  return true;
}

// One method for each level of precedence, loosest first: expression, term, unary, power, primary.
// Each leaves pos after what it consumed and returns false on failure; v is meaningful only after
// true. Text and scope are references, so both must outlive the parser.
struct parser {
  const std::string& text;
  const parameter_scope& scope;
  std::size_t pos = 0;
  std::string message{};

  void skip() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  bool fail(const std::string& m) {
    // Only the first message is kept, so the innermost cause is what the user sees.
    if (message.empty()) message = m;
    return false;
  }
  // Blanks are skipped even when the character does not match, so a failed accept can still move
  // pos, but only over white space.
  bool accept(char c) {
    skip();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  // The loop makes + and - left-associative: "8-3-2" goes 8, 5, 3. Anything that is not an
  // operator ends it successfully; the caller decides whether what follows is allowed.
  bool expression(double& v) {
    if (!term(v)) return false;
    for (;;) {
      double r = 0;
      if (accept('+')) {
        if (!term(r)) return false;
        v += r;
      } else if (accept('-')) {
        if (!term(r)) return false;
        v -= r;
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
      } else if (accept('/')) {
        if (!unary(r)) return false;
        // Tested here so that the user is told of the division, rather than getting the general
        // "not finite" message at the end. A negative zero compares equal and is caught too.
        if (r == 0.0) return fail("division by zero");
        v /= r;
      } else {
        return true;
      }
    }
  }
  // Signs bind looser than a power: "-2^2" takes the '-', then evaluates 2^2, giving -4.
  bool unary(double& v) {
    if (accept('-')) {
      if (!unary(v)) return false;
      v = -v;
      return true;
    }
    if (accept('+')) return unary(v);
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
    // The exponent is read by unary, not primary, so it may carry a sign ("2^-1" is 0.5) and may
    // itself be a power: "2^3^2" reads e as 9 and gives 512.
    if (!unary(e)) return false;  // right-associative
    // A result that is not a real number, as for (-8)^0.5, passes through here as NaN and is
    // refused by evaluate_expression.
    v = std::pow(v, e);
    return true;
  }
  bool primary(double& v) {
    skip();
    if (pos >= text.size()) return fail("the expression ends early");
    if (accept('(')) {
      if (!expression(v)) return false;
      if (!accept(')')) return fail("a ')' is missing");
      return true;
    }
    // Numbers are tried before names. When number_at refuses, pos has not moved, so the same
    // character can be tested as the start of a name.
    if (number_at(text, pos, v)) return true;
    if (!(std::isalpha(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
      return fail(std::string("unexpected '") + text[pos] + "'");
    std::string name;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' ||
                                 text[pos] == '.'))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
    skip();
    // The parenthesis decides between function and parameter, so a parameter called "max" can
    // still be used by its plain name.
    if (pos < text.size() && text[pos] == '(') return call(name, v);
    // Tested before the scope, so a parameter named pi does not change the constant.
    if (name == "pi") {
      v = M_PI;
      return true;
    }
    const auto found = scope.find(name);
    if (found == scope.end()) return fail("unknown parameter '" + name + "'");
    v = found->second;
    return true;
  }
  // The caller has already seen the '(' at pos; this accept only consumes it.
  bool call(const std::string& name, double& v) {
    accept('(');
    double args[2] = {0, 0};
    int count = 0;
    if (!accept(')')) {
      do {
        // Tested before args[count++] writes, which keeps the index within the two slots: in
        // "max(1,2,3)" the third round fails. Empty parentheses leave count at 0 and are refused
        // by the arity test.
        if (count == 2) return fail("too many arguments of " + name);
        if (!expression(args[count++])) return false;
      } while (accept(','));
      if (!accept(')')) return fail("a ')' is missing");
    }
    struct function {
      const char* name;
      int arity;
      double (*one)(double);
      double (*two)(double, double);
    };
    // The arity selects which pointer is called, so a new row must fill "one" for arity 1 and
    // "two" for arity 2; the other is null. Both "ln" and "log" are the natural logarithm, and
    // "log10" is the one to base ten.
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
      return true;
    }
    return fail("unknown function '" + name + "'");
  }
};

}  // namespace

// True only if the whole text is one number, with at most one sign in front: "-10kohm" gives
// -10000, while "10 k" is refused at the blank. Value may have been written even when the result
// is false.
bool parse_spice_number(const std::string& text, double& value) {
  std::size_t pos = 0;
  double sign = 1.0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    if (text[pos] == '-') sign = -1.0;
    ++pos;
  }
  if (!number_at(text, pos, value)) return false;
  value *= sign;
  return pos == text.size();
}

// Value is used as working storage by the parser, so it can be changed on failure; use it only
// after true. The message is set only on failure.
bool evaluate_expression(const std::string& text, const parameter_scope& scope, double& value, std::string& message) {
  parser p{text, scope};
  if (!p.expression(value)) {
    message = p.message;
    return false;
  }
  p.skip();
  // The grammar stops without complaint at the first thing it cannot continue with, so leftovers
  // must be looked for here: "2 3" evaluates to 2 and is then refused at '3'.
  if (p.pos != text.size()) {
    message = "unexpected '" + text.substr(p.pos, 1) + "'";
    return false;
  }
  // Overflow such as 1e300*1e300 and domain errors such as sqrt(-1) do not fail inside the parser;
  // they arrive here as infinity or NaN.
  if (!std::isfinite(value)) {
    message = "the value is not finite";
    return false;
  }
  return true;
}

}  // namespace frontend
