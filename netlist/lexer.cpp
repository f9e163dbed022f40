// The netlist lexer. All three reads share one frame (echo the held
// character, skip and echo comments and leading separators, stop at the
// separator after the item or at end of input) and differ only in what they
// do with an item character; the frame is read_item below, the three
// character handlers are small classes passed to it.
#include "netlist/lexer.h"

#include <cmath>
#include <cstdint>

#include "ground/console.h"

namespace netlist {

int lookahead = 0;

namespace {

// Whether lookahead holds a character still to be echoed. Kept apart from
// the character itself so that a NUL byte left over from a full word is
// echoed like any other byte.
bool holding = false;

bool is_separator(int c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// Result of an item character handler.
enum class step { more, done };

// Runs the common frame around one handler. The handler has
// step take(int c) for an item character and bool begun() const.
template <class Handler>
int read_item(Handler& handler) {
  // Comment depth; wide enough that no input can overflow it.
  std::uint64_t depth = 0;
  if (holding) console::print("%c", lookahead);
  for (;;) {
    const int c = console::read_byte();
    if (c < 0) {
      lookahead = 0;
      holding = false;
      return handler.begun() ? 0 : -1;
    }
    lookahead = c;
    holding = true;
    if (c == '{') ++depth;
    if (depth > 0) {
      console::print("%c", c);
      if (c == '}') --depth;
      continue;
    }
    if (is_separator(c)) {
      if (handler.begun()) return 0;
      console::print("%c", c);
      continue;
    }
    if (handler.take(c) == step::done) return 0;
  }
}

class word_handler {
 public:
  word_handler(int& length, int capacity, char* buffer)
      : length_(length), remaining_(capacity), buffer_(buffer) {
    length_ = 0;
    if (remaining_ >= 1) buffer_[0] = '\0';
  }
  bool begun() const { return length_ > 0; }
  step take(int c) {
    // A full buffer ends the word; the character stays in the look-ahead.
    if (remaining_ <= 1) return step::done;
    buffer_[length_] = static_cast<char>(c);
    ++length_;
    buffer_[length_] = '\0';
    --remaining_;
    return step::more;
  }

 private:
  int& length_;
  int remaining_;
  char* buffer_;
};

class unsigned_handler {
 public:
  explicit unsigned_handler(unsigned& value) : value_(value) { value_ = 0; }
  bool begun() const { return begun_; }
  step take(int c) {
    // Anything but a digit drops out silently, so "1x2" is 12.
    if (c >= '0' && c <= '9') {
      value_ = value_ * 10u + static_cast<unsigned>(c - '0');
      begun_ = true;
    }
    return step::more;
  }

 private:
  unsigned& value_;
  bool begun_ = false;
};

class number_handler {
 public:
  bool begun() const { return begun_; }
  step take(int c) {
    if (c >= '0' && c <= '9') {
      begun_ = true;
      if (mode_ != 0) {
        // The exponent wraps like a 32-bit register instead of overflowing.
        exponent_ = exponent_ * 10u + static_cast<std::uint32_t>(c - '0');
      } else {
        value_ = value_ * 10.0 + (c - '0');
        if (point_seen_) ++decimals_;
      }
    } else if (c == '.') {
      if (!point_seen_ && mode_ == 0) point_seen_ = true;
    } else if (c == 'e' || c == 'E') {
      mode_ = 1;
    } else if (c == '-') {
      if (mode_ == 1) mode_ = -1;
      if (!begun_) {
        begun_ = true;
        sign_ = -1.0;
      }
    }
    return step::more;
  }

  // The value once the item has ended.
  double finish() const {
    // The integer state behaves like signed 32-bit registers that wrap
    // rather than overflow: mode x exponent - decimals, modulo 2^32.
    const std::uint32_t signed_exponent = mode_ == 1 ? exponent_ : mode_ == -1 ? 0u - exponent_ : 0u;
    const std::int64_t scale = static_cast<std::int32_t>(signed_exponent - decimals_);
    double v = value_;
    // One rounded product per step; once the value has reached 0 or
    // infinity further steps cannot change it, so a huge exponent stops
    // early with the same result.
    if (scale < 0) {
      for (std::int64_t k = 0; k < -scale && v != 0.0 && std::isfinite(v); ++k) v *= 0.1;
    } else {
      for (std::int64_t k = 0; k < scale && v != 0.0 && std::isfinite(v); ++k) v *= 10.0;
    }
    return v * sign_;
  }

 private:
  double value_ = 0.0;         // mantissa digits
  bool point_seen_ = false;    // a decimal point has been read
  std::uint32_t decimals_ = 0; // digits after the point
  int mode_ = 0;               // 0 mantissa, 1 after "e", -1 after "e-"
  std::uint32_t exponent_ = 0; // exponent digits
  double sign_ = 1.0;
  bool begun_ = false;
};

}  // namespace

int read_token(int& length, int capacity, char* buffer) {
  word_handler handler(length, capacity, buffer);
  return read_item(handler);
}

int read_unsigned(unsigned& value) {
  unsigned_handler handler(value);
  return read_item(handler);
}

int read_number(double& value) {
  value = 0.0;
  number_handler handler;
  const int result = read_item(handler);
  if (result == 0) value = handler.finish();
  return result;
}

void reset_lexer() {
  lookahead = 0;
  holding = false;
}

}  // namespace netlist
