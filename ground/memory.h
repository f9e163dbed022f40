// The blocks of the term stores and of their scratch (hash tables, shard
// buffers, sort keys, gathered rows), by far the program's largest dynamic
// memory, are all obtained, resized and released here, so that
//  - every request is weighed against one memory budget: by default what the
//    machine can give at start (the smaller of MemAvailable and the control
//    group's limit, less a margin for the fixed tables and the stacks), or
//    the bytes in the environment variable BRANTEL_MEMORY_LIMIT; a request
//    past the budget is refused like a failed allocation, so the program's
//    own failure paths run long before the kernel would end the process;
//  - the budget covers the whole process: a large request first measures
//    the resident memory outside the count (static tables as they are
//    touched, thread stacks, the C library's own, pages the allocator keeps
//    after a release) and weighs that too; a program that counts its heap
//    (the front end counts every operator new) charges it to the budget;
//  - tests can make any request fail on purpose;
//  - a refused request is always seen by the caller (null, never a throw).
//
// Two kinds of request. A store block (obtain, resize) is counted and
// numbered: the growth of the stores makes the same requests, in the same
// order, in every build, so fail_from(n) names the same request everywhere.
// A scratch block (obtain_scratch, resize_scratch) is memory whose refusal
// the caller answers with a slower path that gives the same result; it is
// not numbered (the builds differ in the scratch they take), but it is
// refused from the point where the next store request would be, and by
// fail_above and the budget like any other.
//
// Thread-safe: worker threads obtain and release scratch blocks while the
// main thread waits for them or grows a store.
#pragma once

#include <cstddef>
#include <utility>

namespace memory {

// Like malloc, realloc and free. obtain and resize return null on failure;
// resize then leaves the old block untouched. release takes blocks of
// either kind, and null.
void* obtain(std::size_t bytes);
void* resize(void* block, std::size_t bytes);
void* obtain_scratch(std::size_t bytes);
void* resize_scratch(void* block, std::size_t bytes);
// A scratch block of zero bytes, as calloc gives it: fresh pages are not
// touched until they are written.
void* obtain_cleared_scratch(std::size_t bytes);
void release(void* block);

// An owned scratch array of trivial Ts (contents undefined until written),
// released when it goes out of scope. Empty (get() null) when refused.
template <typename T>
class scratch {
 public:
  scratch() = default;
  explicit scratch(std::size_t count) { obtain(count); }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  scratch(scratch&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  scratch& operator=(scratch&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~scratch() { release(data_); }
  // Replaces the array by one of `count` elements (at least one); false
  // (and empty) when refused.
  bool obtain(std::size_t count) {
    release(std::exchange(data_, nullptr));
    if (count == 0) count = 1;
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    data_ = static_cast<T*>(obtain_scratch(count * sizeof(T)));
    return data_ != nullptr;
  }
  T* get() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
};

// The budget in bytes, and the bytes of the blocks held now: the bytes
// asked for, summed over every block obtained or resized and not yet
// released.
std::size_t budget();
std::size_t held();
// The most bytes held at any time since the last reset_failures().
std::size_t most_held();

// Heap memory that a program counts itself, beside the blocks: the front
// end's operator new charges the usable size of every allocation and its
// operator delete discharges it, on any thread. charge_heap returns false,
// charging nothing, when the bytes do not fit and may_refuse is set; without
// it the bytes are charged all the same (the blocks asked for next are
// refused instead). Small charges are passed on in batches per thread, so
// the count may be short by up to 64 KB per thread.
[[nodiscard]] bool charge_heap(std::size_t bytes, bool may_refuse);
void discharge_heap(std::size_t bytes);
// Whether `bytes` more would fit now beside the blocks, the heap charged
// and the memory measured outside them (measured afresh).
[[nodiscard]] bool fits(std::size_t bytes);

// The byte count of a BRANTEL_MEMORY_LIMIT text: decimal digits, then
// optionally K, M or G (either case; 1024, 1024^2, 1024^3 bytes). False for
// anything else, for 0 and for counts that do not fit. A variable that is
// set but empty counts as not set; any other text that is not a byte count
// is a warning on standard error at start, and the default budget applies.
bool parse_byte_count(const char* text, std::size_t& bytes);

// Called where the program gives up a function for want of memory: if a
// request has been refused by the budget since the last such call, prints
// once per run, on standard error,
//   <program>: warning: memory budget of N MB reached; the functions that
//   need more are skipped (set BRANTEL_MEMORY_LIMIT to raise it)
// (one line; N in units of 2^20 bytes).
void note_given_up();
// Whether note_given_up has given its warning (since the last
// reset_failures()): a function was given up at the budget.
[[nodiscard]] bool budget_reached();

// Test hooks. fail_from(n): the n-th store request from now (1 = the next
// one) and every later one fail, and so does every scratch request from
// the point where the next store request would fail, until
// reset_failures(). fail_above(bytes): every request for more than this
// many bytes fails. requests() counts store requests (obtain and resize)
// since the last reset_failures(). refuse_scratch(true): every scratch
// request fails; scratch_refusals() counts the scratch requests failure
// injection refused. set_budget(bytes) replaces the budget (0 = back to the
// one found at start) and weighs the blocks and the heap charged alone
// against it, not the memory measured outside them (a test process's
// own); reset_failures() also lets the budget warning be given again.
void fail_from(long n);
void fail_above(std::size_t bytes);
void refuse_scratch(bool refuse);
void reset_failures();
long requests();
long scratch_refusals();
void set_budget(std::size_t bytes);

}  // namespace memory
