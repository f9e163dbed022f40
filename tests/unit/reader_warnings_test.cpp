// Warnings on standard error, one table row per case: the input, every
// warning line it must give (worked out from what the reader does with the
// input, not taken from a run), and a piece of standard output that shows
// the warning tells the truth (the echo of the item as it was understood,
// or the result it leads to). Standard output never holds a warning; that
// it is otherwise unchanged is what the golden and equivalence tests show.
#include <gtest/gtest.h>

#include <string>

#include "support/run_capture.h"
#include "support/trace_statement.h"

namespace {

namespace bit = ground::trace_bit;

// One run checked on both streams. The warnings must match standard error exactly, so a row lists
// each warning its input gives, in the order given, while the shown text only has to occur
// somewhere on standard output.
struct warning_case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // A std::string because one row puts a trace statement, built at run time, in front of its
  // netlist.
  std::string input;
  // Each warning carries its full prefix and its closing newline. Warnings about a function have
  // no line number in the prefix. An empty string demands that the run warns about nothing.
  const char* warnings;  // the whole of standard error
  const char* shown;     // must appear on standard output ("" for nothing to look for)
};

const warning_case warning_cases[] = {
    {"decimal_point_in_label", "r1 1 2.5\nc1 25 0\nf 1 0 25 0\np g21\ne\n",
     "brantel47b: line 1: warning: node label '2.5' read as 25 (node labels are whole numbers)\n", "r1 1 25\n"},
    {"sign_in_label", "r1 1 2\nc1 -2 0\nf 1 0 2 0\np g21\ne\n",
     "brantel47b: line 2: warning: node label '-2' read as 2 (node labels are whole numbers)\n", "c1 2 0\n"},
    {"line_after_a_comment_of_two_lines", "r1 1 {a\nnote}\n2.5\nc1 25 0\nf 1 0 25 0\np g21\ne\n",
     "brantel47b: line 3: warning: node label '2.5' read as 25 (node labels are whole numbers)\n", "note}\n25\n"},
    {"control_byte_in_label", "r1 1 2\x7f" "5\nc1 25 0\nf 1 0 25 0\np g21\ne\n",
     "brantel47b: line 1: warning: node label '2\\x7f5' read as 25 (node labels are whole numbers)\n", "r1 1 25\n"},
    {"node_names_swallow_the_next_words", "r1 in out\nc1 out 0\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: node label 'in out c1' read as 1 (a word without digits is skipped, and the digits "
     "are taken from the next word)\n"
     "brantel47b: line 2: warning: node label 'out 0' read as 0 (a word without digits is skipped, and the digits are "
     "taken from the next word)\n",
     "r1  \n1  0\nf 1 0 1 0"},
    {"port_label_missing", "r1 1 2\nc1 2 0\nf 1 0 2\np g21\np g21\ne\n",
     "brantel47b: line 4: warning: node label 'p g21' read as 21 (a word without digits is skipped, and the digits are "
     "taken from the next word)\n"
     "brantel47b: warning: function g21 is 0/0: port 2 is not connected to the network (no element touches its "
     "terminal 21)\n",
     "\n Numerator:\n\n        0\n\n Denominator:\n\n        0\n"},
    {"label_above_999", "r1 1 2\nc1 2 0\nr2 2 1000\nf 1 0 2 0\np g21\ne\n",
     "brantel47b: line 3: warning: node label 1000 is above 999: the terminal is connected to internal node 1 (node "
     "label 1) instead, and the results below are for that network\n",
     "node label 1000 must be less than 1000\n"},
    {"label_wraps_to_0", "r1 1 4294967296\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: node label '4294967296' read as 0 (the digits overflow the reader, which wraps "
     "around at 4294967296)\n",
     "r1 1 0\n"},
    {"scale_letters", "r1 1 2 v 1k\nc1 2 0 v 1u\nf 1 0 2 0\np g21\ne\n",
     "brantel47b: line 1: warning: value '1k' read as 1 (scale letters are not read: write 1e3 for 1k)\n"
     "brantel47b: line 2: warning: value '1u' read as 1 (scale letters are not read: write 1e-6 for 1u)\n",
     // 1 / (1 + s R1 C1) with both values 1.
     "\n + s^1  (\n         1\n        )\n"},
    {"value_word_without_digits", "r1 1 0 v nan\nr2 1 0\nf 1 0 1 0\ne\n",
     "brantel47b: line 1: warning: value 'nan r2' read as 2 (a word without digits is skipped, and the digits are "
     "taken from the next word)\n",
     "unrecognized element prefix-- '1'"},
    {"value_word_e", "r1 1 0 v e\nr2 1 0\nf 1 0 1 0\ne\n",
     "brantel47b: line 1: warning: value 'e r2' read as 0 (a word without digits is skipped, and the digits are "
     "taken from the next word)\n"
     "brantel47b: line 1: warning: value 0 gives no value: a value of 0 counts as none, and the element's symbol "
     "stays in the results\n",
     "unrecognized element prefix-- '1'"},
    {"value_underflows", "r1 1 0 v 1e-400\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: value '1e-400' underflows to 0 (too small for double precision): the element gets "
     "no value, and its symbol stays in the results\n",
     "v 0\n"},
    {"value_overflows", "r1 1 0 v 1e400\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: value '1e400' overflows to inf (too large for double precision)\n"
     "brantel47b: warning: function z11: a printed coefficient is inf or nan (numeric overflow: the values are too "
     "large or too small to multiply in double precision)\n",
     "v inf\n"},
    {"coefficients_overflow_once_per_function", "r1 1 2 v 1e300\nl1 2 3 v 1e300\nc1 3 0 v 1e300\nf 1 0 3 0\np g21\ne\n",
     "brantel47b: warning: function g21: a printed coefficient is inf or nan (numeric overflow: the values are too "
     "large or too small to multiply in double precision)\n",
     "inf"},
    {"value_goes_to_the_next_element",
     test_support::trace_statement(bit::input_dump) + "f 1 0 1 0 v 5\nr1 1 0\np z11\ne\n",
     "brantel47b: line 2: warning: value 5 goes to r1, the element after it (a v statement gives its value to the "
     "element just before it, and 'f' stands between)\n",
     "  2, r1 5\n"},
    {"second_value_overwrites", "r1 1 0 v 5\nv 7\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 2: warning: value 7 replaces the value 5 given on line 1 (a second v statement for the same "
     "element overwrites the first)\n",
     "\n         7\n"},
    {"value_before_any_element", "v 3\nr1 1 0\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: value 3 belongs to no element (a v statement gives its value to the element just "
     "before it, and none comes before this one)\n",
     "\n         1 r1   \n"},
    {"value_without_element_after_it", "r1 1 0\nf 1 0 1 0\np z11\nv 4\ne\n",
     "brantel47b: line 4: warning: value 4 goes to no element (a v statement gives its value to the element just "
     "before it, 'p' stands between, and no element follows)\n",
     "\n         1 r1   \n"},
    {"no_end_statement", "r1 1 0\nf 1 0 1 0\n",
     "brantel47b: line 1: warning: input ends before the end statement (e) of the netlist that begins here: the "
     "netlist is not analysed\n",
     "f 1 0 1 0\n{elapsed time: "},
    {"second_netlist_without_end", "r1 1 0 f 1 0 1 0 p z11 e\n\nr2 1 0\n",
     "brantel47b: line 3: warning: input ends before the end statement (e) of the netlist that begins here: the "
     "netlist is not analysed\n",
     " End:\n"},
    {"input_ends_in_a_comment", "r1 1 0\nf 1 0 1 0\n{ no end\ne\n",
     "brantel47b: line 1: warning: input ends inside the comment opened on line 3, before the end statement of the "
     "netlist that begins here: the netlist is not analysed\n",
     "{ no end\ne\n{elapsed time: "},
    {"comment_open_after_the_last_netlist", "r1 1 0 f 1 0 1 0 p z11 e\n{open",
     "brantel47b: line 2: warning: input ends inside the comment opened here\n", " End:\n"},
    {"trace_without_digits", "r1 1 0\nf 1 0 1 0\nt abc\ne\n",
     "brantel47b: line 3: warning: trace value 'abc e' holds no digits before the input ends\n"
     "brantel47b: line 1: warning: input ends before the end statement (e) of the netlist that begins here: the "
     "netlist is not analysed\n",
     "t \n\n{elapsed time: "},
    {"trace_digits_from_the_next_word", "r1 1 0\nt on 64\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 2: warning: trace value 'on 64' read as 64 (a word without digits is skipped, and the digits "
     "are taken from the next word)\n",
     " currently configured resource limits:\n"},
    {"normalization_with_a_point", "r1 1 0 n 1.5\nf 1 0 1 0\np z11\ne\n",
     "brantel47b: line 1: warning: normalization '1.5' read as 15 (the normalization is a whole number: 0, 1, 2 ...)\n",
     "n 15\n"},
    {"well_formed", "{c}\nr1 001 2 v 4.7e-12\nc1 2 0 v -0.5\nl1 2 0 v .5\ng1 1 0 v 1E+3\ny1 1 2 v +2\nz1 1 2 v 5.\n"
     "F 1 0 2 0\np g21\nend\n",
     "", "r1 1 2 v 4.7e-12\n"},
};

