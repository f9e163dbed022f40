// SPICE numbers and the expressions of .param and {...}: values worked out
// by hand, and the texts that must be refused rather than misread. Then the
// reader in-process on decks at its bounds: the largest each bound admits,
// read as written, beside the first it refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "frontend/deck.h"
#include "frontend/spice_lines.h"

namespace {

// Feeds the number reader, the expression evaluator, the excerpt helper, the file reader and the
// deck reader directly, mostly from tables of cases walked in a loop. The text of a case goes into
// the failure output, so a failing row can be told from its neighbours. A few helpers carry the
// rest: repeat() and lines_of() build inputs too long to write out, evaluated() turns a refusal
// into NaN, and read_deck() gathers status, deck and error in one result. Tests that need files
// derive from Folder and work in a temporary directory of their own.
struct number_case {
  const char* text;
  double value;
};

// Letters after a scale suffix are units and change nothing: 4.7k and 4.7kOhm are both 4700. Case
// does not matter either, so 1M is a milli and a million must be spelt meg. An exponent and a
// suffix multiply: 1e-3k is 1e-3 * 1e3 = 1.
TEST(SpiceNumber, SuffixesAndUnitsAsSpiceReadsThem) {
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
    // The tolerance is relative because the expected values run from 2.2e-21 to 2e12; a fixed one
    // would pass any wrong answer at the small end.
    EXPECT_NEAR(value, c.value, 1e-12 * std::fabs(c.value)) << c.text;
  }
}

// A digit after the suffix, as in 1k5, is refused although letters there are taken as units. inf,
// nan and 0x10 are forms that strtod accepts, so they pin down that the grammar here is narrower
// than the C library's.
TEST(SpiceNumber, TextThatIsNoNumberIsRefused) {
  for (const char* text : {"", "k", "abc", "1k5", "1.2.3", "--1", "e3", ".", "inf", "nan", "0x10", "1 k"}) {
    double value = 0;
    EXPECT_FALSE(frontend::parse_spice_number(text, value)) << text;
  }
}

struct expression_case {
  const char* text;
  double value;
};

// Powers group from the right, 2^3^2 = 2^9 = 512 and not 8^2 = 64, while division and subtraction
// group from the left, 8/2/2 = 2 and not 8. A leading sign binds looser than a power: -2^2 is
// -(2^2) = -4.
TEST(Expression, PrecedenceFunctionsAndParameters) {
  // The keys are lower case, yet "A + R0" must find them and give 2 + 1000. The key x.y shows that
  // a dot belongs to a name.
  const frontend::parameter_scope scope = {{"a", 2.0}, {"r0", 1e3}, {"x.y", 5.0}};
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
    ASSERT_TRUE(frontend::evaluate_expression(c.text, scope, value, message)) << c.text << ": " << message;
    EXPECT_NEAR(value, c.value, 1e-12 * std::fabs(c.value)) << c.text;
  }
}

