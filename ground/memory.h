// The blocks of the term stores are the program's only dynamic memory. They
// are obtained, resized and released here so that tests can make any request
// fail on purpose and so that a refused request is always seen by the caller.
#pragma once

#include <cstddef>

namespace memory {

// Like malloc, realloc and free. obtain and resize return null on failure;
// resize then leaves the old block untouched.
void* obtain(std::size_t bytes);
void* resize(void* block, std::size_t bytes);
void release(void* block);

// Test hooks. fail_from(n): the n-th request from now (1 = the next one) and
// every later one fail, until reset_failures(). fail_above(bytes): every
// request for more than this many bytes fails. requests() counts obtain and
// resize calls since the last reset_failures().
void fail_from(long n);
void fail_above(std::size_t bytes);
void reset_failures();
long requests();

}  // namespace memory
