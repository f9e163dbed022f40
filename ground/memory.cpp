#include "ground/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "ground/console.h"

namespace memory {

namespace {

// Every block starts with a header that keeps its size, so that release and
// resize know what the block held; 16 bytes keep the caller's part aligned
// as malloc aligns (the sort keys hold 128-bit integers).
struct alignas(16) block_header {
  std::size_t bytes;
};
static_assert(sizeof(block_header) == 16);

// Memory held besides the blocks: the fixed tables of the program (a few
// MB), thread stacks touched, the C library's own. The default budget
// leaves this much of what the machine offers.
constexpr std::size_t fixed_margin = std::size_t{64} << 20;

// What every request weighs against the budget. Constant-initialized, so
// that the heap counting of a program (charge_heap, called from its
// operator new) can read it from the first allocation on, before any
// constructor has run.
struct budget_counts {
  std::atomic<std::size_t> budget{SIZE_MAX};  // in force: found_budget, or a test's
  std::atomic<std::size_t> held{0};          // bytes of the blocks held (headers not counted)
  std::atomic<long long> heap{0};            // heap bytes charged, less those discharged
  std::atomic<std::size_t> outside{0};       // resident bytes beyond blocks and heap, last measured
  std::atomic<bool> measuring{true};         // outside is measured (not under a test's budget)
  std::atomic<bool> budget_refused{false};   // a request was refused by the budget since note_given_up
};
constinit budget_counts counts;

// The budget found at start and the accounting of the blocks.
struct allocator_state {
  std::size_t found_budget = SIZE_MAX;     // from the environment or the machine; SIZE_MAX = none found
  std::atomic<std::size_t>& budget = counts.budget;
  std::atomic<std::size_t>& held = counts.held;
  std::atomic<std::size_t> most_held{0};   // the largest value of held since the last reset
  std::atomic<bool>& budget_refused = counts.budget_refused;
  bool warned = false;                      // the budget warning was given (main thread only)
  std::atomic<long> request_count{0};       // store requests since the last reset
  std::atomic<long> failing_request{0};     // first store request number that fails, 0 = none
  std::atomic<std::size_t> byte_ceiling{0};  // requests above this size fail, 0 = none
  std::atomic<bool> no_scratch{false};      // every scratch request fails
  std::atomic<long> scratch_refused{0};     // scratch requests refused by injection since the last reset
  allocator_state();
};

// A number from a file that holds one (cgroup limits); "max" and anything
// unreadable give SIZE_MAX.
std::size_t number_in_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return SIZE_MAX;
  unsigned long long value = 0;
  const int read = std::fscanf(file, "%llu", &value);
  std::fclose(file);
  return read == 1 && value < SIZE_MAX ? static_cast<std::size_t>(value) : SIZE_MAX;
}

// MemAvailable of /proc/meminfo in bytes, SIZE_MAX when not found.
std::size_t memory_available() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return SIZE_MAX;
  char line[256];
  std::size_t bytes = SIZE_MAX;
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kilobytes = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
      bytes = static_cast<std::size_t>(kilobytes) * 1024;
      break;
    }
  }
  std::fclose(file);
  return bytes;
}

