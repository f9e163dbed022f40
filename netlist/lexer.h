// The netlist lexer: words, unsigned numbers and floating values read one
// byte at a time with one character of look-ahead. It echoes separators and
// comments as it meets them; the caller echoes the items it gets.
//
// Besides, it keeps what the warnings need: the input line of every item,
// the item's characters as typed (those the number readers drop included),
// and what the number readers made of them.
#pragma once

namespace netlist {

// The last character taken from the input (0 at program start); echoed at the
// start of the next read. Never reset between netlists.
extern int lookahead;

// Each returns 0 when an item was read and -1 when the input ended first.
// read_token stores at most capacity-1 characters and a NUL in buffer.
int read_token(int& length, int capacity, char* buffer);
int read_unsigned(unsigned& value);
int read_number(double& value);

// Back to the program-start state (look-ahead 0, line 1); for tests and the fuzzer.
void reset_lexer();

// How the text of a number item compares with the plain form of its kind:
// digits only for read_unsigned; for read_number an optional sign, digits
// with at most one point, and an optional exponent of e or E, an optional
// sign and digits.
enum class number_form {
  plain,       // exactly that form
  scale,       // that form followed by letters ("1k", "10uF", "2.2meg"), which the reader drops
  no_digits,   // the input ended before any digit (the text may hold what was dropped)
  other,       // anything else: dropped letters, signs or points, skipped words
};

// What the last read saw. The text holds the item's characters as typed
// from the first one the read met, comments left out and one blank for each
// run of separators a number read went past before its digits began; a
// long text is cut and ends in "...".
inline constexpr int item_text_capacity = 40;
struct item_record {
  int line = 0;                         // input line of the item's first character (1 = the first line)
  char text[item_text_capacity] = {};   // as described above, NUL-terminated
  bool skipped_word = false;            // a number read went past a word without digits
  bool wrapped = false;                 // the digits (of an unsigned value or an exponent) wrapped around 2^32
  number_form form = number_form::plain;
  int scale_at = 0;                     // number_form::scale: offset of the first letter in text
  bool nonzero_digits = false;          // read_number: some mantissa digit was not 0
};
const item_record& last_item();

// 0, or the line of the outermost comment that the input ended inside.
int unclosed_comment_line();

}  // namespace netlist
