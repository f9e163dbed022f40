/*
 * Routes input and output through file-level state: read_byte looks at from_memory, print and
 * write at output_sink, so a redirection holds until a later call changes it. The two ends switch
 * independently. Input bytes and sink stay owned by the caller; only their pointers are kept here.
 */
#include "app/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace console {

namespace {
const char* memory_input = nullptr;  // input bytes when reading from memory
std::size_t memory_size = 0;         // their count
std::size_t memory_pos = 0;          // next byte to deliver
bool from_memory = false;            // read_byte takes bytes from memory_input
std::string* output_sink = nullptr;  // captured output, or null for stdout
}  // namespace

int read_byte() {
  if (from_memory) {
    if (memory_pos >= memory_size) return -1;
    // The cast keeps byte 0xFF at 255; as a signed char it would come out as -1 and read as end of
    // input.
    return static_cast<unsigned char>(memory_input[memory_pos++]);
  }
  int c = std::getchar();
  return c == EOF ? -1 : c;
}

void read_from_memory(const char* data, std::size_t size) {
  memory_input = data;
  memory_size = size;
  memory_pos = 0;
  from_memory = true;
}

void read_from_stdin() {
  from_memory = false;
  memory_input = nullptr;
  memory_size = memory_pos = 0;
}

void capture_output(std::string* sink) { output_sink = sink; }

void print(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the closing null: 511 characters fit in small, 512 take the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    if (output_sink) output_sink->append(small, static_cast<std::size_t>(n));
    else std::fwrite(small, 1, static_cast<std::size_t>(n), stdout);
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  if (output_sink) output_sink->append(big.data(), static_cast<std::size_t>(n));
  else std::fwrite(big.data(), 1, static_cast<std::size_t>(n), stdout);
}

void write(const char* text) {
  if (output_sink) output_sink->append(text);
  else std::fputs(text, stdout);
}

void flush() { std::fflush(stdout); }

}  // namespace console