// The smallest memory limit of the process's control group: version 2
// (memory.max) and version 1 (memory.limit_in_bytes), at the group's own path
// from /proc/self/cgroup and at the root of the mount (which is the group's
// own inside a container). SIZE_MAX when none is set.
std::size_t control_group_limit() {
  std::size_t limit = std::min(number_in_file("/sys/fs/cgroup/memory.max"),
                               number_in_file("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
  std::FILE* file = std::fopen("/proc/self/cgroup", "r");
  if (!file) return limit;
  char line[4096];
  while (std::fgets(line, sizeof line, file)) {
    std::string entry(line);
    if (!entry.empty() && entry.back() == '\n') entry.pop_back();
    const std::size_t first = entry.find(':');
    const std::size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = entry.substr(first + 1, second - first - 1);
    const std::string path = entry.substr(second + 1);
    if (path.empty() || path == "/" || path.find("..") != std::string::npos) continue;
    if (controllers.empty())
      limit = std::min(limit, number_in_file("/sys/fs/cgroup" + path + "/memory.max"));
    else if (("," + controllers + ",").find(",memory,") != std::string::npos)
      limit = std::min(limit, number_in_file("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"));
  }
  std::fclose(file);
  return limit;
}

std::size_t machine_budget() {
  const std::size_t offered = std::min(memory_available(), control_group_limit());
  if (offered == SIZE_MAX) return SIZE_MAX;
  return offered > 2 * fixed_margin ? offered - fixed_margin : offered / 2;
}

unsigned long long megabytes(std::size_t bytes) { return static_cast<unsigned long long>(bytes >> 20); }

allocator_state::allocator_state() {
  found_budget = machine_budget();
  const char* text = std::getenv("BRANTEL_MEMORY_LIMIT");
  if (text && *text != '\0') {
    std::size_t bytes = 0;
    if (parse_byte_count(text, bytes))
      found_budget = bytes;
    else if (found_budget == SIZE_MAX)
      console::warn(0, "BRANTEL_MEMORY_LIMIT '%s' is not a byte count such as 200M; no memory budget applies", text);
    else
      console::warn(0, "BRANTEL_MEMORY_LIMIT '%s' is not a byte count such as 200M; the default budget of %llu MB applies",
                    text, megabytes(found_budget));
  }
  budget.store(found_budget);
}

allocator_state& state() {
  static allocator_state the_state;
  return the_state;
}

// Found at program start, so that a malformed limit is reported before any
// output and MemAvailable is read before the program takes any of it (the
// console's state and the version settings are constants by then).
struct budget_found_at_start {
  budget_found_at_start() { state(); }
} found_at_start;

// Counts a store request; true when failure injection refuses it.
bool injected_store_refusal(allocator_state& s, std::size_t bytes) {
  const long number = s.request_count.fetch_add(1) + 1;
  const long failing = s.failing_request.load();
  if (failing > 0 && number >= failing) return true;
  const std::size_t ceiling = s.byte_ceiling.load();
  return ceiling > 0 && bytes > ceiling;
}

// A scratch request is refused once the next store request would be.
bool injected_scratch_refusal(allocator_state& s, std::size_t bytes) {
  const long failing = s.failing_request.load();
  const std::size_t ceiling = s.byte_ceiling.load();
  const bool refused = s.no_scratch.load() || (failing > 0 && s.request_count.load() + 1 >= failing) ||
                       (ceiling > 0 && bytes > ceiling);
  if (refused) s.scratch_refused.fetch_add(1);
  return refused;
}

// The process's resident set in bytes (0 when it cannot be read), from
// /proc/self/statm with plain system calls: this runs inside allocation.
std::size_t resident_bytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* c = text;
  while (*c && *c != ' ') ++c;  // the first field is the virtual size
  std::size_t pages = 0;
  for (++c; *c >= '0' && *c <= '9'; ++c) pages = pages * 10 + static_cast<std::size_t>(*c - '0');
  static const long page = ::sysconf(_SC_PAGESIZE);
  return pages * static_cast<std::size_t>(page > 0 ? page : 4096);
}

// Requests from this size on measure the memory held outside the count
// first: the static tables as the search touches them, thread stacks, the
// C library's own and the pages its allocator keeps after a release. A
// system call is nothing beside touching a quarter of a megabyte, and the
// smaller requests do not make the figure stale for long.
constexpr std::size_t measured_request = std::size_t{256} << 10;

// Under AddressSanitizer the resident set is the sanitizer's as much as
// the program's (its shadow, and released blocks held back in quarantine):
// the blocks and the heap alone are weighed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_set_is_the_programs = false;
#else
constexpr bool resident_set_is_the_programs = true;
#endif

void measure_outside() {
  if (!resident_set_is_the_programs || !counts.measuring.load(std::memory_order_relaxed)) return;
  const std::size_t resident = resident_bytes();
  if (resident == 0) return;
  const long long heap = counts.heap.load(std::memory_order_relaxed);
  const std::size_t counted =
      counts.held.load(std::memory_order_relaxed) + static_cast<std::size_t>(heap > 0 ? heap : 0);
  counts.outside.store(resident > counted ? resident - counted : 0, std::memory_order_relaxed);
}

// The bytes weighed besides the blocks: the heap charged and what was
// measured outside both.
std::size_t beside_blocks() {
  const long long heap = counts.heap.load(std::memory_order_relaxed);
  return static_cast<std::size_t>(heap > 0 ? heap : 0) + counts.outside.load(std::memory_order_relaxed);
}

// Takes `more` bytes out of the budget; false (nothing taken) when they do
// not fit.
bool reserve(allocator_state& s, std::size_t more) {
  if (more >= measured_request) measure_outside();
  const std::size_t limit = s.budget.load();
  const std::size_t beside = beside_blocks();
  std::size_t now = s.held.load();
  do {
    if (more > limit || beside > limit - more || now > limit - more - beside) {
      s.budget_refused.store(true);
      return false;
    }
  } while (!s.held.compare_exchange_weak(now, now + more));
  std::size_t most = s.most_held.load();
  while (now + more > most && !s.most_held.compare_exchange_weak(most, now + more)) {
  }
  return true;
}

void unreserve(allocator_state& s, std::size_t bytes) { s.held.fetch_sub(bytes); }

block_header* header_of(void* block) { return static_cast<block_header*>(block) - 1; }

void* obtain_block(allocator_state& s, std::size_t bytes, bool cleared = false) {
  if (bytes > SIZE_MAX - sizeof(block_header) || !reserve(s, bytes)) return nullptr;
  auto* header = static_cast<block_header*>(cleared ? std::calloc(1, sizeof(block_header) + bytes)
                                                    : std::malloc(sizeof(block_header) + bytes));
  if (!header) {
    unreserve(s, bytes);
    return nullptr;
  }
  header->bytes = bytes;
  return header + 1;
}

void* resize_block(allocator_state& s, void* block, std::size_t bytes) {
  if (!block) return obtain_block(s, bytes);
  if (bytes > SIZE_MAX - sizeof(block_header)) return nullptr;
  const std::size_t old_bytes = header_of(block)->bytes;
  // A block that grows may be copied: the old and the new one are both
  // held until the copy is made.
  if (bytes > old_bytes && !reserve(s, bytes)) return nullptr;
  auto* header = static_cast<block_header*>(std::realloc(header_of(block), sizeof(block_header) + bytes));
  if (!header) {
    if (bytes > old_bytes) unreserve(s, bytes);
    return nullptr;
  }
  unreserve(s, bytes > old_bytes ? old_bytes : old_bytes - bytes);
  header->bytes = bytes;
  return header + 1;
}

}  // namespace

