/*
 * Runs a program with its standard streams redirected and compares long output with an expected
 * stream piece by piece. run_child forks, feeds input from a second thread and hands output to the
 * consumer on the calling thread, then collects the wait status and any captured standard error.
 * stream_matcher pulls an expected piece only when the previous one is used up, so memory is
 * bounded by one piece plus the tail.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

namespace resource_test {

namespace {

// A pipe may accept only part of the text, so the loop resumes at the first unwritten byte.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EPIPE: the child has stopped reading
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string printable(const std::string& text) {
  std::string out;
  // Unsigned, so that bytes above 127 give table indices of 0 to 15: 0xe9 becomes \xe9.
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c >= 32 && c < 127) out += static_cast<char>(c);
    else out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
  }
  return out;
}

}  // namespace

int run_child(const std::string& program, const child_limits& limits,
              const std::function<bool(std::string&)>& next_input,
              const std::function<void(const char*, std::size_t)>& take_output) {
  // A write to a child that has exited must fail with EPIPE, not kill us.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps the pipe ends out of the new program; holding the write end of its own
  // input, it would never see end of input. The copies dup2 makes on 0 and 1 stay open.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return -1;
  }
  // Standard error goes to an unnamed file, read when the child has ended.
  int error_file = -1;
  if (limits.standard_error) {
    char path[] = "/tmp/brantel_child_stderr_XXXXXX";
    error_file = mkstemp(path);
    if (error_file < 0) return -1;
    unlink(path);
  }
  const pid_t child = fork();
  if (child < 0) {
    if (error_file >= 0) close(error_file);
    return -1;
  }
  if (child == 0) {
    for (const std::string& entry : limits.environment)
      if (putenv(strdup(entry.c_str())) != 0) _exit(125);
    if (error_file >= 0) dup2(error_file, 2);
    // Set between fork and exec, the limit binds the child alone and survives the exec.
    if (limits.address_space_bytes > 0) {
      const rlimit limit{limits.address_space_bytes, limits.address_space_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this write end open, the read loop below would never reach end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  // Pipes hold little: feeding and reading from one thread could leave parent and child each
  // blocked on a full pipe. next_input therefore runs concurrently with take_output, and the two
  // must not share unsynchronised state.
  std::thread writer([&] {
    std::string piece;
    while (next_input(piece))
      if (!write_all(in_pipe[1], piece)) break;
    close(in_pipe[1]);
  });
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    take_output(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  writer.join();
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (error_file >= 0) {
    limits.standard_error->clear();
    // The child wrote through the same file offset, which now stands at the end.
    lseek(error_file, 0, SEEK_SET);
    for (;;) {
      const ssize_t n = read(error_file, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      limits.standard_error->append(buffer, static_cast<std::size_t>(n));
    }
    close(error_file);
  }
  return status;
}

stream_matcher::stream_matcher(std::function<bool(std::string&)> expected_piece, std::size_t tail_limit)
    : expected_piece_(std::move(expected_piece)), tail_limit_(tail_limit) {
  refill();
}

bool stream_matcher::refill() {
  // A loop, because a generator may return true with an empty piece.
  while (pos_ >= pending_.size()) {
    pending_.clear();
    pos_ = 0;
    if (exhausted_ || !expected_piece_(pending_)) {
      exhausted_ = true;
      pending_.clear();
      return false;
    }
  }
  return true;
}

void stream_matcher::take(const char* data, std::size_t size) {
  for (std::size_t k = 0; k < size; ++k) {
    ++bytes_;
    // After a mismatch bytes are still counted but no longer compared, so the first difference is
    // the one reported.
    if (!mismatch_.empty()) continue;
    if (!refill()) {
      if (tail_.size() < tail_limit_) tail_ += data[k];
      continue;
    }
    if (data[k] != pending_[pos_]) {
      // Shows up to 40 bytes before the difference: at pos_ 100 the excerpt covers bytes 60 to 139
      // of the piece.
      const std::size_t from = pos_ > 40 ? pos_ - 40 : 0;
      mismatch_ = "output byte " + std::to_string(bytes_ - 1) + ": expected ..." +
                  printable(pending_.substr(from, 80)) + "..., got byte " + printable(std::string(1, data[k])) +
                  " in place of " + printable(pending_.substr(pos_, 1));
      continue;
    }
    ++pos_;
  }
}

bool stream_matcher::matched() {
  if (!mismatch_.empty()) return false;
  // take asks for a new piece only when another byte arrives, so the end of the expected text may
  // not have been noticed yet.
  refill();
  if (!exhausted_) mismatch_ = "output ended " + std::to_string(pending_.size() - pos_) + " bytes early";
  return mismatch_.empty();
}

bool is_elapsed_line(const std::string& text) {
  static const std::regex line(R"(\{elapsed time: [0-9]+/1000 sec\.\}\n)");
  return std::regex_match(text, line);
}

}  // namespace resource_test
