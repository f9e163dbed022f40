// Listing, Maxima, SymPy, LaTeX and JSON forms of the functions.
#include "frontend/formats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>

#include "frontend/native.h"

namespace frontend {

namespace {

// The index is not checked: context.symbols must cover every symbol the terms use.
const std::string& display_name(const format_context& context, std::uint16_t symbol) {
  return context.symbols[symbol];
}

// The bound is just below 2^53, up to which a double holds every integer exactly, so the cast to
// long long in the callers is exact too. Infinity and NaN fail the first comparison and count as
// not integer.
bool is_integer(double v) { return std::fabs(v) < 9e15 && v == std::floor(v); }

// A whole value is written without point or exponent, so 1000.0 gives "1000".
std::string coefficient_text(double v) {
  if (is_integer(v)) return std::to_string(static_cast<long long>(v));
  return number_text(v);
}

// Identifiers a computer algebra system reads as plain symbols: letters,
// digits and underscores, not starting with a digit, none of its words, and
// different from each other.
struct symbol_names {
  // Must be set before the first name is asked for, because an identifier is not changed once it
  // has been given out.
  std::set<std::string> reserved;
  std::map<std::string, std::string> safe;  // deck name -> identifier
  std::set<std::string> taken;

  // Points into the strings of "safe". That holds because a std::map does not move its values when
  // it grows; with a vector or after copying this struct the pointers would no longer be right.
  std::vector<const std::string*> by_symbol;  // identifier of each symbol index, once asked

  // A cache by index in front of of(), since the same few symbols come back in a very large number
  // of terms. It relies on all calls using the same context, as the index alone is the key.
  const std::string& of_symbol(const format_context& context, std::uint16_t symbol) {
    if (by_symbol.size() <= symbol) by_symbol.resize(symbol + 1u, nullptr);
    if (!by_symbol[symbol]) by_symbol[symbol] = &of(context.symbols[symbol]);
    return *by_symbol[symbol];
  }

