// The lexical layer of the SPICE reader: logical lines from the deck's text
// and the words of one line. Shared by the reader of the deck's structure
// (spice_reader.cpp) and the expansion of its elements (flatten.cpp).
#pragma once

#include <string>
#include <vector>

#include "frontend/deck.h"

namespace frontend {

// The lines of a deck or an included file: comments ("*" lines, "; ..." and
// " $ ..." to the end of a line) removed, "+" continuations joined to the
// line they continue, blank lines dropped. With has_title (a deck, not an
// included file) the first line is the title.
void split_logical_lines(const std::string& text, const std::string& file_name, std::string& title,
                         std::vector<logical_line>& lines, bool has_title);

// The words of a line: blanks, commas and parentheses separate them (a
// parenthesis is a word of its own), "{...}" is one word with its braces,
// "=" is a word of its own.
std::vector<std::string> split_words(const std::string& text);

std::string lower(const std::string& text);

// A value word: a number with suffix, "{expression}", or a parameter name.
bool value_of(const std::string& word, const parameter_scope& scope, double& value, std::string& message);

// Splits words of the form name = value (as three words) off the end of a
// list: `plain` keeps the words before the first one, `pairs` the pairs in
// order. The word "params:" before them is dropped. false with a message
// when an "=" lacks its name or value.
bool split_assignments(const std::vector<std::string>& words, std::size_t first, std::vector<std::string>& plain,
                       std::vector<std::pair<std::string, std::string>>& pairs, std::string& message);

}  // namespace frontend
