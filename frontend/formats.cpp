// Listing, Maxima, SymPy, LaTeX and JSON forms of the functions.
#include "frontend/formats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "frontend/native.h"

namespace frontend {

namespace {

std::string display_name(const format_context& context, const std::string& native) {
  const auto found = context.display_of.find(native);
  return found == context.display_of.end() ? native : found->second;
}

bool is_integer(double v) { return std::fabs(v) < 9e15 && v == std::floor(v); }

std::string coefficient_text(double v) {
  if (is_integer(v)) return std::to_string(static_cast<long long>(v));
  return number_text(v);
}

// Identifiers a computer algebra system reads as plain symbols: letters,
// digits and underscores, not starting with a digit, none of its words, and
// different from each other.
struct symbol_names {
  std::set<std::string> reserved;
  std::map<std::string, std::string> safe;  // deck name -> identifier
  std::set<std::string> taken;

  const std::string& of(const std::string& name) {
    auto found = safe.find(name);
    if (found != safe.end()) return found->second;
    std::string id;
    for (char c : name) id += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "x_" + id;
    if (reserved.count(id) || id.rfind("H_", 0) == 0) id += "_";
    std::string unique = id;
    for (int n = 2; taken.count(unique) || reserved.count(unique); ++n) unique = id + "_" + std::to_string(n);
    taken.insert(unique);
    return safe[name] = unique;
  }
};

const std::set<std::string> maxima_words = {"s",    "and",  "or",    "not",  "if",   "then", "else",  "elseif",
                                            "do",   "for",  "from",  "in",   "step", "thru", "unless", "while",
                                            "inf",  "minf", "infinity", "ind", "und", "true", "false",
                                            "zeroa", "zerob"};
const std::set<std::string> python_words = {
    "s",     "sympy", "False", "None",   "True",  "and",   "as",    "assert", "async", "await",   "break",
    "class", "continue", "def", "del",   "elif",  "else",  "except", "finally", "for", "from",   "global",
    "if",    "import", "in",   "is",     "lambda", "nonlocal", "not", "or",   "pass",  "raise",  "return",
    "try",   "while", "with",  "yield"};

// One polynomial in a CAS's syntax: terms of one power of s grouped,
// "power" the CAS's power operator.
std::string cas_polynomial(const term_polynomial& poly, const format_context& context, symbol_names& names,
                           const char* power) {
  std::string text;
  for (std::size_t p = 0; p < poly.by_power.size(); ++p) {
    const std::vector<term>& terms = poly.by_power[p];
    if (terms.empty()) continue;
    std::string group;
    for (const term& t : terms) {
      std::string product;
      for (const auto& [symbol, exponent] : t.symbols) {
        if (!product.empty()) product += "*";
        product += names.of(display_name(context, symbol));
        if (exponent != 1) product += power + std::to_string(exponent);
      }
      std::string item;
      if (product.empty())
        item = coefficient_text(t.coefficient);
      else if (t.coefficient == 1.0)
        item = product;
      else if (t.coefficient == -1.0)
        item = "-" + product;
      else
        item = coefficient_text(t.coefficient) + "*" + product;
      if (!group.empty()) group += item[0] == '-' ? " - " + item.substr(1) : " + " + item;
      else group = item;
    }
    if (p > 0) {
      const std::string s_power = p == 1 ? "s" : "s" + std::string(power) + std::to_string(p);
      group = (terms.size() == 1 && terms[0].symbols.empty() && (terms[0].coefficient == 1.0))
                  ? s_power
                  : "(" + group + ")*" + s_power;
    }
    if (!text.empty()) text += " + ";
    text += group;
  }
  return text.empty() ? "0" : text;
}

std::string cas_form(bool maxima, const std::vector<const function_result*>& functions,
                     const format_context& context) {
  symbol_names names;
  names.reserved = maxima ? maxima_words : python_words;
  std::string body;
  const char* power = maxima ? "^" : "**";
  for (const function_result* f : functions) {
    if (f->denominator.by_power.empty()) {
      // 0 in the denominator: the function is not defined for this network
      // (a shorted or open port), and a CAS would stop at the division.
      body += "H_" + function_label(f->row) +
              (maxima ? " : und; /* not defined: the denominator is 0 */\n"
                      : " = sympy.nan  # not defined: the denominator is 0\n");
      continue;
    }
    const std::string num = cas_polynomial(f->numerator, context, names, power);
    const std::string den = cas_polynomial(f->denominator, context, names, power);
    body += "H_" + function_label(f->row) + (maxima ? " : (" : " = (") + num + ")/(" + den + ")" +
            (maxima ? ";\n" : "\n");
  }
  // The names that had to change, so that a reader can find the elements.
  std::string renamed;
  for (const auto& [name, id] : names.safe)
    if (id != name && name.find("*/") == std::string::npos) renamed += (renamed.empty() ? "" : ", ") + id + " = " + name;
  if (!renamed.empty()) renamed = (maxima ? "/* symbols renamed: " : "# symbols renamed: ") + renamed +
                                  (maxima ? " */\n" : "\n");
  if (maxima) return renamed + body;
  std::string symbols = "s";
  std::set<std::string> listed;
  for (const auto& [name, id] : names.safe) listed.insert(id);
  for (const std::string& id : listed) symbols += " " + id;
  std::string header = "import sympy\n";
  std::string targets = "s";
  for (const std::string& id : listed) targets += ", " + id;
  header += targets + (listed.empty() ? "," : "") + " = sympy.symbols('" + symbols + "')\n";
  return renamed + header + body;
}

// LaTeX: a symbol "R1" as R_{1}, "X1.R3" as R_{3,X1}, "M_K1" as M_{K1}.
std::string latex_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '_' || c == '#' || c == '%' || c == '&' || c == '$' || c == '{' || c == '}')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

std::string latex_symbol(const std::string& name) {
  std::string leaf = name, path;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    leaf = name.substr(dot + 1);
    path = name.substr(0, dot);
  }
  std::string base(1, static_cast<char>(std::toupper(static_cast<unsigned char>(leaf[0]))));
  std::string sub = leaf.substr(1);
  if (leaf.rfind("M_", 0) == 0) sub = leaf.substr(2);
  if (!path.empty()) sub += (sub.empty() ? "" : ",") + path;
  if (sub.empty()) return base;
  return base + "_{" + latex_escape(sub) + "}";
}

