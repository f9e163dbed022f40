// The lexical layer of the SPICE reader: logical lines from the deck's text
// and the words of one line. Shared by the reader of the deck's structure
// (spice_reader.cpp) and the expansion of its elements (flatten.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/deck.h"

namespace frontend {

// The logical lines of a deck and all its included files together. A deck
// with its vendor libraries holds some tens of thousands; the bound keeps a
// file of millions of one-character lines from costing gigabytes of line
// records (each is some 70 bytes beside its text, held twice while the
// deck's structure is sorted out).
inline constexpr std::size_t max_logical_lines = 250'000;

// The lines of a deck or an included file: comments ("*" lines, "; ..." and
// " $ ..." to the end of a line) removed, "+" continuations joined to the
// line they continue, blank lines (blanks and commas only) dropped. A line
// ends at "\n", "\r\n" or a lone "\r". With has_title (a deck, not an
// included file) the first line is the title. false with the error when the
// lines would pass max_lines (counting those already in `lines`) or a line
// holds a NUL byte.
[[nodiscard]] bool split_logical_lines(const std::string& text, const std::string& file_name, std::string& title,
                                       std::vector<logical_line>& lines, bool has_title, std::size_t max_lines,
                                       diagnostic& error);

// The words of a line: blanks, commas and parentheses separate them (a
// parenthesis is a word of its own), "{...}" is one word with its braces,
// "=" is a word of its own. No word is empty. With max_words, the first
// that many words only.
std::vector<std::string> split_words(const std::string& text, std::size_t max_words = SIZE_MAX);

// The first word of a line in lower case ("" for a line without words).
std::string keyword_of(const std::string& text);

std::string lower(const std::string& text);

// Deck text as a message quotes it: cut to its first 60 characters with
// "..." after them, control bytes written as \xNN, so that a 10 MB word or
// a binary file makes a message of one short printable line.
std::string excerpt(const std::string& text, std::size_t shown = 60);

// A whole message as it is printed: each of its lines (a message may
// continue on lines indented by two blanks) made printable and bounded as
// excerpt does; any other line end is written \x0a.
std::string message_text(const std::string& text);

// A value word: a number with suffix, "{expression}", or a parameter name.
bool value_of(const std::string& word, const parameter_view& scope, double& value, std::string& message);

// Splits words of the form name = value (as three words) off the end of a
// list: `plain` keeps the words before the first one, `pairs` the pairs in
// order. The word "params:" before them is dropped. false with a message
// when an "=" lacks its name or value.
bool split_assignments(const std::vector<std::string>& words, std::size_t first, std::vector<std::string>& plain,
                       std::vector<std::pair<std::string, std::string>>& pairs, std::string& message);

}  // namespace frontend
