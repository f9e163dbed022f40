// SPICE numbers and the expressions of .param and {...}: values worked out
// by hand, and the texts that must be refused rather than misread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/deck.h"

namespace {

struct number_case {
  const char* text;
  double value;
};

TEST(SpiceNumber, SuffixesAndUnitsAsSpiceReadsThem) {
  // Case does not matter, so "1M" and "1m" are both milli and mega needs "MEG". "mil" is a scale
  // of its own, not milli: 10 * 25.4e-6 = 254e-6. A suffix also multiplies an exponent, so "1e-3k"
  // is 1e-3 * 1e3 = 1.
  const number_case cases[] = {
      {"4.7k", 4.7e3},     {"4.7kOhm", 4.7e3}, {"22nF", 22e-9},  {"1MEG", 1e6},    {"1megohm", 1e6},
      {"1M", 1e-3},        {"1m", 1e-3},       {"10mil", 254e-6}, {"3f", 3e-15},   {"1F", 1e-15},
      {"2p", 2e-12},       {"5u", 5e-6},       {"1.5g", 1.5e9},  {"2t", 2e12},     {"1e3", 1e3},
      {"1e-3k", 1.0},      {".5", 0.5},        {"-2k", -2e3},    {"+3", 3.0},      {"1E+2", 100.0},
      {"100Ohm", 100.0},   {"10V", 10.0},      {"2.2e-6F", 2.2e-21},  // F is femto, as in SPICE
  };
  for (const number_case& c : cases) {
    double value = 0;
    ASSERT_TRUE(frontend::parse_spice_number(c.text, value)) << c.text;
    // The tolerance is relative, because an absolute one loose enough for 2e12 would accept any
    // result for 1e-15.
    EXPECT_NEAR(value, c.value, 1e-12 * std::fabs(c.value)) << c.text;
  }
}

TEST(SpiceNumber, TextThatIsNoNumberIsRefused) {
  // C's strtod takes "inf", "nan" and "0x10" whole and reads a leading number from "1k5" and
  // "1.2.3", so its success alone is not enough to accept a text.
  for (const char* text : {"", "k", "abc", "1k5", "1.2.3", "--1", "e3", ".", "inf", "nan", "0x10", "1 k"}) {
    double value = 0;
    EXPECT_FALSE(frontend::parse_spice_number(text, value)) << text;
  }
}

struct expression_case {
  const char* text;
  double value;
};

TEST(Expression, PrecedenceFunctionsAndParameters) {
  const frontend::parameter_scope scope = {{"a", 2.0}, {"r0", 1e3}, {"x.y", 5.0}};
  // Grouping shows in the values: 2^3^2 is 2^9 = 512, not 8^2 = 64, while 8/2/2 is 2, not 8. Power
  // binds tighter than the sign, giving -4 for -2^2. "A + R0" finds the lower-case keys: 2 + 1000.
  const expression_case cases[] = {
      {"1+2*3", 7},          {"(1+2)*3", 9},         {"2^3^2", 512},          {"2**3", 8},
      {"-2^2", -4},          {"2*-3", -6},           {"8/2/2", 2},            {"a*r0", 2e3},
      {"A + R0", 1002},      {"2k*a", 4e3},          {"1u/2", 0.5e-6},        {"sqrt(16)", 4},
      {"pow(a, 10)", 1024},  {"max(1, a)", 2},       {"min(1, a)", 1},        {"abs(-3)", 3},
      {"exp(0)", 1},         {"ln(exp(2))", 2},      {"log10(1000)", 3},      {"2*pi", 2 * M_PI},
      {"x.y + 1", 6},        {"  a  ", 2},           {"1 - - 1", 2},          {"10 - 2 - 3", 5},
  };
  for (const expression_case& c : cases) {
    double value = 0;
    std::string message;
    // A failed evaluation ends the test here, before its value is compared.
    ASSERT_TRUE(frontend::evaluate_expression(c.text, scope, value, message)) << c.text << ": " << message;
    EXPECT_NEAR(value, c.value, 1e-12 * std::fabs(c.value)) << c.text;
  }
}

TEST(Expression, FaultsAreNamed) {
  const frontend::parameter_scope scope = {{"a", 2.0}};
  const struct {
    const char* text;
    // A fragment that must occur somewhere in the reported message, so the wording around it may
    // change freely.
    const char* message;
  } cases[] = {
      {"b*2", "unknown parameter 'b'"}, {"(1+2", "a ')' is missing"}, {"1/0", "division by zero"},
      {"2+", "the expression ends early"}, {"foo(1)", "unknown function 'foo'"}, {"sqrt(1, 2)", "sqrt takes 1"},
      {"1 2", "unexpected '2'"},           {"sqrt(-1)", "not finite"},         {"a $ 2", "unexpected '$'"},
  };
  for (const auto& c : cases) {
    double value = 0;
    std::string message;
    EXPECT_FALSE(frontend::evaluate_expression(c.text, scope, value, message)) << c.text;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
}

}  // namespace
