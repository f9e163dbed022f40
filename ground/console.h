// The program's only contact with the outside: bytes in from standard input,
// formatted text out to standard output. Everything printed goes through
// console::print, which takes the C printf formats ("%g", "%-2d", "%08x"...).
// Tests and the fuzz target redirect both ends to memory.
//
// Standard error carries warnings about what the reader made of the input
// (console::warn), and a progress line for evaluations that take a
// while. It is shown only when standard error is a terminal, never touches
// standard output, and nothing printed depends on its clock.
#pragma once

#include <cstddef>
#include <string>

namespace console {

// Returns the next input byte (0..255) or -1 at end of input.
int read_byte();

// printf-style output to the current sink.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a text as it stands ("%s" without a format pass); the second form
// writes `length` bytes of it.
void write(const char* text);
void write(const char* text, std::size_t length);

// Redirection for tests and the fuzz target. read_from_memory makes read_byte
// deliver the given bytes (which must outlive the reading) and then -1;
// read_from_stdin restores the default. capture_output appends everything
// printed to *sink until capture_output(nullptr) restores standard output.
void read_from_memory(const char* data, std::size_t size);
void read_from_stdin();
void capture_output(std::string* sink);

// Flushes standard output (used before the program ends).
void flush();

// One warning line on standard error, in the form compilers use:
//   brantel47b: line 7: warning: node label '2.5' read as 25 (...)
// with the program name of the version settings; line 0 leaves out
// "line N: " for warnings that belong to no input line. The format makes
// the text after "warning: "; the line end is added. Bytes that would break
// the line (line ends, other control bytes, bytes above 126) are written as
// \xNN, so that one call always makes exactly one line. Standard output is
// flushed first, so that a terminal showing both has the warning after the
// output it follows; nothing printed on standard output changes.
void warn(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Redirection of the warnings, like capture_output: appended to *sink until
// capture_warnings(nullptr) restores standard error.
void capture_warnings(std::string* sink);

// The progress line, "brantel: Wijij  1234567 trees  850000 trees/s". It
// appears once an evaluation has run for progress_delay_ms, is redrawn at
// most every progress_refresh_ms, and progress_end blanks it out again.
// progress_update looks at the clock only every progress_check_calls trees
// (a call stands for `trees_since` of them), so that it can sit in the tree
// loop; when standard error is not a terminal
// (isatty, asked once per process) all three do nothing. While the line is
// shown, standard output first erases it, and it is not drawn while the
// output stands in the middle of a line, so that a terminal showing both
// keeps the results readable.
inline constexpr long progress_delay_ms = 1000;
inline constexpr long progress_refresh_ms = 250;
inline constexpr int progress_check_calls = 256;

// function_name must outlive the evaluation (the catalogue's names do).
void progress_start(const char* function_name);
void progress_update(long trees, long trees_since = 1);
void progress_end();

// For tests, in place of the terminal decision: progress_to(&text) appends
// the line's bytes to text as if standard error were a terminal;
// progress_to(nullptr) returns to the decision. progress_clock replaces the
// millisecond clock; nullptr restores the monotonic clock.
void progress_to(std::string* sink);
void progress_clock(long (*milliseconds)());

}  // namespace console