// Six significant digits, as the listing prints them: a formula in a report
// does not show the last bits of a product of values.
std::string latex_number(double v) {
  if (is_integer(v)) return std::to_string(static_cast<long long>(v));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  std::string t = buffer;
  const std::size_t e = t.find('e');
  if (e == std::string::npos) return t;
  std::string exponent = t.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '+') exponent = exponent.substr(1);
  const bool negative_exponent = !exponent.empty() && exponent[0] == '-';
  if (negative_exponent) exponent = exponent.substr(1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent = exponent.substr(1);
  if (negative_exponent) exponent = "-" + exponent;
  const std::string mantissa = t.substr(0, e);
  return (mantissa == "1" ? "" : mantissa + " \\cdot ") + "10^{" + exponent + "}";
}

std::string latex_polynomial(const term_polynomial& poly, const format_context& context) {
  std::string text;
  for (std::size_t p = 0; p < poly.by_power.size(); ++p) {
    const std::vector<term>& terms = poly.by_power[p];
    if (terms.empty()) continue;
    std::string group;
    for (const term& t : terms) {
      std::string product;
      for (const auto& [symbol, exponent] : t.symbols) {
        if (!product.empty()) product += " ";
        product += latex_symbol(display_name(context, symbol));
        if (exponent != 1) product += "^{" + std::to_string(exponent) + "}";
      }
      const double magnitude = std::fabs(t.coefficient);
      std::string item = product.empty() ? latex_number(magnitude)
                         : magnitude == 1.0 ? product
                                            : latex_number(magnitude) + " " + product;
      const bool negative = t.coefficient < 0;
      if (group.empty()) group = negative ? "-" + item : item;
      else group += (negative ? " - " : " + ") + item;
    }
    if (p > 0) {
      const std::string s_power = p == 1 ? "s" : "s^{" + std::to_string(p) + "}";
      if (terms.size() > 1) group = "\\left(" + group + "\\right) " + s_power;
      else if (group == "1") group = s_power;
      else if (group == "-1") group = "-" + s_power;
      else group += " " + s_power;
    }
    if (text.empty()) text = group;
    else if (group[0] == '-') text += " - " + group.substr(1);
    else text += " + " + group;
  }
  return text.empty() ? "0" : text;
}

// For a report, numerator and denominator both negated when the
// denominator's first term is negative: the same function, fewer signs.
bool leads_negative(const term_polynomial& poly) {
  for (const std::vector<term>& terms : poly.by_power)
    if (!terms.empty()) return terms.front().coefficient < 0;
  return false;
}

