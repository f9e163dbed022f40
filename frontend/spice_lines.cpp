// Logical lines and words of a SPICE deck.
#include "frontend/spice_lines.h"

#include <cctype>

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

bool is_blank(const std::string& text) {
  for (char c : text)
    if (!blank(c)) return false;
  return true;
}

}  // namespace

std::string lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void split_logical_lines(const std::string& text, const std::string& file_name, std::string& title,
                         std::vector<logical_line>& lines, bool has_title) {
  std::size_t start = 0;
  int number = 0;
  bool first = has_title;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counts physical lines, the title, comments and blank lines included, so a logical line is
    // reported at the place where it starts.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    // The length is tested again because removing a comment can cut the line right at lead, as
    // with "  ; note".
    if (lead < line.size() && line[lead] == '+') {
      // A continuation joins the last line, across comment and blank lines.
      if (!lines.empty()) {
        lines.back().text += ' ';
        lines.back().text += line.substr(lead + 1);
        continue;
      }
      // With no line before it to continue, the '+' is dropped and the rest starts a logical line
      // of its own.
      line = line.substr(lead + 1);
    }
    if (is_blank(line)) continue;
    lines.push_back({location{file_name, number}, line});
  }
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t k = 0; k < text.size(); ++k) {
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
      // Without a closing brace j stops at the end of the text and the word takes all that is
      // left; value_of then reports the missing '}'.
      word += text.substr(k, j - k + 1);
      k = j;
      continue;
    }
    if (blank(c) || c == ',') {
      flush();
    } else if (c == '(' || c == ')' || c == '=') {
      flush();
      words.emplace_back(1, c);
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

bool value_of(const std::string& word, const parameter_scope& scope, double& value, std::string& message) {
  if (word.size() >= 2 && word.front() == '{') {
    if (word.back() != '}') {
      message = "the expression " + word + " lacks its closing '}'";
      return false;
    }
    return evaluate_expression(word.substr(1, word.size() - 2), scope, value, message);
  }
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
    return evaluate_expression(word.substr(1, word.size() - 2), scope, value, message);
  // The number is tried before the scope, so a parameter whose name also parses as a number is not
  // reached by a bare word. Names are looked up in lower case, as split_assignments stores them.
  if (parse_spice_number(word, value)) return true;
  const auto found = scope.find(lower(word));
  if (found != scope.end()) {
    value = found->second;
    return true;
  }
  message = "'" + word + "' is not a number";
  return false;
}

bool split_assignments(const std::vector<std::string>& words, std::size_t first, std::vector<std::string>& plain,
                       std::vector<std::pair<std::string, std::string>>& pairs, std::string& message) {
  std::size_t k = first;
  for (; k < words.size(); ++k) {
    if (lower(words[k]) == "params:") break;
    // Looks one word ahead so that the name before "=" stays out of plain: "a b amp r = 2" gives
    // plain a, b, amp and the pair r, 2.
    if (k + 1 < words.size() && words[k + 1] == "=") break;
    if (words[k] == "=") {
      message = "'=' without a parameter name";
      return false;
    }
    plain.push_back(words[k]);
  }
  if (k < words.size() && lower(words[k]) == "params:") ++k;
  while (k < words.size()) {
    // After the first pair only whole triples may follow: in "r = 1 c" the word c has no "=" and
    // value after it, so it is refused.
    if (k + 2 >= words.size() || words[k + 1] != "=" || words[k] == "=" || words[k + 2] == "=") {
      message = "expected name=value, found '" + words[k] + "'";
      return false;
    }
    pairs.emplace_back(lower(words[k]), words[k + 2]);
    k += 3;
  }
  return true;
}

}  // namespace frontend
