// The three lexer reads on in-memory input: stored values, return codes and
// the echo of separators and comments. Number values are compared bit for bit
// with the same chain of rounded products computed here.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ground/console.h"
#include "netlist/lexer.h"

namespace {

class Lexer : public ::testing::Test {
 protected:
  void feed(const std::string& in) {
    input_ = in;
    echo_.clear();
    netlist::reset_lexer();
    console::read_from_memory(input_.data(), input_.size());
    console::capture_output(&echo_);
  }
  void TearDown() override {
    console::capture_output(nullptr);
    console::read_from_stdin();
    netlist::reset_lexer();
  }
  std::string word(int& result) {
    char buffer[128];
    int length = -7;
    result = netlist::read_token(length, 128, buffer);
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, static_cast<std::size_t>(length));
  }
  std::string input_;
  std::string echo_;
};

// v multiplied n times by factor, one rounding per product.
double times(double v, double factor, int n) {
  for (int k = 0; k < n; ++k) v *= factor;
  return v;
}

// The digits accumulated as the lexer does: value * 10 + digit, rounded each time.
double mantissa(const char* digits) {
  double v = 0.0;
  for (; *digits != '\0'; ++digits) v = v * 10.0 + (*digits - '0');
  return v;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct number_case {
  const char* input;
  double expected;
};

TEST_F(Lexer, ReadNumberScalesByRepeatedMultiplication) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<number_case> cases = {
      {"1e3", times(1, 10.0, 3)},
      {"-11", -11.0},
      {"4.7e-12", times(47, 0.1, 13)},
      {".5", times(5, 0.1, 1)},
      {"1e-3", times(1, 0.1, 3)},
      {"38.4", times(384, 0.1, 1)},
      {"1.5e2", times(15, 10.0, 1)},
      {"3-", 3.0},
      {"2-3", 23.0},
      {"1e2e3", times(1, 10.0, 23)},
      {"1E+3", 1000.0},
      {"-", -0.0},
      {"--5", -5.0},
      {"1x.2y5", times(125, 0.1, 2)},       // other characters drop out
      {"1.2.3", times(123, 0.1, 2)},        // a second point is ignored
      {"1e2.5", times(1, 10.0, 25)},        // so is a point in the exponent
      {"1e-2e3", times(1, 10.0, 23)},       // a second "e" makes the exponent positive again
      {"5e-", 5.0},
      {"e7", 0.0},                          // exponent digits alone begin the item
      {"{note}2.5", times(25, 0.1, 1)},     // a comment inside a number
      {"123456789012345678901234567890", mantissa("123456789012345678901234567890")},
      {"1e400", inf},
      {"1e-400", 0.0},
      {"1e4294967296", 1.0},                // the exponent wraps to 0
      {"1e4294967295", times(1, 0.1, 1)},   // ... or to -1
      {"1e-4294967295", times(1, 10.0, 1)}, // minus a wrapped -1
      {"1e-2147483648", 0.0},               // -(-2^31) wraps to -2^31
      {"1e99999999999999999999", inf},      // wraps to 1661992959: still far too large
  };
  for (const number_case& c : cases) {
    for (const char* tail : {"", " "}) {
      feed(std::string(c.input) + tail);
      double value = 99.0;
      ASSERT_EQ(netlist::read_number(value), 0) << c.input;
      EXPECT_EQ(bits(value), bits(c.expected)) << c.input << " gave " << value;
      EXPECT_EQ(echo_, c.input[0] == '{' ? "{note}" : "") << c.input;
    }
  }
}

TEST_F(Lexer, LongMantissaOverflowsToInfinityAndStaysThere) {
  std::string digits(400, '9');
  feed(digits + ".5e-3 ");
  double value = 0.0;
  ASSERT_EQ(netlist::read_number(value), 0);
  EXPECT_TRUE(std::isinf(value) && value > 0);
}

TEST_F(Lexer, ReadNumberWithoutDigitOrMinusReturnsEndOfInput) {
  for (const char* in : {"", "   ", ".", "e", "+e.", "abc"}) {
    feed(in);
    double value = 5.0;
    EXPECT_EQ(netlist::read_number(value), -1) << in;
    EXPECT_EQ(value, 0.0) << in;
  }
}

struct unsigned_case {
  const char* input;
  unsigned expected;
};

TEST_F(Lexer, ReadUnsignedKeepsOnlyDigitsAndWraps) {
  const std::vector<unsigned_case> cases = {
      {"0012", 12u},
      {"1a2", 12u},
      {"-5", 5u},
      {"x7y", 7u},
      {"1{2}3", 13u},
      {"4294967295", 4294967295u},
      {"4294967296", 0u},
      {"99999999999", static_cast<unsigned>(99999999999ull % 4294967296ull)},
  };
  for (const unsigned_case& c : cases) {
    feed(std::string(c.input) + "\n");
    unsigned value = 77;
    ASSERT_EQ(netlist::read_unsigned(value), 0) << c.input;
    EXPECT_EQ(value, c.expected) << c.input;
    EXPECT_EQ(echo_, std::string(c.input) == "1{2}3" ? "{2}" : "") << c.input;
    EXPECT_EQ(netlist::lookahead, '\n');
  }
}