// Holds no state of its own; it only ties the row type to the test, so that each row runs and
// fails as a separate test.
class Warnings : public ::testing::TestWithParam<warning_case> {};

// A single run supplies both streams, so the warning and the output that confirms it come from the
// same reading of the input.
TEST_P(Warnings, OnStandardErrorOnly) {
  const warning_case& c = GetParam();
  std::string warnings;
  // The second argument receives the standard error text, which keeps it apart from the returned
  // standard output.
  const std::string output = test_support::run(c.input, &warnings);
  // Equality rather than a search, so an extra, missing or reordered warning fails the row as well
  // as a wrong one.
  EXPECT_EQ(warnings, c.warnings);
  // An empty shown text is found at position 0 and passes. On failure the whole output is printed,
  // since the row's name alone does not tell what was echoed instead.
  EXPECT_NE(output.find(c.shown), std::string::npos) << output;
  // Searches for the word common to the warnings rather than for the row's own text, so a message
  // the row does not expect is caught here too.
  EXPECT_EQ(output.find("warning:"), std::string::npos);
}

// The generator replaces GoogleTest's running index with the row's name, giving names like
// Cases/Warnings.OnStandardErrorOnly/scale_letters, which stay the same when rows are added or
// moved.
INSTANTIATE_TEST_SUITE_P(Cases, Warnings, ::testing::ValuesIn(warning_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text of a v value against the plain form -4.7e-12: what it is read as
// and, for letters after it, how to write what they stand for.
struct value_case {
  const char* name;
  const char* text;
  // Unlike the warnings of warning_case, these leave out the prefix and the final newline, which
  // the test adds. Two warnings are separated by one newline, as in lone_minus.
  const char* warnings;  // after "brantel47b: line 1: warning: ", one per line
};

// The odd readings follow from digits being collected past a repeated sign or letter: in 1e2e3 the
// 2 and the 3 both go to the exponent, giving 1e+23, and in 1.2.3 the second point is passed over,
// giving 1.23. The exponent 4294967297 wraps to 1, so 1e4294967297 is read as 10. The rows named
// plain_ are the counterpart: accepted spellings that must stay silent.
const value_case value_cases[] = {
    {"kilo", "4.7k", "value '4.7k' read as 4.7 (scale letters are not read: write 4.7e3 for 4.7k)"},
    {"micro_with_unit", "10uF", "value '10uF' read as 10 (scale letters are not read: write 10e-6 for 10uF)"},
    {"meg", "2.2meg", "value '2.2meg' read as 2.2 (scale letters are not read: write 2.2e6 for 2.2meg)"},
    {"pico", "3p", "value '3p' read as 3 (scale letters are not read: write 3e-12 for 3p)"},
    {"capital_m", "1M", "value '1M' read as 1 (scale letters are not read: write 1e-3 for milli or 1e6 for mega)"},
    {"unit_alone", "5ohm", "value '5ohm' read as 5 (letters after a value are not read)"},
    {"minus_after_digits", "3-", "value '3-' read as 3 (values are written like 4.7, -0.5 or 4.7e-12)"},
    {"second_point", "1.2.3", "value '1.2.3' read as 1.23 (values are written like 4.7, -0.5 or 4.7e-12)"},
    {"second_exponent", "1e2e3", "value '1e2e3' read as 1e+23 (values are written like 4.7, -0.5 or 4.7e-12)"},
    {"exponent_wraps", "1e4294967297",
     "value '1e4294967297' read as 10 (the exponent's digits overflow the reader, which wraps around at 4294967296)"},
    {"zero", "0", "value 0 gives no value: a value of 0 counts as none, and the element's symbol stays in the results"},
    {"lone_minus", "-",
     "value '-' read as -0 (values are written like 4.7, -0.5 or 4.7e-12)\n"
     "value 0 gives no value: a value of 0 counts as none, and the element's symbol stays in the results"},
    {"plain_exponent", "4.7e-12", ""},
    {"plain_negative", "-0.5", ""},
    {"plain_point_first", ".5", ""},
    {"plain_plus_exponent", "1E+3", ""},
    {"plain_plus", "+2", ""},
    {"plain_point_last", "5.", ""},
};

// A second fixture is needed because the parameter type is part of the TestWithParam base, and
// these rows are of type value_case.
class ValueWarnings : public ::testing::TestWithParam<value_case> {};

// Rebuilds the full standard error text from the row's short form, then runs a small netlist
// around the value and compares the two.
TEST_P(ValueWarnings, SayWhatWasRead) {
  const value_case& c = GetParam();
  std::string expected;
  // Takes one warning off the front of rest per turn. A row with no warnings never enters the
  // loop, so expected stays empty and the run must be silent; lone_minus takes two turns.
  for (std::string rest = c.warnings; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    // For the last warning end is npos, and substr then takes all that remains.
    expected += "brantel47b: line 1: warning: " + rest.substr(0, end) + "\n";
    // The test for npos keeps the loop finite: npos + 1 wraps around to 0, so substr would return
    // the same text again and rest would never become empty.
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }
  std::string warnings;
  // The first piece is made a std::string because two character pointers cannot be added. The f, p
  // and e statements complete the netlist; without the e, the warning about a missing end
  // statement would join the one under test.
  test_support::run(std::string("r1 1 0 v ") + c.text + "\nf 1 0 1 0\np z11\ne\n", &warnings);
  // Only standard error is compared here; the effect of a misread value on the printed results is
  // left to the rows of warning_cases.
  EXPECT_EQ(warnings, expected);
}

// Names each test after its row, as for Warnings, so a failure reads like
// Values/ValueWarnings.SayWhatWasRead/kilo.
INSTANTIATE_TEST_SUITE_P(Values, ValueWarnings, ::testing::ValuesIn(value_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