TEST(Expression, FaultsAreNamed) {
  const frontend::parameter_scope scope = {{"a", 2.0}};
  const struct {
    const char* text;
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
    // Looks for a fragment, so the evaluator may add text around it, but the fragment still tells
    // one fault from another: sqrt(1, 2) fails on its argument count, sqrt(-1) on its result.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
}

std::string repeat(const std::string& text, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += text;
  return out;
}

// NaN can stand for a refusal because the evaluator reports results that are not finite as errors.
// The scope is empty, so texts passed here cannot use parameters.
double evaluated(const std::string& text, std::string& message) {
  double value = 0;
  const frontend::parameter_scope scope;
  // Callers reuse one string for several evaluations; without this, text left by an earlier case
  // could satisfy a later search.
  message.clear();
  if (!frontend::evaluate_expression(text, scope, value, message)) return NAN;
  return value;
}

TEST(Expression, NestsTwoHundredLevelsDeepInEveryForm) {
  // 200 levels are read; the one past them is refused, however it nests.
  const struct {
    // A sign, a parenthesis, a function call and the right side of a power each cost one level. So
    // 100 times "-(" is already 200, and one more sign before the 3 makes 201. The admitted sign
    // counts, 200 and 100, are even, which leaves the 3 positive.
    std::string admitted, refused;
    double value;
  } cases[] = {
      {repeat("(", 200) + "1+1" + repeat(")", 200), repeat("(", 201) + "1+1" + repeat(")", 201), 2},
      {repeat("-", 200) + "3", repeat("-", 201) + "3", 3},
      {repeat("-(", 100) + "3" + repeat(")", 100), repeat("-(", 100) + "-3" + repeat(")", 100), 3},
      {"2" + repeat("^1", 200), "2" + repeat("^1", 201), 2},
      {repeat("abs(", 200) + "4" + repeat(")", 200), repeat("abs(", 201) + "4" + repeat(")", 201), 4},
      {repeat("max(0,", 200) + "5" + repeat(")", 200), repeat("max(0,", 201) + "5" + repeat(")", 201), 5},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(evaluated(c.admitted, message), c.value) << c.admitted.substr(0, 20) << ": " << message;
    EXPECT_TRUE(std::isnan(evaluated(c.refused, message))) << c.refused.substr(0, 20);
    EXPECT_NE(message.find("nests deeper than 200 levels"), std::string::npos) << message;
  }
}

TEST(Expression, HostileDepthEndsInAMessage) {
  // Deep enough to overflow any stack if each level were a call.
  for (const std::string& text : {repeat("(", 50000) + "1" + repeat(")", 50000), repeat("-", 1000000) + "1",
                                  repeat("1^", 100000) + "1", repeat("sqrt(", 100000)}) {
    std::string message;
    EXPECT_TRUE(std::isnan(evaluated(text, message)));
    // The run of "sqrt(" is never closed and has no argument. Expecting the depth message for it
    // means the level is checked on the way in, before the end of the text is reached.
    EXPECT_NE(message.find("nests deeper"), std::string::npos) << message;
  }
}

// Numbers are checked with their suffix applied, so 1e308meg, that is 1e314, is refused by name.
// Results are checked at every step: 1e-300/1e-300/1e-300/1e-300 runs through 1 and 1e300 before
// the last division overflows.
TEST(Expression, ValuesPastADoubleAreRefused) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1e400", "the number 1e400 is too large for a double"},
      {"2*1e308meg", "the number 1e308meg is too large for a double"},
      {"1e-400+1", "the number 1e-400 is too small for a double"},
      {"1e200*1e200", "not finite"},
      {"1/(1e200*1e200)", "not finite"},  // an infinity inside would make 0
      {"1e300+1e308*2", "not finite"},
      {"-1e308-1e308", "not finite"},
      {"10^400", "not finite"},
      {"exp(1000)", "not finite"},
      {"1e-300/1e-300/1e-300/1e-300", "not finite"},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_TRUE(std::isnan(evaluated(c.text, message))) << c.text;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
  std::string message;
  EXPECT_NEAR(evaluated("0e-400 + 1e-310*1e10", message), 1e-300, 1e-310) << message;  // a zero, a subnormal
}