  const std::string& of(const std::string& name) {
    auto found = safe.find(name);
    if (found != safe.end()) return found->second;
    std::string id;
    // Different deck names can meet here: "X1.R3" and "X1_R3" both become "X1_R3", and the loop
    // below makes the later one "X1_R3_2".
    for (char c : name) id += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    // A leading digit gets a prefix, so "2n" becomes "x_2n"; an empty name becomes "x_".
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "x_" + id;
    // A reserved word gets an underscore, "if" becoming "if_". Names beginning with "H_" are
    // changed as well because the results themselves are assigned to H_ names.
    if (reserved.count(id) || id.rfind("H_", 0) == 0) id += "_";
    std::string unique = id;
    for (int n = 2; taken.count(unique) || reserved.count(unique); ++n) unique = id + "_" + std::to_string(n);
    taken.insert(unique);
    // The assignment yields the string stored in the map, so the returned reference outlives the
    // local variable.
    return safe[name] = unique;
  }
};

// Both word lists contain "s", the variable of the polynomials; an element of that name would
// otherwise merge with it.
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
  // For R1 + R1*R2*C1*s + L1*s the result is "R1 + (R1*R2*C1 + L1)*s". Powers arrive in rising
  // order, so the one group without parentheses, that of s^0, can only stand first.
  std::string text;
  for_each_power(poly, [&](int p, std::size_t first, std::size_t end) {
    std::string group;
    for (std::size_t k = first; k < end; ++k) {
      std::string product;
      for (const factor* f = poly.factors_begin(k); f != poly.factors_end(k); ++f) {
        if (!product.empty()) product += "*";
        product += names.of_symbol(context, f->symbol);
        if (f->exponent != 1) product += power + std::to_string(f->exponent);
      }
      // A factor of 1 or -1 is left out before symbols but must be written when the term has none,
      // hence the test for an empty product first.
      const double c = poly.coefficient[k];
      std::string item;
      if (product.empty())
        item = coefficient_text(c);
      else if (c == 1.0)
        item = product;
      else if (c == -1.0)
        item = "-" + product;
      else
        item = coefficient_text(c) + "*" + product;
      // The sign of a later term becomes the operator: "a" followed by "-2*b" gives "a - 2*b" and
      // not "a + -2*b".
      if (!group.empty()) group += item[0] == '-' ? " - " + item.substr(1) : " + " + item;
      else group = item;
    }
    if (p > 0) {
      const std::string s_power = p == 1 ? "s" : "s" + std::string(power) + std::to_string(p);
      // A single term with coefficient 1 and no symbols, recognized by its empty factor range, is
      // written as the bare power, "s^2" instead of "(1)*s^2".
      group = (end - first == 1 && poly.first[first] == poly.first[first + 1] && poly.coefficient[first] == 1.0)
                  ? s_power
                  : "(" + group + ")*" + s_power;
    }
    if (!text.empty()) text += " + ";
    text += group;
  });
  // A polynomial without terms is zero and must still give an operand, or the quotient would be a
  // syntax error.
  return text.empty() ? "0" : text;
}

// The symbols a set of functions uses, named in a first pass, so that the
// header (SymPy's symbols, the renamed ones) can come before the functions.
void name_symbols(const std::vector<const function_result*>& functions, const format_context& context,
                  symbol_names& names) {
  for (const function_result* f : functions)
    for (const term_polynomial* poly : {&f->numerator, &f->denominator})
      for (const factor& x : poly->factors) names.of_symbol(context, x.symbol);
}

// A deck's name inside a CAS comment, which it must neither end nor
// nest in (Maxima's comments nest: "/*" opens one more) nor break across
// lines: printable ASCII as it is, any other byte (and in Maxima '*' and
// '/') as \xHH. A Python file must also be valid UTF-8 to be read at all.
std::string comment_text(const std::string& name, bool maxima) {
  std::string out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && !(maxima && (c == '*' || c == '/'))) {
      out += ch;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

void write_cas(std::ostream& out, bool maxima, const std::vector<const function_result*>& functions,
               const format_context& context) {
  symbol_names names;
  names.reserved = maxima ? maxima_words : python_words;
  name_symbols(functions, context, names);
  // The names that had to change, so that a reader can find the elements.
  std::string renamed;
  for (const auto& [name, id] : names.safe)
    if (id != name) renamed += (renamed.empty() ? "" : ", ") + id + " = " + comment_text(name, maxima);
  if (!renamed.empty())
    out << (maxima ? "/* symbols renamed: " : "# symbols renamed: ") << renamed << (maxima ? " */\n" : "\n");
  if (!maxima) {
    std::set<std::string> listed;
    for (const auto& [name, id] : names.safe) listed.insert(id);
    std::string symbols = "s", targets = "s";
    for (const std::string& id : listed) {
      symbols += " " + id;
      targets += ", " + id;
    }
    // sympy.symbols gives a tuple for two names or more, a symbol for one.
    out << "import sympy\n" << targets << " = sympy.symbols('" << symbols << "')\n";
  }
  const char* power = maxima ? "^" : "**";
  for (const function_result* f : functions) {
    if (!f->defined) {
      // 0 in the denominator: the function is not defined for this network
      // (a shorted or open port), and a CAS would stop at the division.
      out << "H_" << function_label(f->row)
          << (maxima ? " : und; /* not defined: the denominator is 0 */\n"
                     : " = sympy.nan  # not defined: the denominator is 0\n");
      continue;
    }
    out << "H_" << function_label(f->row) << (maxima ? " : (" : " = (")
        << cas_polynomial(f->numerator, context, names, power) << ")/("
        << cas_polynomial(f->denominator, context, names, power) << ")" << (maxima ? ";\n" : "\n");
  }
}

// One byte of a deck's name in LaTeX math mode, so that no TeX command can
// come from the deck: letters and digits as they are; TeX's special
// characters as their escapes (the text forms in \text, which the align
// environment's amsmath provides), none followed by a letter that could
// lengthen a command's name; a control character or a byte of a non-ASCII
// sequence (which pdflatex refuses unless declared, and ^^M would end the
// line) as its code in brackets, [xC3].
std::string latex_char(unsigned char c) {
  if (std::isalnum(c)) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '\\': return "\\text{\\textbackslash}";
    case '~': return "\\text{\\textasciitilde}";
    case '^': return "\\text{\\textasciicircum}";
    case '_': case '#': case '%': case '&': case '$': case '{': case '}':
      return std::string("\\") + static_cast<char>(c);
    default: break;
  }
  if (c < 0x20 || c >= 0x7f) {
    char code[24];
    std::snprintf(code, sizeof code, "\\text{[x%02X]}", static_cast<unsigned>(c));
    return code;
  }
  return std::string(1, static_cast<char>(c));  // punctuation, plain in math mode
}

std::string latex_escape(const std::string& text) {
  std::string out;
  for (char c : text) out += latex_char(static_cast<unsigned char>(c));
  return out;
}

// LaTeX: a symbol "R1" as R_{1}, "X1.R3" as R_{3,X1}, "M_K1" as M_{K1},
// "M_X1.K1" as M_{K1,X1}.
std::string latex_symbol(const std::string& name) {
  const bool mutual = name.rfind("M_", 0) == 0 && name.size() > 2;
  const std::string full = mutual ? name.substr(2) : name;
  if (full.empty()) return "\\text{[]}";
  const std::size_t own = own_name_start(full);
  const std::string leaf = full.substr(own);
  const std::string path = own > 0 ? full.substr(0, own - 1) : "";
  const std::string base =
      mutual ? "M" : latex_char(static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(leaf[0]))));
  std::string sub = mutual ? leaf : leaf.substr(1);
  if (!path.empty()) sub += (sub.empty() ? "" : ",") + path;
  if (sub.empty()) return base;
  return base + "_{" + latex_escape(sub) + "}";
}

