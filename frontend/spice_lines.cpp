// Logical lines and words of a SPICE deck.
#include "frontend/spice_lines.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace frontend {

namespace {

// Newline is missing from the set because split_logical_lines has already cut the text at each
// one.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The line without its end-of-line comment: ";" anywhere, "$" after a blank
// (ngspice's forms), neither inside braces.
std::string without_comment(const std::string& line) {
  int depth = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '{') ++depth;
    // A stray '}' must not take the depth below 0, or a later '{' would only bring it back to 0
    // and a ';' inside that expression would cut the line.
    if (c == '}' && depth > 0) --depth;
    if (depth > 0) continue;
    if (c == ';') return line.substr(0, k);
    // In "R1 a b$c 1k $ load" the first '$' follows 'b' and stays part of the node name; the
    // second follows a blank and ends the line.
    if (c == '$' && (k == 0 || blank(line[k - 1]))) return line.substr(0, k);
  }
  return line;
}

// A line of blanks and commas has no words (commas separate words).
bool is_blank(const std::string& text) {
  for (char c : text)
    if (!blank(c) && c != ',') return false;
  return true;
}

// The end of the physical line that starts at `start`, and where the next
// one starts: "\n", "\r\n" and a lone "\r" each end a line.
std::size_t line_end(const std::string& text, std::size_t start, std::size_t& next) {
  const std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string::npos) {
    next = text.size();
    return text.size();
  }
  next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  return end;
}

}  // namespace

std::string lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string excerpt(const std::string& text, std::size_t shown) {
  std::size_t cut = text.size();
  if (cut > shown) {
    cut = shown;
    // Not inside a UTF-8 sequence: back to the byte that starts it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string out;
  for (std::size_t k = 0; k < cut; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x20 || c == 0x7F) {
      static constexpr char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut < text.size()) out += "...";
  return out;
}

std::string message_text(const std::string& text) {
  constexpr std::size_t longest_line = 400;
  std::string out;
  std::size_t start = 0;
  // Only a line end that starts an indented continuation line is one; any
  // other (a quoted word may hold one) is escaped with the rest.
  for (;;) {
    const std::size_t end = text.find("\n  ", start);
    out += excerpt(text.substr(start, end == std::string::npos ? std::string::npos : end - start), longest_line);
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

bool split_logical_lines(const std::string& text, const std::string& file_name, std::string& title,
                         std::vector<logical_line>& lines, bool has_title, std::size_t max_lines,
                         diagnostic& error) {
  std::size_t start = 0;
  int number = 0;
  bool first = has_title;
  while (start < text.size()) {
    std::size_t next = 0;
    const std::size_t end = line_end(text, start, next);
    std::string line = text.substr(start, end - start);
    start = next;
    ++number;
    if (line.find('\0') != std::string::npos) {
      error = {location{file_name, number}, "the line holds a NUL byte (is this a text file?)"};
      return false;
    }
    if (first) {
      // SPICE takes the first line as the title, whatever it holds.
      first = false;
      title = line;
      continue;
    }
    std::size_t lead = 0;
    while (lead < line.size() && blank(line[lead])) ++lead;
    if (lead < line.size() && line[lead] == '*') continue;
    line = without_comment(line);
    if (lead < line.size() && line[lead] == '+') {
      // A continuation joins the last line, across comment and blank lines.
      if (!lines.empty()) {
        lines.back().text += ' ';
        lines.back().text += line.substr(lead + 1);
        continue;
      }
      line = line.substr(lead + 1);
    }
    if (is_blank(line)) continue;
    if (lines.size() >= max_lines) {
      error = {location{file_name, number}, "the deck and its included files hold more than " +
                                                std::to_string(max_logical_lines) + " lines"};
      return false;
    }
    lines.push_back({location{file_name, number}, std::move(line)});
  }
  return true;
}

std::vector<std::string> split_words(const std::string& text, std::size_t max_words) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t k = 0; k < text.size() && words.size() < max_words; ++k) {
    const char c = text[k];
    if (c == '{') {
      // The whole braced expression, nested braces included, is one word
      // (joined to what stands before it, as in "r={2*a}").
      int depth = 0;
      std::size_t j = k;
      for (; j < text.size(); ++j) {
        if (text[j] == '{') ++depth;
        if (text[j] == '}' && --depth == 0) break;
      }
      word += text.substr(k, j - k + 1);
      k = j;
      continue;
    }
    if (blank(c) || c == ',') {
      flush();
      // The rest of a run of separators at once.
      const std::size_t next = text.find_first_not_of(" \t\r\f\v,", k);
      k = (next == std::string::npos ? text.size() : next) - 1;
    } else if (c == '(' || c == ')' || c == '=') {
      flush();
      words.emplace_back(1, c);
    } else {
      word += c;
    }
  }
  if (words.size() < max_words) flush();
  words.resize(std::min(words.size(), max_words));
  return words;
}

std::string keyword_of(const std::string& text) {
  // The first word alone: a long line is not split whole to find it.
  const std::vector<std::string> words = split_words(text, 1);
  return words.empty() ? std::string() : lower(words[0]);
}

bool value_of(const std::string& word, const parameter_view& scope, double& value, std::string& message) {
  if (word.size() >= 2 && word.front() == '{') {
    if (word.back() != '}') {
      message = "the expression " + excerpt(word) + " lacks its closing '}'";
      return false;
    }
    return evaluate_expression(word.substr(1, word.size() - 2), scope, value, message);
  }
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
    return evaluate_expression(word.substr(1, word.size() - 2), scope, value, message);
  const number_reading reading = read_spice_number(word, value);
  if (reading == number_reading::number) return true;
  if (reading != number_reading::not_a_number) {
    message = number_range_message(reading, word);
    return false;
  }
  if (const double* found = scope.find(lower(word))) {
    value = *found;
    return true;
  }
  message = "'" + excerpt(word) + "' is not a number";
  return false;
}

bool split_assignments(const std::vector<std::string>& words, std::size_t first, std::vector<std::string>& plain,
                       std::vector<std::pair<std::string, std::string>>& pairs, std::string& message) {
  std::size_t k = first;
  for (; k < words.size(); ++k) {
    if (lower(words[k]) == "params:") break;
    if (k + 1 < words.size() && words[k + 1] == "=") break;
    if (words[k] == "=") {
      message = "'=' without a parameter name";
      return false;
    }
    plain.push_back(words[k]);
  }
  if (k < words.size() && lower(words[k]) == "params:") ++k;
  while (k < words.size()) {
    if (k + 2 >= words.size() || words[k + 1] != "=" || words[k] == "=" || words[k + 2] == "=") {
      message = "expected name=value, found '" + excerpt(words[k]) + "'";
      return false;
    }
    pairs.emplace_back(lower(words[k]), words[k + 2]);
    k += 3;
  }
  return true;
}

}  // namespace frontend
