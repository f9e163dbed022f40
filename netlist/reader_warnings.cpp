// The warnings of the netlist reader: what it made of an item that is not
// written in the plain form of its kind, of a label it cannot use, and of
// input that ends before a netlist does. Each states what the reader did
// (the value it read is the one it stored) and what was probably meant;
// standard output is never touched here.
#include <cmath>
#include <cstring>
#include <string>

#include "ground/console.h"
#include "ground/limits.h"
#include "netlist/circuit_tables.h"
#include "netlist/lexer.h"
#include "netlist/reader.h"

namespace netlist {

namespace {

constexpr const char* skipped_hint = "a word without digits is skipped, and the digits are taken from the next word";
constexpr const char* wrapped_hint = "the digits overflow the reader, which wraps around at 4294967296";

// Power of ten a scale letter stands for in the usual engineering notation
// ("meg" for 1e6), or 0 when the letters are none of them. 'M' alone is
// left out: some mean milli by it, some mega.
int scale_power(const char* letters) {
  if ((letters[0] == 'm' || letters[0] == 'M') && (letters[1] == 'e' || letters[1] == 'E') &&
      (letters[2] == 'g' || letters[2] == 'G'))
    return 6;
  switch (letters[0]) {
    case 't': case 'T': return 12;
    case 'g': case 'G': return 9;
    case 'k': case 'K': return 3;
    case 'm': return -3;
    case 'u': case 'U': return -6;
    case 'n': case 'N': return -9;
    case 'p': case 'P': return -12;
    case 'f': case 'F': return -15;
    default: return 0;
  }
}

// The hint for a value followed by letters: how to write what they
// probably stand for.
std::string scale_hint(const item_record& item) {
  const std::string text = item.text;
  const auto at = static_cast<std::size_t>(item.scale_at);
  const std::string mantissa = text.substr(0, std::min(at, text.size()));
  const char* letters = at < text.size() ? item.text + at : "";
  const bool plain_mantissa = mantissa.find_first_of("eE") == std::string::npos && at < text.size();
  if (plain_mantissa && letters[0] == 'M' && scale_power(letters) == 0)
    return "scale letters are not read: write " + mantissa + "e-3 for milli or " + mantissa + "e6 for mega";
  const int power = scale_power(letters);
  if (!plain_mantissa || power == 0) return "letters after a value are not read";
  return "scale letters are not read: write " + mantissa + "e" + std::to_string(power) + " for " + text;
}

}  // namespace

void warn_unsigned(const char* what, const char* hint, unsigned value) {
  const item_record& item = last_item();
  if (item.form == number_form::no_digits) {
    if (item.text[0] != '\0') console::warn(item.line, "%s '%s' holds no digits before the input ends", what, item.text);
    return;
  }
  if (item.wrapped)
    console::warn(item.line, "%s '%s' read as %u (%s)", what, item.text, value, wrapped_hint);
  else if (item.form != number_form::plain)
    console::warn(item.line, "%s '%s' read as %u (%s)", what, item.text, value, item.skipped_word ? skipped_hint : hint);
}

void warn_value(double value) {
  const item_record& item = last_item();
  if (item.form == number_form::no_digits) {
    if (item.text[0] != '\0') console::warn(item.line, "value '%s' holds no digits before the input ends", item.text);
    return;
  }
  if (item.wrapped) {
    console::warn(item.line, "value '%s' read as %g (the exponent's digits overflow the reader, which wraps around at "
                  "4294967296)", item.text, value);
  } else if (item.form == number_form::scale) {
    console::warn(item.line, "value '%s' read as %g (%s)", item.text, value, scale_hint(item).c_str());
  } else if (item.form == number_form::other) {
    console::warn(item.line, "value '%s' read as %g (%s)", item.text, value,
                  item.skipped_word ? skipped_hint : "values are written like 4.7, -0.5 or 4.7e-12");
  }
  if (std::isinf(value)) {
    console::warn(item.line, "value '%s' overflows to %g (too large for double precision)", item.text, value);
  } else if (value == 0.0) {
    if (item.nonzero_digits)
      console::warn(item.line, "value '%s' underflows to 0 (too small for double precision): the element gets no "
                    "value, and its symbol stays in the results", item.text);
    else
      console::warn(item.line, "value 0 gives no value: a value of 0 counts as none, and the element's symbol stays "
                    "in the results");
  }
}

void warn_label_above_limit(int line, unsigned label) {
  if (label <= static_cast<unsigned>(limits::max_label)) return;
  // The node the reader puts in its place is internal node 1, the first
  // node the netlist made, whatever its label.
  std::string first = "the next node the netlist makes";
  if (node_count >= 1) {
    first = node_list[1] > limits::max_label ? std::string("a node of an element's model")
                                             : "node label " + std::to_string(node_list[1]);
  }
  console::warn(line, "node label %u is above 999: the terminal is connected to internal node 1 (%s) instead, and "
                "the results below are for that network", label, first.c_str());
}

void warn_input_end(int netlist_line) {
  const int comment = unclosed_comment_line();
  if (netlist_line > 0 && comment > 0)
    console::warn(netlist_line, "input ends inside the comment opened on line %d, before the end statement of the "
                  "netlist that begins here: the netlist is not analysed", comment);
  else if (netlist_line > 0)
    console::warn(netlist_line, "input ends before the end statement (e) of the netlist that begins here: the "
                  "netlist is not analysed");
  else if (comment > 0)
    console::warn(comment, "input ends inside the comment opened here");
}

}  // namespace netlist
