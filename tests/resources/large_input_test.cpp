// Long streams through the program as a child process: ten thousand
// netlists, and a hundred megabytes of comments and garbage with a few
// netlists in between. Both are generated while they are fed and checked
// while the output arrives, byte for byte against the expected output built
// the same way, and the program runs under an address-space limit far below
// the size of the stream: it must not keep what it has read. Only without
// sanitizers, which do not run under such a limit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <string>

#include "netlists.h"
#include "subprocess.h"

namespace {

using namespace resource_test;

constexpr std::size_t address_limit = std::size_t{64} << 20;
const std::string program_line = "{program file name brantel47b}\n\ninput data:\n";

// Feeds the input pieces, checks the output against the expected pieces
// and returns the wait status; the output must end with the elapsed-time
// line right after the expected text.
template <class Generator>
void run_stream(Generator input_side, Generator expected_side) {
  stream_matcher matcher([&](std::string& piece) { return expected_side.next(piece, false); }, 256);
  const int status = run_child(
      BRANTEL_PROGRAM, child_limits(address_limit), [&](std::string& piece) { return input_side.next(piece, true); },
      [&](const char* data, std::size_t size) { matcher.take(data, size); });
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(matcher.matched()) << matcher.mismatch();
  EXPECT_TRUE(is_elapsed_line(matcher.tail())) << matcher.tail();
}

// Netlist k (1 to 10000) is the RC low-pass with its resistor named rk; every
// tenth asks for g21, the others for a name that selects no function.
class many_netlists {
 public:
  bool next(std::string& piece, bool input) {
    piece.clear();
    if (k_ == 0 && !input) piece = program_line;
    if (k_ == count) {
      if (done_) return false;
      done_ = true;
      piece += "\n";  // the separator after the last "end", echoed by the read that meets the end
      return true;
    }
    ++k_;
    const std::string resistor = "r" + std::to_string(k_);
    if (k_ > 1) piece += "\n";
    if (k_ % 10 == 0) {
      piece += input ? rc_netlist(resistor) : rc_netlist(resistor) + "\n\n" + rc_g21_block(resistor) + "\ninput data:\n";
    } else if (input) {
      piece += resistor + " 1 2\nc1 2 0\nf 1 0 2 0\np zz\nend";
    } else {
      piece += resistor + " 1 2\nc1 2 0\nf 1 0 2 0\np zz" +
               " zz does not match the list of parameter names, see help info.\n" + "\nend\n\n\ninput data:\n";
    }
    return true;
  }

  static constexpr int count = 10000;

 private:
  int k_ = 0;
  bool done_ = false;
};

TEST(LargeInput, TenThousandNetlists) {
#ifdef BRANTEL_SANITIZED
  GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
  run_stream(many_netlists{}, many_netlists{});
}

// A hundred comments of a mebibyte each, on lines of their own, of
// pseudo-random bytes (every value but the braces, NUL and line ends
// included) with nested comments now and then; the RC netlist after every
// tenth; at the end a word that no statement begins with, which stops the
// run. Comments are echoed as they stand, so the expected output holds the
// same bytes.
class comments_and_garbage {
 public:
  bool next(std::string& piece, bool input) {
    piece.clear();
    if (step_ == 0 && !input) piece = program_line;
    if (step_ == 2 * chunks) {
      if (done_) return false;
      done_ = true;
      piece += input ? "\n#garbage! never read\n"
                     : "\n#garbage!unrecognized element prefix-- '#garbage!': must be "
                       "r,l,c,g,y,z,gm,gy,o,u,b,rm,m,n,p,f,e,v,x\nh as input prints help\n";
      return true;
    }
    const int k = step_++;
    if (k % 2 == 1) {
      // After every tenth comment a netlist, whose "end" is followed by the
      // line end that opens the next comment.
      if ((k / 2) % 10 == 9)
        piece += input ? rc_netlist() : rc_netlist() + "\n\n" + rc_g21_block() + "\ninput data:\n";
      return true;
    }
    piece += "\n{";
    for (std::size_t n = 0; n < chunk_bytes; ++n) {
      if (n % 4096 == 4000) {
        piece += "{nested {deeper} comment}";
        continue;
      }
      char c = static_cast<char>(next_random() >> 24);
      if (c == '{' || c == '}') c = ' ';
      piece += c;
    }
    piece += "}\n";
    return true;
  }

  static constexpr int chunks = 100;
  static constexpr std::size_t chunk_bytes = std::size_t{1} << 20;

 private:
  std::uint32_t next_random() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  int step_ = 0;
  bool done_ = false;
  std::uint32_t state_ = 20240611u;
};

TEST(LargeInput, HundredMegabytesOfCommentsAndGarbage) {
#ifdef BRANTEL_SANITIZED
  GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
  run_stream(comments_and_garbage{}, comments_and_garbage{});
}

}  // namespace