// A nonzero number that would round to 0 is too small, while a written zero such as 0e-400 is a
// number whatever its exponent. Malformed text wins over range: 1e400x5 is not a number, rather
// than too large. The suffix counts here too, so 1e308k is 1e311 and too large.
TEST(SpiceNumber, RangeOfADouble) {
  using frontend::number_reading;
  const struct {
    const char* text;
    number_reading reading;
    double value;
  } cases[] = {
      {"1e400", number_reading::too_large, 0},    {"-1e400", number_reading::too_large, 0},
      {"1e308k", number_reading::too_large, 0},   {"2e308", number_reading::too_large, 0},
      {"1e-400", number_reading::too_small, 0},   {"0.001e-322f", number_reading::too_small, 0},
      {"1.7e308", number_reading::number, 1.7e308}, {"0e-400", number_reading::number, 0},
      {"000", number_reading::number, 0},         {"1e-310", number_reading::number, 1e-310},
      {"1e-300f", number_reading::number, 1e-315}, {"1e400x5", number_reading::not_a_number, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a reading that reports a number without storing it
    // fails below.
    double value = -1;
    EXPECT_EQ(frontend::read_spice_number(c.text, value), c.reading) << c.text;
    if (c.reading == number_reading::number) {
      // For an expected 0 the tolerance is 0 and the match must be exact. The same holds for
      // 1e-315, where 1e-324 lies below half the smallest subnormal and rounds to 0.
      EXPECT_NEAR(value, c.value, 1e-9 * c.value) << c.text;
    }
    // The bool form must agree with the detailed one: true for a number, false for the other three
    // readings.
    EXPECT_EQ(frontend::parse_spice_number(c.text, value), c.reading == number_reading::number) << c.text;
  }
}

// The limit of 60 counts bytes of the text, with the dots added after it. In the last case the "a"
// and 29 two-byte characters take 59 bytes; a thirtieth would end at 61, so it is dropped whole.
TEST(Excerpt, ShortPrintableAndWhole) {
  EXPECT_EQ(frontend::excerpt("R1"), "R1");
  EXPECT_EQ(frontend::excerpt(repeat("x", 60)), repeat("x", 60));
  EXPECT_EQ(frontend::excerpt(repeat("x", 10000000)), repeat("x", 60) + "...");
  // The explicit length is needed because the text holds a NUL, at which a plain conversion from a
  // C string would stop.
  EXPECT_EQ(frontend::excerpt(std::string("a\0b\x1b\x7f\t", 6)), "a\\x00b\\x1b\\x7f\\x09");
  // Not cut inside a UTF-8 sequence: "\xc3\xa9" is one character.
  EXPECT_EQ(frontend::excerpt("a" + repeat("\xc3\xa9", 40)), "a" + repeat("\xc3\xa9", 29) + "...");
}

// The reader on a deck in memory, or on a deck file in a folder of its own.
struct read_result {
  // Neither 0 (read) nor 1 (refused), so a status that was never set matches no expectation.
  int status = -1;
  frontend::flat_deck deck;
  frontend::diagnostic error;
};

// The deck text comes from memory, so the file named need not exist. The name still matters: it
// appears in error positions, and the Folder tests rely on its directory to find included files.
read_result read_deck(const std::string& text, const std::string& file = "deck.cir") {
  read_result r;
  r.status = frontend::read_spice_deck(text, file, "", r.deck, r.error);
  return r;
}

// The format gets the number twice and must use it as int, at most two times: "V%d n%d 0 0\n" with
// 3 gives "V3 n3 0 0". A line longer than 199 characters would be cut.
std::string lines_of(const std::string& format, int first, int count) {
  std::string out;
  char line[200];
  for (int k = first; k < first + count; ++k) {
    std::snprintf(line, sizeof line, format.c_str(), k, k);
    out += line;
  }
  return out;
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char name[] = "/tmp/brantel-reader-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  // Replaces a file of the same name, which the nesting test uses to lengthen its chain. Binary
  // mode keeps line ends as given, and the stream is a temporary, so the file is closed before the
  // reader opens it.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  std::string dir;
};

TEST_F(Folder, IncludesNestEightDeep) {
  // i1 includes i2 ... i8 holds R2: eight files below the deck are read.
  for (int k = 1; k < 8; ++k) write("i" + std::to_string(k) + ".inc", ".include i" + std::to_string(k + 1) + ".inc\n");
  write("i8.inc", "R2 out 0 3k\n");
  const std::string deck = "t\n.include i1.inc\nV1 in 0 AC 1\nR1 in out 1k\n";
  read_result r = read_deck(deck, dir + "/deck.cir");
  ASSERT_EQ(r.status, 0) << r.error.message;
  ASSERT_EQ(r.deck.elements.size(), 3u);
  // The included resistor comes first because its elements are put where the .include line stands,
  // ahead of V1 and R1. Names are stored in lower case.
  EXPECT_EQ(r.deck.elements[0].name, "r2");
  EXPECT_EQ(r.deck.elements[0].value, 3e3);
  EXPECT_EQ(r.deck.elements[0].where.file, dir + "/i8.inc");
  write("i8.inc", ".include i9.inc\n");
  write("i9.inc", "R2 out 0 3k\n");
  r = read_deck(deck, dir + "/deck.cir");
  EXPECT_EQ(r.status, 1);
  // The position is that of the .include one level too deep, in i8.inc, and not the line of the
  // deck that began the chain.
  EXPECT_EQ(r.error.where.line, 1);
  EXPECT_NE(r.error.where.file.find("i8.inc"), std::string::npos);
  EXPECT_NE(r.error.message.find("nest deeper than 8"), std::string::npos) << r.error.message;
}

TEST_F(Folder, AThousandIncludedFiles) {
  write("r.inc", "* nothing but a comment\n");
  const std::string head = "t\nV1 in 0 AC 1\nR1 in out 1k\n";
  // The same file a thousand times over: the bound counts inclusions, not distinct files.
  read_result r = read_deck(head + repeat(".include r.inc\n", 1000), dir + "/deck.cir");
  EXPECT_EQ(r.status, 0) << r.error.message;
  r = read_deck(head + repeat(".include r.inc\n", 1001), dir + "/deck.cir");
  EXPECT_EQ(r.status, 1);
  // Three lines of head and then the 1001st .include: 3 + 1001 = 1004.
  EXPECT_EQ(r.error.where.line, 1004);
  EXPECT_NE(r.error.message.find("more than 1000 files to include"), std::string::npos) << r.error.message;
}

TEST_F(Folder, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
  // instead of failing it. /dev/zero is the like case for reading, as it has no end.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  write("plain.cir", "t\nR1 a 0 1\n");
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir + "/sub", "it is a directory, not a regular file"},
      {dir + "/fifo", "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {dir + "/none", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string text = "kept", message;
    EXPECT_FALSE(frontend::read_text_file(c.path, frontend::max_input_bytes, text, message)) << c.path;
    EXPECT_EQ(message, "cannot read " + frontend::excerpt(c.path) + ": " + c.message);
  }
  std::string text, message;
  // The file is 11 bytes long, 2 for the title line and 9 for R1, so a limit of 11 just admits it
  // and 10 is the first to refuse.
  EXPECT_TRUE(frontend::read_text_file(dir + "/plain.cir", 11, text, message)) << message;
  EXPECT_EQ(text, "t\nR1 a 0 1\n");
  EXPECT_FALSE(frontend::read_text_file(dir + "/plain.cir", 10, text, message));
  EXPECT_NE(message.find("exceed 64 MiB"), std::string::npos) << message;
}