term_polynomial negated(const term_polynomial& poly) {
  term_polynomial out = poly;
  for (std::vector<term>& terms : out.by_power)
    for (term& t : terms) t.coefficient = -t.coefficient;
  return out;
}

std::string latex_fraction(const function_result& f, const format_context& context) {
  const bool flip = leads_negative(f.denominator);
  return "\\frac{" + latex_polynomial(flip ? negated(f.numerator) : f.numerator, context) + "}{" +
         latex_polynomial(flip ? negated(f.denominator) : f.denominator, context) + "}";
}

std::string latex_function_name(int row) {
  const std::string label = function_label(row);
  if (label.size() == 1) return label;
  return label.substr(0, 1) + "_{" + label.substr(1) + "}";
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else out += c;
  }
  return out + "\"";
}

std::string json_polynomial(const term_polynomial& poly, const format_context& context) {
  std::string text = "[";
  for (std::size_t p = 0; p < poly.by_power.size(); ++p) {
    text += p ? ", [" : "[";
    bool first = true;
    for (const term& t : poly.by_power[p]) {
      text += first ? "" : ", ";
      first = false;
      // JSON has no infinities; a value past the range of a double is null.
      text += "{\"coefficient\": " + (std::isfinite(t.coefficient) ? coefficient_text(t.coefficient) : "null") +
              ", \"symbols\": {";
      for (std::size_t k = 0; k < t.symbols.size(); ++k)
        text += (k ? ", " : "") + json_string(display_name(context, t.symbols[k].first)) + ": " +
                std::to_string(t.symbols[k].second);
      text += "}}";
    }
    text += "]";
  }
  return text + "]";
}

std::string listing_form(const std::vector<const function_result*>& functions, const format_context& context) {
  std::string text = "{node labels:";
  int last = -1;
  for (const auto& [node, label] : context.labels) {
    text += (label == last ? " " : (last < 0 ? " " : "; ")) + (label == last ? "" : std::to_string(label) + " = ") + node;
    last = label;
  }
  text += "}\n";
  if (context.labels.empty()) text.clear();
  for (const function_result* f : functions) text += f->listing;
  return text;
}

}  // namespace

std::string format_functions(output_format format, const std::vector<const function_result*>& functions,
                             const format_context& context) {
  switch (format) {
    case output_format::listing:
      return listing_form(functions, context);
    case output_format::maxima:
      return cas_form(true, functions, context);
    case output_format::sympy:
      return cas_form(false, functions, context);
    case output_format::latex: {
      std::string text = "\\begin{align}\n";
      for (std::size_t k = 0; k < functions.size(); ++k) {
        const function_result& f = *functions[k];
        text += latex_function_name(f.row) + " &= " + latex_fraction(f, context) +
                (k + 1 < functions.size() ? " \\\\\n" : "\n");
      }
      return text + "\\end{align}\n";
    }
    case output_format::json: {
      std::string text = "{\"title\": " + json_string(context.title) + ", \"nodes\": {";
      for (std::size_t k = 0; k < context.labels.size(); ++k)
        text += (k ? ", " : "") + json_string(context.labels[k].first) + ": " + std::to_string(context.labels[k].second);
      text += "},\n \"functions\": [";
      for (std::size_t k = 0; k < functions.size(); ++k) {
        const function_result& f = *functions[k];
        text += std::string(k ? ",\n  " : "\n  ") + "{\"name\": " + json_string(function_label(f.row)) +
                ", \"numerator\": " + json_polynomial(f.numerator, context) +
                ", \"denominator\": " + json_polynomial(f.denominator, context) + "}";
      }
      return text + "]}\n";
    }
  }
  return {};
}

bool numeric_functions(const std::vector<const function_result*>& functions, const format_context& context,
                       std::vector<numeric::named_function>& out, std::string& message) {
  for (const function_result* f : functions) {
    numeric::named_function n;
    n.name = function_label(f->row);
    for (int side = 0; side < 2; ++side) {
      const term_polynomial& poly = side == 0 ? f->numerator : f->denominator;
      numeric::polynomial& coefficients = side == 0 ? n.numerator : n.denominator;
      coefficients.assign(poly.by_power.size(), 0.0);
      for (std::size_t p = 0; p < poly.by_power.size(); ++p)
        for (const term& t : poly.by_power[p]) {
          if (!t.symbols.empty()) {
            message = n.name + " still holds the symbol " + display_name(context, t.symbols[0].first) +
                      ": a numeric result needs every value substituted";
            return false;
          }
          coefficients[p] += t.coefficient;
        }
    }
    out.push_back(std::move(n));
  }
  return true;
}

}  // namespace frontend
