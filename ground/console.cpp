#include "ground/console.h"

#include "ground/settings.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace console {

namespace {
const char* memory_input = nullptr;  // input bytes when reading from memory
std::size_t memory_size = 0;         // their count
std::size_t memory_pos = 0;          // next byte to deliver
bool from_memory = false;            // read_byte takes bytes from memory_input
std::string* output_sink = nullptr;  // captured output, or null for stdout
bool output_at_line_start = true;    // the last byte printed was a line end (or none yet)
std::string* warning_sink = nullptr; // captured warnings, or null for stderr

long monotonic_milliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

int stderr_is_terminal = -1;                          // isatty(2) once asked, -1 before
std::string* progress_sink = nullptr;                 // forced destination of the line, or null
long (*progress_now)() = monotonic_milliseconds;      // the clock the line reads
bool progress_running = false;                        // an evaluation that may show the line is on
int progress_countdown = 0;                           // updates left until the next clock reading
const char* progress_name = "";                       // the function under evaluation
long progress_started = 0;                            // clock at its start
long progress_drawn_at = 0;                           // clock when the line was last drawn
std::size_t progress_width = 0;                       // columns the line may cover, 0 when not shown

void progress_emit(const char* bytes, std::size_t size) {
  if (progress_sink) {
    progress_sink->append(bytes, size);
    return;
  }
  while (size > 0) {
    const ssize_t n = ::write(2, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a progress line is not worth an error
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Blanks rather than a terminal control sequence: they work on every
// terminal and need no knowledge of its kind.
void progress_erase() {
  std::array<char, 160> text{};
  const std::size_t width = std::min(progress_width, text.size() - 2);
  text[0] = '\r';
  std::fill_n(text.begin() + 1, width, ' ');
  text[width + 1] = '\r';
  progress_emit(text.data(), width + 2);
  progress_width = 0;
}

void progress_draw(long trees, long now) {
  const long elapsed = std::max(now - progress_started, 1L);
  std::array<char, 160> text{};
  text[0] = '\r';
  int n = std::snprintf(text.data() + 1, text.size() - 1, "brantel: %s  %ld trees  %ld trees/s", progress_name, trees,
                        trees * 1000 / elapsed);
  if (n < 0) return;
  std::size_t length = std::min(static_cast<std::size_t>(n), text.size() - 2);
  // A shorter line than the last one covers the rest of it.
  const std::size_t width = std::max(length, std::min(progress_width, text.size() - 2));
  std::fill(text.begin() + 1 + static_cast<std::ptrdiff_t>(length), text.begin() + 1 + static_cast<std::ptrdiff_t>(width),
            ' ');
  progress_emit(text.data(), width + 1);
  progress_width = width;
  progress_drawn_at = now;
}

// Every byte for standard output passes here.
void output(const char* bytes, std::size_t size) {
  if (size == 0) return;
  if (progress_width > 0) progress_erase();
  output_at_line_start = bytes[size - 1] == '\n';
  if (output_sink) output_sink->append(bytes, size);
  else std::fwrite(bytes, 1, size, stdout);
}
}  // namespace

int read_byte() {
  if (from_memory) {
    if (memory_pos >= memory_size) return -1;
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

void capture_output(std::string* sink) {
  output_sink = sink;
  output_at_line_start = true;
}

void print(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    output(small, static_cast<std::size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  output(big.data(), static_cast<std::size_t>(n));
}

void write(const char* text) { output(text, std::strlen(text)); }

void write(const char* text, std::size_t length) { output(text, length); }

void flush() { std::fflush(stdout); }

void warn(int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // A longer text is cut; the messages are short, and what they quote from
  // the input is cut by the lexer long before.
  const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof text - 1);
  std::string warning = ground::settings.program_name;
  warning += ": ";
  if (line > 0) {
    warning += "line ";
    warning += std::to_string(line);
    warning += ": ";
  }
  warning += "warning: ";
  for (std::size_t k = 0; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 32 && c <= 126) {
      warning += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      warning += escaped;
    }
  }
  warning += '\n';
  if (warning_sink) {
    warning_sink->append(warning);
    return;
  }
  std::fflush(stdout);
  if (progress_width > 0) progress_erase();
  std::fwrite(warning.data(), 1, warning.size(), stderr);
}

void capture_warnings(std::string* sink) { warning_sink = sink; }

void progress_start(const char* function_name) {
  progress_end();
  if (!progress_sink) {
    if (stderr_is_terminal < 0) stderr_is_terminal = ::isatty(2) ? 1 : 0;
    if (stderr_is_terminal == 0) return;
  }
  progress_running = true;
  progress_name = function_name;
  progress_countdown = progress_check_calls;
  progress_started = progress_drawn_at = progress_now();
}

void progress_update(long trees, long trees_since) {
  if (!progress_running) return;
  progress_countdown -= static_cast<int>(std::clamp(trees_since, 0L, 1L << 20));
  if (progress_countdown > 0) return;
  progress_countdown = progress_check_calls;
  const long now = progress_now();
  if (now - progress_started < progress_delay_ms) return;
  if (progress_width > 0 && now - progress_drawn_at < progress_refresh_ms) return;
  // Drawn in the middle of an output line, the line would overwrite it on
  // a terminal that shows both.
  if (!output_at_line_start) return;
  progress_draw(trees, now);
}

void progress_end() {
  progress_running = false;
  if (progress_width > 0) progress_erase();
}

void progress_to(std::string* sink) {
  progress_end();
  progress_sink = sink;
}

void progress_clock(long (*milliseconds)()) { progress_now = milliseconds ? milliseconds : monotonic_milliseconds; }

}  // namespace console