// Six significant digits, as the listing prints them: a formula in a report
// does not show the last bits of a product of values.
std::string latex_number(double v) {
  // Whole numbers are written in full and are not cut to six digits.
  if (is_integer(v)) return std::to_string(static_cast<long long>(v));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  std::string t = buffer;
  // printf writes 1.5e-12 as "1.5e-12", which becomes "1.5 \cdot 10^{-12}". Values without an
  // exponent, such as 0.047, are returned as they are.
  const std::size_t e = t.find('e');
  if (e == std::string::npos) return t;
  std::string exponent = t.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '+') exponent = exponent.substr(1);
  // The sign is set aside because printf pads the exponent to two digits: "-09" loses its '-',
  // then its zero, and comes back as "-9".
  const bool negative_exponent = !exponent.empty() && exponent[0] == '-';
  if (negative_exponent) exponent = exponent.substr(1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent = exponent.substr(1);
  if (negative_exponent) exponent = "-" + exponent;
  const std::string mantissa = t.substr(0, e);
  // 1e-9 is written as 10^{-9}, without a mantissa. The caller passes magnitudes, so a mantissa of
  // -1 does not arise from there.
  return (mantissa == "1" ? "" : mantissa + " \\cdot ") + "10^{" + exponent + "}";
}

std::string latex_polynomial(const term_polynomial& poly, const format_context& context) {
  std::string text;
  for_each_power(poly, [&](int p, std::size_t first, std::size_t end) {
    std::string group;
    for (std::size_t k = first; k < end; ++k) {
      std::string product;
      for (const factor* f = poly.factors_begin(k); f != poly.factors_end(k); ++f) {
        if (!product.empty()) product += " ";
        product += latex_symbol(display_name(context, f->symbol));
        if (f->exponent != 1) product += "^{" + std::to_string(f->exponent) + "}";
      }
      // Sign and magnitude are handled apart, so that the sign can serve as the operator between
      // terms: a and -2 b join as "a - 2 b".
      const double magnitude = std::fabs(poly.coefficient[k]);
      std::string item = product.empty() ? latex_number(magnitude)
                         : magnitude == 1.0 ? product
                                            : latex_number(magnitude) + " " + product;
      const bool negative = poly.coefficient[k] < 0;
      if (group.empty()) group = negative ? "-" + item : item;
      else group += (negative ? " - " : " + ") + item;
    }
    if (p > 0) {
      const std::string s_power = p == 1 ? "s" : "s^{" + std::to_string(p) + "}";
      // Only a group of several terms needs brackets. A single term takes the power directly, and
      // a lone 1 or -1 disappears into it: "s" or "-s" rather than "1 s".
      if (end - first > 1) group = "\\left(" + group + "\\right) " + s_power;
      else if (group == "1") group = s_power;
      else if (group == "-1") group = "-" + s_power;
      else group += " " + s_power;
    }
    // A leading '-' is taken as the sign of the whole group. That is right for a single term; a
    // bracketed group starts with \left, so a minus inside its brackets is not mistaken for one.
    // The unbracketed sum of s^0 comes first and is not joined to anything before it.
    if (text.empty()) text = group;
    else if (group[0] == '-') text += " - " + group.substr(1);
    else text += " + " + group;
  });
  return text.empty() ? "0" : text;
}

