// The front end's heap under the memory budget. The program replaces the
// global operator new (counted_new.cpp) so that every heap byte is charged
// to the budget the term stores are weighed against (ground/memory.h). A
// request past the budget throws std::bad_alloc only where the thread may
// take an exception: on the front end's main thread, outside the engine's
// own code (whose worker threads and static state cannot be unwound
// safely). There the bytes are charged all the same and the engine's next
// store requests are refused, which ends its function in its own way.
#pragma once

#include <cstddef>
#include <string>

namespace frontend {

// Whether operator new may refuse a request on this thread (off by
// default on every thread).
[[nodiscard]] bool heap_refusal_allowed();

// Allows or forbids the refusal on this thread for its lifetime, and puts
// the previous setting back at the end.
class heap_refusal {
 public:
  explicit heap_refusal(bool allow);
  heap_refusal(const heap_refusal&) = delete;
  heap_refusal& operator=(const heap_refusal&) = delete;
  ~heap_refusal();

 private:
  bool previous_;
};

// "the memory budget of N MB" (units of 2^20 bytes), for messages; empty
// when no budget applies.
[[nodiscard]] std::string budget_words();

// The message of a run that ended for want of memory: the budget named,
// with how to raise it, or plain "out of memory" without one.
[[nodiscard]] std::string exhausted_message();

}  // namespace frontend