void* obtain(std::size_t bytes) {
  allocator_state& s = state();
  if (injected_store_refusal(s, bytes)) return nullptr;
  return obtain_block(s, bytes);
}

void* resize(void* block, std::size_t bytes) {
  allocator_state& s = state();
  if (injected_store_refusal(s, bytes)) return nullptr;
  return resize_block(s, block, bytes);
}

void* obtain_scratch(std::size_t bytes) {
  allocator_state& s = state();
  if (injected_scratch_refusal(s, bytes)) return nullptr;
  return obtain_block(s, bytes);
}

void* obtain_cleared_scratch(std::size_t bytes) {
  allocator_state& s = state();
  if (injected_scratch_refusal(s, bytes)) return nullptr;
  return obtain_block(s, bytes, true);
}

void* resize_scratch(void* block, std::size_t bytes) {
  allocator_state& s = state();
  if (injected_scratch_refusal(s, bytes)) return nullptr;
  return resize_block(s, block, bytes);
}

void release(void* block) {
  if (!block) return;
  unreserve(state(), header_of(block)->bytes);
  std::free(header_of(block));
}

namespace {

// Each thread adds its small heap charges up here and passes them on in
// batches, so that an allocation costs no shared write; the count the
// budget sees is short by less than a batch per thread.
constexpr long long heap_batch = 64 << 10;
constinit thread_local long long unsent_heap = 0;

// True when a heap count of `total` bytes keeps within the budget beside
// the blocks and the memory measured outside.
bool heap_fits(long long total) {
  const std::size_t limit = counts.budget.load(std::memory_order_relaxed);
  const std::size_t heap = static_cast<std::size_t>(total > 0 ? total : 0);
  const std::size_t other =
      counts.held.load(std::memory_order_relaxed) + counts.outside.load(std::memory_order_relaxed);
  return heap <= limit && other <= limit - heap;
}

}  // namespace