// For a report, numerator and denominator both negated when the
// denominator's first term is negative: the same function, fewer signs.
bool leads_negative(const term_polynomial& poly) { return poly.size() > 0 && poly.coefficient[0] < 0; }

// Works on a copy, so the results stay as they are for other uses; the copy includes all factors
// of the polynomial.
term_polynomial negated(const term_polynomial& poly) {
  term_polynomial out = poly;
  for (double& c : out.coefficient) c = -c;
  return out;
}

std::string latex_fraction(const function_result& f, const format_context& context) {
  // The first term is that of the lowest power present. a/(-b + c s) is shown as -a/(b - c s);
  // both sides must be turned together, or the value would change its sign.
  const bool flip = leads_negative(f.denominator);
  return "\\frac{" + latex_polynomial(flip ? negated(f.numerator) : f.numerator, context) + "}{" +
         latex_polynomial(flip ? negated(f.denominator) : f.denominator, context) + "}";
}

std::string latex_function_name(int row) {
  // The first character is the letter and the rest the subscript, so "z11" gives z_{11}. A label
  // of one character has no subscript.
  const std::string label = function_label(row);
  if (label.size() == 1) return label;
  return label.substr(0, 1) + "_{" + label.substr(1) + "}";
}

// The length of the valid UTF-8 sequence at text[k] and its code point, or
// 0: a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a code point past U+10FFFF.
std::size_t utf8_sequence(const std::string& text, std::size_t k, std::uint32_t& code) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(k);
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || k + length > text.size()) return 0;
  code = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(k + i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(k + i) & 0x3fu);
  }
  static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// A JSON string that is valid UTF-8 whatever the deck holds: a byte that
// begins no valid sequence becomes U+FFFD (written \ufffd); control
// characters, DEL and the line and paragraph separators U+2028 and U+2029
// (line ends to JavaScript) are escaped; valid sequences are copied.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  char buffer[8];
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    std::uint32_t code = c;
    std::size_t length = c < 0x80 ? 1 : utf8_sequence(text, k, code);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (length == 0) {
      out += "\\ufffd";
      length = 1;
    } else if (code < 0x20 || code == 0x7f || code == 0x2028 || code == 0x2029) {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code));
      out += buffer;
    } else {
      out.append(text, k, length);
    }
    k += length;
  }
  return out + "\"";
}

// Object keys in JSON for names of the deck: a name's string, numbered
// ("#2") where two names become one string (the bytes that U+FFFD replaces),
// so that a reader's object keeps every one.
struct json_keys {
  std::map<std::string, std::string> key_of;
  std::set<std::string> used;

  const std::string& of(const std::string& name) {
    const auto found = key_of.find(name);
    if (found != key_of.end()) return found->second;
    const std::string plain = json_string(name);
    std::string key = plain;
    for (int n = 2; used.count(key); ++n) key = plain.substr(0, plain.size() - 1) + "#" + std::to_string(n) + "\"";
    used.insert(key);
    return key_of[name] = key;
  }
};

// A list per power from s^0 up to the highest, empty where there is no term.
std::string json_polynomial(const term_polynomial& poly, const format_context& context, json_keys& keys) {
  std::string text = "[";
  int next = 0;
  for_each_power(poly, [&](int p, std::size_t first, std::size_t end) {
    for (; next < p; ++next) text += next ? ", []" : "[]";
    text += next ? ", [" : "[";
    ++next;
    for (std::size_t k = first; k < end; ++k) {
      // JSON has no infinities; a value past the range of a double is null.
      const double c = poly.coefficient[k];
      text += std::string(k > first ? ", " : "") + "{\"coefficient\": " +
              (std::isfinite(c) ? coefficient_text(c) : "null") + ", \"symbols\": {";
      for (const factor* f = poly.factors_begin(k); f != poly.factors_end(k); ++f)
        text += (f != poly.factors_begin(k) ? ", " : "") + keys.of(display_name(context, f->symbol)) + ": " +
                std::to_string(f->exponent);
      text += "}}";
    }
    text += "]";
  });
  return text + "]";
}

