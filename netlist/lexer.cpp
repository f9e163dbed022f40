// The netlist lexer. All three reads share one frame (echo the held
// character, skip and echo comments and leading separators, stop at the
// separator after the item or at end of input) and differ only in what they
// do with an item character; the frame is read_item below, the three
// character handlers are small classes passed to it.
#include "netlist/lexer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ground/console.h"

namespace netlist {

int lookahead = 0;

namespace {

// The lexer's own state besides the look-ahead.
struct lexer_state {
  // Whether lookahead holds a character still to be echoed. Kept apart from
  // the character itself so that a NUL byte left over from a full word is
  // echoed like any other byte.
  bool holding = false;
  int next_line = 1;             // input line of the next character read
  int unclosed_comment = 0;      // line of the comment the input ended inside, 0 if none
  item_record item;              // what the last read saw
  int text_length = 0;           // characters in item.text
  bool blank_pending = false;    // a run of separators lies between the item's characters
};

lexer_state lex;

bool is_separator(int c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// Appends an item character to the record; the first one fixes the line.
void note_character(int c, int line) {
  item_record& item = lex.item;
  if (lex.text_length == 0) item.line = line;
  constexpr int room = item_text_capacity - 4;  // leaves space for "..." and the NUL
  if (lex.text_length > room) return;
  if (lex.text_length == room) {
    std::memcpy(item.text + room, "...", 4);
    ++lex.text_length;
    return;
  }
  if (lex.blank_pending && lex.text_length < room) item.text[lex.text_length++] = ' ';
  lex.blank_pending = false;
  if (lex.text_length < room) item.text[lex.text_length++] = static_cast<char>(c);
  item.text[lex.text_length] = '\0';
}

// Result of an item character handler.
enum class step { more, done };

// Runs the common frame around one handler. The handler has
// step take(int c) for an item character, void skipped() for a run of
// separators met after characters it took but before its item began, and
// bool begun() const.
template <class Handler>
int read_item(Handler& handler) {
  lex.item = item_record{};
  lex.text_length = 0;
  lex.blank_pending = false;
  // Comment depth; wide enough that no input can overflow it.
  std::uint64_t depth = 0;
  int comment_line = 0;
  if (lex.holding) console::print("%c", lookahead);
  for (;;) {
    const int c = console::read_byte();
    if (c < 0) {
      lookahead = 0;
      lex.holding = false;
      if (depth > 0) lex.unclosed_comment = comment_line;
      return handler.begun() ? 0 : -1;
    }
    lookahead = c;
    lex.holding = true;
    const int line = lex.next_line;
    if (c == '\n') ++lex.next_line;
    if (c == '{') {
      if (depth == 0) comment_line = line;
      ++depth;
    }
    if (depth > 0) {
      console::print("%c", c);
      if (c == '}') --depth;
      continue;
    }
    if (is_separator(c)) {
      if (handler.begun()) return 0;
      if (lex.text_length > 0 && !lex.blank_pending) {
        lex.blank_pending = true;
        handler.skipped();
      }
      console::print("%c", c);
      continue;
    }
    if (handler.take(c) == step::done) return 0;
    note_character(c, line);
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
  void skipped() {}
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

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class unsigned_handler {
 public:
  explicit unsigned_handler(unsigned& value) : value_(value) { value_ = 0; }
  bool begun() const { return begun_; }
  void skipped() { lex.item.skipped_word = true; }
  step take(int c) {
    // Anything but a digit drops out silently, so "1x2" is 12.
    if (is_digit(c)) {
      const auto digit = static_cast<unsigned>(c - '0');
      if (value_ > (UINT32_MAX - digit) / 10u) lex.item.wrapped = true;
      value_ = value_ * 10u + digit;
      begun_ = true;
    } else {
      lex.item.form = number_form::other;
    }
    return step::more;
  }
  void finish() const {
    if (!begun_) lex.item.form = number_form::no_digits;
    else if (lex.item.skipped_word) lex.item.form = number_form::other;
  }

 private:
  unsigned& value_;
  bool begun_ = false;
};

class number_handler {
 public:
  bool begun() const { return begun_; }
  void skipped() {
    lex.item.skipped_word = true;
    form_ = form_state::other;
  }
  step take(int c) {
    follow_form(c);
    ++taken_;
    if (is_digit(c)) {
      begun_ = true;
      if (mode_ != 0) {
        // The exponent wraps like a 32-bit register instead of overflowing.
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (exponent_ > (UINT32_MAX - digit) / 10u) lex.item.wrapped = true;
        exponent_ = exponent_ * 10u + digit;
      } else {
        value_ = value_ * 10.0 + (c - '0');
        if (c != '0') lex.item.nonzero_digits = true;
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

  // The value once the item has ended; also settles the record's form.
  double finish() const {
    item_record& item = lex.item;
    if (!begun_) item.form = number_form::no_digits;
    else if (form_ == form_state::scale) item.form = number_form::scale;
    else if (form_ == form_state::digits || form_ == form_state::fraction || form_ == form_state::exponent_digits)
      item.form = number_form::plain;
    else item.form = number_form::other;
    item.scale_at = scale_at_;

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
  // Where the text stands in the plain form of a value (number_form).
  enum class form_state { start, sign, digits, point, fraction, exponent_mark, exponent_sign, exponent_digits, scale, other };

  void follow_form(int c) {
    const bool digit = is_digit(c);
    const bool sign = c == '-' || c == '+';
    const bool mark = c == 'e' || c == 'E';
    switch (form_) {
      case form_state::start:
        form_ = digit ? form_state::digits : sign ? form_state::sign : c == '.' ? form_state::point : form_state::other;
        break;
      case form_state::sign:
        form_ = digit ? form_state::digits : c == '.' ? form_state::point : form_state::other;
        break;
      case form_state::digits:
      case form_state::fraction:
        if (digit) break;
        if (c == '.' && form_ == form_state::digits) form_ = form_state::fraction;
        else if (mark) form_ = form_state::exponent_mark;
        else start_scale(c);
        break;
      case form_state::point:
        form_ = digit ? form_state::fraction : form_state::other;
        break;
      case form_state::exponent_mark:
        form_ = digit ? form_state::exponent_digits : sign ? form_state::exponent_sign : form_state::other;
        break;
      case form_state::exponent_sign:
        form_ = digit ? form_state::exponent_digits : form_state::other;
        break;
      case form_state::exponent_digits:
        if (!digit) start_scale(c);
        break;
      case form_state::scale:
        if (!is_letter(c)) form_ = form_state::other;
        break;
      case form_state::other:
        break;
    }
  }
  void start_scale(int c) {
    if (is_letter(c)) {
      form_ = form_state::scale;
      scale_at_ = taken_;
    } else {
      form_ = form_state::other;
    }
  }

  double value_ = 0.0;         // mantissa digits
  bool point_seen_ = false;    // a decimal point has been read
  std::uint32_t decimals_ = 0; // digits after the point
  int mode_ = 0;               // 0 mantissa, 1 after "e", -1 after "e-"
  std::uint32_t exponent_ = 0; // exponent digits
  double sign_ = 1.0;
  bool begun_ = false;
  form_state form_ = form_state::start;
  int taken_ = 0;              // item characters so far
  int scale_at_ = 0;           // position of the first scale letter
};

}  // namespace

int read_token(int& length, int capacity, char* buffer) {
  word_handler handler(length, capacity, buffer);
  return read_item(handler);
}

int read_unsigned(unsigned& value) {
  unsigned_handler handler(value);
  const int result = read_item(handler);
  handler.finish();
  return result;
}

int read_number(double& value) {
  value = 0.0;
  number_handler handler;
  const int result = read_item(handler);
  const double read = handler.finish();
  if (result == 0) value = read;
  return result;
}

void reset_lexer() {
  lookahead = 0;
  lex = lexer_state{};
}

const item_record& last_item() { return lex.item; }

int unclosed_comment_line() { return lex.unclosed_comment; }

}  // namespace netlist
