// The netlist lexer: words, unsigned numbers and floating values read one
// byte at a time with one character of look-ahead. It echoes separators and
// comments as it meets them; the caller echoes the items it gets.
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

// Back to the program-start state (look-ahead 0); for tests and the fuzzer.
void reset_lexer();

}  // namespace netlist