void write_listing(std::ostream& out, const std::vector<const function_result*>& functions,
                   const format_context& context) {
  if (!context.labels.empty()) {
    std::string text = "{node labels:";
    int last = -1;
    for (const auto& [node, label] : context.labels) {
      // Nodes with the same label are merged only when they are neighbours in the list: in=1,
      // out=2, a=2 gives "{node labels: 1 = in; 2 = out a}". The start value -1 stands for "none
      // yet", so labels have to be 0 or more.
      if (label == last) text += " " + node;
      else text += (last < 0 ? " " : "; ") + std::to_string(label) + " = " + node;
      last = label;
    }
    out << text << "}\n";
  }
  for (const function_result* f : functions) out << f->listing;
}

}  // namespace

void write_functions(std::ostream& out, output_format format, const std::vector<const function_result*>& functions,
                     const format_context& context) {
  switch (format) {
    case output_format::listing:
      write_listing(out, functions, context);
      return;
    case output_format::maxima:
      write_cas(out, true, functions, context);
      return;
    case output_format::sympy:
      write_cas(out, false, functions, context);
      return;
    case output_format::latex:
      out << "\\begin{align}\n";
      for (std::size_t k = 0; k < functions.size(); ++k)
        out << latex_function_name(functions[k]->row) << " &= " << latex_fraction(*functions[k], context)
            << (k + 1 < functions.size() ? " \\\\\n" : "\n");
      out << "\\end{align}\n";
      return;
    case output_format::json: {
      json_keys node_keys, symbol_keys;
      out << "{\"title\": " << json_string(context.title) << ", \"nodes\": {";
      for (std::size_t k = 0; k < context.labels.size(); ++k)
        out << (k ? ", " : "") << node_keys.of(context.labels[k].first) << ": " << context.labels[k].second;
      out << "},\n \"functions\": [";
      for (std::size_t k = 0; k < functions.size(); ++k) {
        const function_result& f = *functions[k];
        out << (k ? ",\n  " : "\n  ") << "{\"name\": " << json_string(function_label(f.row))
            << ", \"numerator\": " << json_polynomial(f.numerator, context, symbol_keys)
            << ", \"denominator\": " << json_polynomial(f.denominator, context, symbol_keys) << "}";
      }
      out << "]}\n";
      return;
    }
  }
}

// The result has one entry for each native symbol, in the same order, because the terms refer to
// symbols by index. A symbol without a deck name keeps its native one.
std::vector<std::string> deck_symbols(const engine_run& run, const std::map<std::string, std::string>& display_of) {
  std::vector<std::string> out;
  for (const std::string& native : run.symbols) {
    const auto found = display_of.find(native);
    out.push_back(found == display_of.end() ? native : found->second);
  }
  return out;
}

// Turns the term lists into plain coefficient arrays. On false, out may already hold the functions
// before the failing one, and the message names the first symbol found.
bool numeric_functions(const std::vector<const function_result*>& functions, const format_context& context,
                       std::vector<numeric::named_function>& out, std::string& message) {
  for (const function_result* f : functions) {
    numeric::named_function n;
    n.name = function_label(f->row);
    for (int side = 0; side < 2; ++side) {
      const term_polynomial& poly = side == 0 ? f->numerator : f->denominator;
      numeric::polynomial& coefficients = side == 0 ? n.numerator : n.denominator;
      for (std::size_t k = 0; k < poly.size(); ++k) {
        // An empty factor range means the term is a pure number; anything else cannot be reduced
        // to one.
        if (poly.first[k] != poly.first[k + 1]) {
          message = n.name + " still holds the symbol " + display_name(context, poly.factors_begin(k)->symbol) +
                    ": a numeric result needs every value substituted";
          return false;
        }
        const auto p = static_cast<std::size_t>(poly.power[k]);
        // The array is indexed by power, with 0 for powers that have no term, and terms of equal
        // power are added: 2 + 3 s^2 + s^2 gives 2, 0, 4. Powers must not be negative, as the cast
        // would make them huge. A polynomial without terms stays empty.
        if (coefficients.size() <= p) coefficients.resize(p + 1, 0.0);
        coefficients[p] += poly.coefficient[k];
      }
    }
    out.push_back(std::move(n));
  }
  return true;
}

}  // namespace frontend
