// The program's only contact with the outside: bytes in from standard input,
// formatted text out to standard output. Everything printed goes through
// console::print, which takes the C printf formats ("%g", "%-2d", "%08x"...).
// Tests and the fuzz target redirect both ends to memory.
#pragma once

#include <cstddef>
#include <string>

namespace console {

// Returns the next input byte (0..255) or -1 at end of input.
int read_byte();

// printf-style output to the current sink.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a text as it stands ("%s" without a format pass).
void write(const char* text);

// Redirection for tests and the fuzz target. read_from_memory makes read_byte
// deliver the given bytes (which must outlive the reading) and then -1;
// read_from_stdin restores the default. capture_output appends everything
// printed to *sink until capture_output(nullptr) restores standard output.
void read_from_memory(const char* data, std::size_t size);
void read_from_stdin();
void capture_output(std::string* sink);

// Flushes standard output (used before the program ends).
void flush();

}  // namespace console