TEST_F(Lexer, ReadUnsignedWithoutDigitsReadsToTheEnd) {
  feed("abc def");
  unsigned value = 3;
  EXPECT_EQ(netlist::read_unsigned(value), -1);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(echo_, " ");  // the separator is echoed, the ignored letters are not
  EXPECT_EQ(netlist::lookahead, 0);
}

TEST_F(Lexer, CommaAndSemicolonSeparateAndAreEchoedOnce) {
  feed("r1,2;3");
  int r = 0;
  EXPECT_EQ(word(r), "r1");
  EXPECT_EQ(r, 0);
  unsigned a = 0, b = 0;
  EXPECT_EQ(netlist::read_unsigned(a), 0);
  EXPECT_EQ(netlist::read_unsigned(b), 0);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 3u);
  EXPECT_EQ(echo_, ",;");
  // The last character was taken by the final read and is not echoed again.
  EXPECT_EQ(word(r), "");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(echo_, ",;");
}

TEST_F(Lexer, CommentsAreEchoedWholeAndVanishFromTheWord) {
  feed("\t{a {b} c}r{x}1}z e");
  int r = 0;
  EXPECT_EQ(word(r), "r1}z");
  EXPECT_EQ(echo_, "\t{a {b} c}{x}");
  EXPECT_EQ(word(r), "e");
  EXPECT_EQ(echo_, "\t{a {b} c}{x} ");
}

TEST_F(Lexer, InputEndingInsideACommentEchoesItAndEnds) {
  feed("r1 {open {nested}");
  int r = 0;
  EXPECT_EQ(word(r), "r1");
  EXPECT_EQ(word(r), "");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(echo_, " {open {nested}");
  EXPECT_EQ(netlist::lookahead, 0);
}

TEST_F(Lexer, FullBufferEndsTheWordAndDropsTheNextCharacter) {
  std::string long_word;
  for (int k = 0; k < 200; ++k) long_word += static_cast<char>('a' + k % 26);
  feed(long_word + " x");
  int r = 0;
  EXPECT_EQ(word(r), long_word.substr(0, 127));
  EXPECT_EQ(echo_, "");
  EXPECT_EQ(netlist::lookahead, long_word[127]);
  EXPECT_EQ(word(r), long_word.substr(128));
  EXPECT_EQ(echo_, std::string(1, long_word[127]));
  EXPECT_EQ(word(r), "x");
  EXPECT_EQ(echo_, std::string(1, long_word[127]) + " ");

  feed(std::string(127, 'q') + "\n");
  EXPECT_EQ(word(r), std::string(127, 'q'));
  EXPECT_EQ(netlist::lookahead, '\n');
}

TEST_F(Lexer, SmallCapacityStopsEveryWord) {
  feed("abc");
  char buffer[3];
  int length = 0;
  EXPECT_EQ(netlist::read_token(length, 3, buffer), 0);
  EXPECT_EQ(std::string(buffer), "ab");
  EXPECT_EQ(netlist::read_token(length, 1, buffer), -1);  // "c" is echoed, nothing else is left
  EXPECT_EQ(length, 0);
  EXPECT_EQ(echo_, "c");
}

TEST_F(Lexer, NulBytesAreWordCharacters) {
  feed(std::string("r\0\0x 1", 6));
  char buffer[128];
  int length = 0;
  EXPECT_EQ(netlist::read_token(length, 128, buffer), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(buffer, 5), std::string("r\0\0x\0", 5));

  // A NUL held over from a full word is echoed like any other character.
  feed(std::string(127, 'a') + std::string("\0bc", 3));
  EXPECT_EQ(netlist::read_token(length, 128, buffer), 0);
  EXPECT_EQ(length, 127);
  EXPECT_EQ(netlist::read_token(length, 128, buffer), 0);
  EXPECT_EQ(std::string(buffer), "bc");
  EXPECT_EQ(echo_, std::string("\0", 1));

  // NUL bytes inside a comment are echoed too.
  feed(std::string("{\0}", 3));
  EXPECT_EQ(netlist::read_token(length, 128, buffer), -1);
  EXPECT_EQ(echo_, std::string("{\0}", 3));
}

TEST_F(Lexer, LookaheadCarriesFromOneReadToTheNext) {
  feed("7;x");
  unsigned v = 0;
  EXPECT_EQ(netlist::read_unsigned(v), 0);
  EXPECT_EQ(netlist::lookahead, ';');
  int r = 0;
  EXPECT_EQ(word(r), "x");
  EXPECT_EQ(echo_, ";");
}

}  // namespace
