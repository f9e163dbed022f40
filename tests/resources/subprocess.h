// Runs a program as a child process with standard input fed from a
// generator and standard output handed to a consumer as it arrives, so that
// neither side needs to hold the whole stream, optionally under a limit on
// the child's address space.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace resource_test {

struct child_limits {
  child_limits() = default;
  explicit child_limits(std::size_t address_space) : address_space_bytes(address_space) {}
  std::size_t address_space_bytes = 0;  // RLIMIT_AS of the child, 0 = none
  std::vector<std::string> environment;  // "NAME=value" entries added to the child's environment
  std::string* standard_error = nullptr;  // receives the child's standard error, when given
};

// next_input fills its argument with the next piece of input and returns
// false when there is none (the child then sees end of input); take_output
// gets every piece of output. Returns the child's wait status, or -1 when it
// could not be started. The input stops early, without error, if the child
// closes its end (as the program does once it has stopped reading).
// Without limits.standard_error the child's standard error is ours.
int run_child(const std::string& program, const child_limits& limits,
              const std::function<bool(std::string&)>& next_input,
              const std::function<void(const char*, std::size_t)>& take_output);

// Compares a stream with an expected one that is produced piece by piece,
// without keeping either: expected_piece fills the next expected piece and
// returns false after the last. What follows the expected text is kept (at
// most tail_limit bytes) for the caller to check.
class stream_matcher {
 public:
  stream_matcher(std::function<bool(std::string&)> expected_piece, std::size_t tail_limit);
  void take(const char* data, std::size_t size);
  // Every expected byte was met, in order, and nothing differed.
  bool matched();
  const std::string& mismatch() const { return mismatch_; }  // where the first difference is, if any
  const std::string& tail() const { return tail_; }          // output beyond the expected text
  std::size_t bytes() const { return bytes_; }               // output bytes seen

 private:
  bool refill();
  std::function<bool(std::string&)> expected_piece_;
  std::size_t tail_limit_;
  std::string pending_;   // expected bytes not yet met
  std::size_t pos_ = 0;   // next byte of pending_
  bool exhausted_ = false;
  std::string mismatch_;
  std::string tail_;
  std::size_t bytes_ = 0;
};

// The program's closing line, "{elapsed time: N/1000 sec.}\n".
bool is_elapsed_line(const std::string& text);

}  // namespace resource_test