TEST(Reader, CallsNestTwentyDeep) {
  // d1 holds R1; d(k) calls d(k-1); the deck calls d20: 20 calls deep.
  std::string deck = "t\n.subckt d1 a b\nR1 a b 2\n.ends\n";
  // d21 is defined in both decks and is harmless until called; the depth is that of calls, not of
  // definitions.
  for (int k = 2; k <= 21; ++k)
    deck += ".subckt d" + std::to_string(k) + " a b\nX1 a b d" + std::to_string(k - 1) + "\n.ends\n";
  read_result r = read_deck(deck + "V1 in 0 AC 1\nX1 in out d20\n");
  ASSERT_EQ(r.status, 0) << r.error.message;
  ASSERT_EQ(r.deck.elements.size(), 2u);
  // One prefix from the deck's own X1 and 19 from the calls inside d20 down to d2. The nodes below
  // come out as in and out, since each level hands its two ports straight on.
  EXPECT_EQ(r.deck.elements[1].name, repeat("x1.", 20) + "r1");
  EXPECT_EQ(r.deck.elements[1].nodes[0], "in");
  EXPECT_EQ(r.deck.elements[1].nodes[1], "out");
  r = read_deck(deck + "V1 in 0 AC 1\nX1 in out d21\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.error.message.find("nest deeper than 20"), std::string::npos) << r.error.message;
}

TEST(Reader, ElementsUpToTheTablesRows) {
  // 600 elements aside from sources (the tables' 400 one-port and 200
  // two-port rows), and 400 V and I sources beside them.
  const std::string sources = lines_of("V%d n%d 0 0\n", 1, 399) + "I1 n1 0 AC 1\n";
  const std::string elements = lines_of("R%d n%d 0 1\n", 1, 400) + lines_of("G%d n%d 0 n1 0 2\n", 1, 200);
  read_result r = read_deck("t\n" + sources + elements);
  ASSERT_EQ(r.status, 0) << r.error.message;
  EXPECT_EQ(r.deck.elements.size(), 1000u);
  EXPECT_EQ(r.deck.elements.back().value, 2);
  r = read_deck("t\n" + sources + elements + "C1 n1 0 1p\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.error.where.line, 1002);
  EXPECT_EQ(r.error.message, "C1: the deck expands to more than 600 elements (V and I sources aside), more than the "
                             "front end's tables hold");
  r = read_deck("t\n" + sources + "V400 n400 0 0\n" + elements);
  EXPECT_EQ(r.status, 1);
  // Here the extra source follows the title and 400 sources, and it is refused before the elements
  // after it are read.
  EXPECT_EQ(r.error.where.line, 402);
  EXPECT_NE(r.error.message.find("V400: the deck expands to more than 400 V and I sources"), std::string::npos);
}

// The deck's call of l19 ends 20 calls deep at l0, which the nesting bound still admits, so the
// counts have to stop it. The empty definition adds no element at all and needs the separate bound
// on calls.
TEST(Reader, ElementsCountedWhileCallsExpand) {
  // 2^19 resistors, and 10^19 calls of an empty definition: both end at
  // their bound, the first at the 601st resistor.
  for (const bool empty : {false, true}) {
    const int calls = empty ? 10 : 2;
    std::string deck = "t\n.subckt l0 a b\n" + std::string(empty ? "" : "R1 a b 1\n") + ".ends\n";
    for (int k = 1; k <= 19; ++k) {
      deck += ".subckt l" + std::to_string(k) + " a b\n";
      for (int j = 0; j < calls; ++j) deck += "X" + std::to_string(j) + " a b l" + std::to_string(k - 1) + "\n";
      deck += ".ends\n";
    }
    const read_result r = read_deck(deck + "V1 in 0 AC 1\nX1 in out l19\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.message.find(empty ? "more than 20000 subcircuit calls" : "more than 600 elements"),
              std::string::npos)
        << r.error.message;
    // V1 is a source and does not count towards the 600, hence 1 + 600 = 601. The deck keeps what
    // was expanded before the refusal.
    EXPECT_EQ(r.deck.elements.size(), empty ? 1u : 601u);  // V1 and what was expanded
  }
}

TEST(Reader, ScopesOfCallsDefaultsAndTheDeck) {
  // Defaults see the deck's parameters; a call's values are taken in the
  // caller's scope; a definition's .param hides the deck's of that name.
  const std::string deck =
      "t\n.param r0=2 k=10\n"
      ".subckt inner a b params: r=1\n.param k=3\nR1 a b {r*k}\n.ends\n"
      ".subckt outer a b params: w={r0*5}\n.param q={w+1}\nX1 a m inner r={q}\nX2 m b inner\nR2 a b {k}\n.ends\n"
      "V1 in 0 AC 1\nX1 in out outer\nX2 in out outer w=7\n";
  const read_result r = read_deck(deck);
  ASSERT_EQ(r.status, 0) << r.error.message;
  // In x1, w is 2*5 = 10 and q is 11, so its first inner gives 11*3 = 33 and the second, with the
  // default r, 1*3 = 3. R2 sees the deck's k, 10, since inner's k = 3 stays inside inner. In x2,
  // w=7 makes q 8 and the first resistor 24.
  const struct {
    const char* name;
    double value;
  } expected[] = {{"x1.x1.r1", 33}, {"x1.x2.r1", 3}, {"x1.r2", 10}, {"x2.x1.r1", 24}, {"x2.x2.r1", 3}, {"x2.r2", 10}};
  ASSERT_EQ(r.deck.elements.size(), 7u);
  // Element 0 is V1, so the expected rows start at element 1.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(r.deck.elements[k + 1].name, expected[k].name);
    EXPECT_EQ(r.deck.elements[k + 1].value, expected[k].value) << expected[k].name;
  }
}

TEST(Reader, ValueOfAHundredFiftyParentheses) {
  // 1+(1+(1+(...(1)...))) with 150 parentheses is 151; a sign on each of
  // another 48 levels leaves it positive (an even count): 199 levels.
  const std::string nested = repeat("1+(", 150) + "1" + repeat(")", 150);
  // The parenthesis around the nested text is a level of its own: 48 signs + 1 + 150 = 199.
  const read_result r = read_deck("t\nV1 in 0 AC 1\nR1 in out {" + nested + "}\nR2 out 0 {" + repeat("-", 48) +
                                  "(" + nested + ")}\n");
  ASSERT_EQ(r.status, 0) << r.error.message;
  EXPECT_EQ(r.deck.elements[1].value, 151);
  EXPECT_EQ(r.deck.elements[2].value, 151);
}

TEST(Reader, LinesOfCommasAndEveryLineEnd) {
  // Commas alone are blank lines; "\n", "\r\n" and a lone "\r" each end one.
  const read_result r = read_deck("t\r,\r\nV1 in 0 AC 1\n , ,\r.subckt s a b\n,\nR1 a b 5\r\n,\n.ends\rX1 in out s\r");
  ASSERT_EQ(r.status, 0) << r.error.message;
  ASSERT_EQ(r.deck.elements.size(), 2u);
  EXPECT_EQ(r.deck.elements[1].name, "x1.r1");
  EXPECT_EQ(r.deck.elements[1].where.line, 7);
  EXPECT_EQ(r.deck.elements[1].value, 5);
}

}  // namespace
