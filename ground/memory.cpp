#include "ground/memory.h"

#include <cstdlib>

namespace memory {

namespace {
long request_count = 0;          // obtain and resize calls since the last reset
long failing_request = 0;        // first request number that fails, 0 = none
std::size_t byte_ceiling = 0;    // requests above this size fail, 0 = none

bool refused(std::size_t bytes) {
  ++request_count;
  if (failing_request > 0 && request_count >= failing_request) return true;
  if (byte_ceiling > 0 && bytes > byte_ceiling) return true;
  return false;
}
}  // namespace

void* obtain(std::size_t bytes) {
  if (refused(bytes)) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* resize(void* block, std::size_t bytes) {
  if (refused(bytes)) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void release(void* block) { std::free(block); }

void fail_from(long n) {
  failing_request = n <= 0 ? 0 : request_count + n;
}

void fail_above(std::size_t bytes) { byte_ceiling = bytes; }

void reset_failures() {
  request_count = 0;
  failing_request = 0;
  byte_ceiling = 0;
}

long requests() { return request_count; }

}  // namespace memory
