// libFuzzer entry: the whole program path in one process, from the bytes of
// standard input to the printed text, which is captured and thrown away.
// Every input starts from the program-start state, so an input that fails
// fails the same way when it is replayed alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "ground/settings.h"
#include "fuzz_program.h"

namespace fuzz {

namespace {

std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 16777619u;
  return h;
}

}  // namespace

long refused_request(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t h = fnv1a(data, size);
  if (h % 4 != 0) return 0;
  return 1 + static_cast<long>((h >> 8) % 48);
}

std::string run_input(const std::uint8_t* data, std::size_t size, std::string* warnings) {
  std::string sink;
  std::string ignored;
  app::reset_process_state();
  // Term-store blocks are refused above this size, so a large network takes
  // the program's own memory-failure path instead of exhausting the fuzzer.
  memory::reset_failures();
  memory::fail_above(block_ceiling);
  // One input in four also runs out of memory at some early request, so
  // that every failure path is fuzzed with every kind of network. The
  // choice follows from the bytes, so a replay fails at the same request.
  if (const long request = refused_request(data, size)) memory::fail_from(request);
  console::read_from_memory(reinterpret_cast<const char*>(data), size);
  console::capture_output(&sink);
  console::capture_warnings(warnings ? warnings : &ignored);
  app::run_program();
  console::capture_warnings(nullptr);
  console::capture_output(nullptr);
  console::read_from_stdin();
  memory::reset_failures();
  return sink;
}

bool well_formed(const std::string& output) {
  // Whatever the input, the run opens with the program line and closes with
  // the elapsed-time line (which may follow an unfinished echo line).
  static const std::string head = "{program file name ";
  static const std::string tail = "/1000 sec.}\n";
  if (output.compare(0, head.size(), head) != 0) return false;
  if (output.size() < tail.size() || output.compare(output.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::size_t last_line = output.rfind("{elapsed time: ");
  if (last_line == std::string::npos) return false;
  for (std::size_t k = last_line + 15; k < output.size() - tail.size(); ++k)
    if ((output[k] < '0' || output[k] > '9') && output[k] != '-') return false;
  return true;
}

bool warnings_well_formed(const std::string& warnings) {
  const std::string head = std::string(ground::settings.program_name) + ": ";
  std::size_t at = 0;
  while (at < warnings.size()) {
    const std::size_t end = warnings.find('\n', at);
    if (end == std::string::npos) return false;  // every line is ended
    std::size_t k = at;
    if (warnings.compare(k, head.size(), head) != 0) return false;
    k += head.size();
    if (warnings.compare(k, 5, "line ") == 0) {
      k += 5;
      if (k >= end || warnings[k] < '1' || warnings[k] > '9') return false;
      while (k < end && warnings[k] >= '0' && warnings[k] <= '9') ++k;
      if (warnings.compare(k, 2, ": ") != 0) return false;
      k += 2;
    }
    if (warnings.compare(k, 9, "warning: ") != 0) return false;
    for (k += 9; k < end; ++k)
      if (warnings[k] < 32 || warnings[k] > 126) return false;
    at = end + 1;
  }
  return true;
}

bool no_guard_message(const std::uint8_t* data, std::size_t size, const std::string& output) {
  // Messages of checks that no input can trip: the statement limits and the
  // embedding keep every network inside the tables, so seeing one means the
  // reasoning behind those limits is wrong. The echo repeats the input, so a
  // text the input itself holds proves nothing; it is looked for without its
  // line end, since an echoed name ends its line wherever the name ends (a
  // name "tilt" followed by NUL bytes echoes as "tilt\n").
  static const char* const guards[] = {
      "tilt\n",
      "can't find ",
      "network too large for the edge list",
      "network tables out of range",
      "scattering parameters skipped: the embedding network exceeds the table limits",
  };
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const char* guard : guards) {
    std::string text = guard;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (output.find(guard) != std::string::npos && input.find(text) == std::string::npos) return false;
  }
  return true;
}

std::string without_timing(const std::string& output) {
  const std::size_t last_line = output.rfind("{elapsed time: ");
  return last_line == std::string::npos ? output : output.substr(0, last_line);
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string warnings;
  const std::string output = fuzz::run_input(data, size, &warnings);
  if (!fuzz::well_formed(output) || !fuzz::no_guard_message(data, size, output) ||
      !fuzz::warnings_well_formed(warnings))
    __builtin_trap();
  return 0;
}