bool charge_heap(std::size_t bytes, bool may_refuse) {
  const auto more = static_cast<long long>(bytes);
  if (more < heap_batch && unsent_heap + more < heap_batch) {
    unsent_heap += more;
    return true;
  }
  // A batch passed on measures as a large request does.
  measure_outside();
  const long long sent = unsent_heap + more;
  unsent_heap = 0;
  const long long total = counts.heap.fetch_add(sent, std::memory_order_relaxed) + sent;
  if (heap_fits(total)) return true;
  counts.budget_refused.store(true);
  if (!may_refuse) return true;
  counts.heap.fetch_sub(more, std::memory_order_relaxed);
  return false;
}

void discharge_heap(std::size_t bytes) {
  unsent_heap -= static_cast<long long>(bytes);
  if (unsent_heap <= -heap_batch) {
    counts.heap.fetch_add(unsent_heap, std::memory_order_relaxed);
    unsent_heap = 0;
  }
}

bool fits(std::size_t bytes) {
  measure_outside();
  const std::size_t limit = counts.budget.load();
  const std::size_t beside = beside_blocks() + counts.held.load();
  return bytes <= limit && beside <= limit - bytes;
}

std::size_t budget() { return state().budget.load(); }

std::size_t held() { return state().held.load(); }

std::size_t most_held() { return state().most_held.load(); }

bool parse_byte_count(const char* text, std::size_t& bytes) {
  if (!text || *text < '0' || *text > '9') return false;
  std::size_t value = 0;
  const char* c = text;
  for (; *c >= '0' && *c <= '9'; ++c) {
    const auto digit = static_cast<std::size_t>(*c - '0');
    if (value > (SIZE_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  int shift = 0;
  switch (*c) {
    case '\0': break;
    case 'K': case 'k': shift = 10; ++c; break;
    case 'M': case 'm': shift = 20; ++c; break;
    case 'G': case 'g': shift = 30; ++c; break;
    default: return false;
  }
  if (*c != '\0' || value == 0 || value > (SIZE_MAX >> shift)) return false;
  bytes = value << shift;
  return true;
}

void note_given_up() {
  allocator_state& s = state();
  if (!s.budget_refused.exchange(false) || s.warned) return;
  s.warned = true;
  console::warn(0,
                "memory budget of %llu MB reached; the functions that need more are skipped (set "
                "BRANTEL_MEMORY_LIMIT to raise it)",
                megabytes(s.budget.load()));
}

bool budget_reached() { return state().warned; }

void fail_from(long n) {
  allocator_state& s = state();
  s.failing_request.store(n <= 0 ? 0 : s.request_count.load() + n);
}

void fail_above(std::size_t bytes) { state().byte_ceiling.store(bytes); }

void refuse_scratch(bool refuse) { state().no_scratch.store(refuse); }

long scratch_refusals() { return state().scratch_refused.load(); }

void reset_failures() {
  allocator_state& s = state();
  s.no_scratch.store(false);
  s.scratch_refused.store(0);
  s.request_count.store(0);
  s.failing_request.store(0);
  s.byte_ceiling.store(0);
  s.budget_refused.store(false);
  s.warned = false;
  s.most_held.store(s.held.load());
}

long requests() { return state().request_count.load(); }

void set_budget(std::size_t bytes) {
  allocator_state& s = state();
  s.budget.store(bytes == 0 ? s.found_budget : bytes);
  // A test's budget is the blocks' alone: the rest of a test process is
  // its own.
  counts.measuring.store(bytes == 0);
  counts.outside.store(0);
}

}  // namespace memory
