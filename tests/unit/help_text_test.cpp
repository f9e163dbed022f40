// The help text printed in-process: its frame, the limit figures, the formula
// list derived from the catalogue, the sample netlists, and the variants that
// the version settings select.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ground/console.h"
#include "ground/settings.h"
#include "help/help_text.h"

namespace {

// Runs print, a callable without arguments, while the console writes into a local string. The
// capture is ended before the return because that string goes out of scope there.
template <typename Print>
std::string captured(Print print) {
  std::string text;
  console::capture_output(&text);
  print();
  console::capture_output(nullptr);
  return text;
}

// Passes no settings, so the text is the one print_help chooses by itself; the tests use it as the
// reference for the variants.
std::string help_of_this_program() {
  return captured([] { help::print_help(); });
}

std::string help_as(const ground::version_settings& version) {
  return captured([&] { help::print_help(version); });
}

// The values are positional and must follow the field order of ground::version_settings. Apart
// from name and tag, the two variants differ in the last two flags, which are swapped.
const ground::version_settings current_variant{"brantel47a", "47a", true, true, true, false};
const ground::version_settings old_variant{"brantel46a", "46a", true, true, false, true};

// The text after the first `from` up to the next `to`; empty if either is missing.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  std::size_t begin = text.find(from);
  if (begin == std::string::npos) return "";
  begin += from.size();
  // The search for the end marker starts behind the start marker, so earlier occurrences do not
  // count: "a]b[c]" with "[" and "]" gives "c". A missing marker gives an empty string, which
  // fails against the non-empty texts expected below.
  std::size_t end = text.find(to, begin);
  if (end == std::string::npos) return "";
  return text.substr(begin, end - begin);
}

int count_of(const std::string& text, const std::string& what) {
  int count = 0;
  // Advances by one character, so overlapping matches count too: "aa" is found twice in "aaa".
  // With "\n" the result is the number of finished lines.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  // compare shortens the range to what the text has, so a text shorter than the prefix is unequal
  // and does not throw.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  // The size test must come first: for a longer suffix the unsigned subtraction would wrap, and
  // compare would throw for a position past the end.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TEST(HelpText, FormulaListHasTheTwentyFourNonScatteringRowsInOrder) {
  // One line per row g11..d12: the port numbers of the subscripts and of the
  // three quantities, a blank or '-' for the sign, then numerator/denominator.
  const std::string expected =
      " g11 = i1/v1 for i2 = 0; topological formula:  V/Wijij\n"
      " g12 = i1/i2 for v1 = 0; topological formula: -Wklij/Wijij\n"
      " g21 = v2/v1 for i2 = 0; topological formula:  Wijkl/Wijij\n"
      " g22 = v2/i2 for v1 = 0; topological formula:  Uijkl/Wijij\n"
      " h11 = v1/i1 for v2 = 0; topological formula:  Uijkl/Wklkl\n"
      " h12 = v1/v2 for i1 = 0; topological formula:  Wklij/Wklkl\n"
      " h21 = i2/i1 for v2 = 0; topological formula: -Wijkl/Wklkl\n"
      " h22 = i2/v2 for i1 = 0; topological formula:  V/Wklkl\n"
      " y11 = i1/v1 for v2 = 0; topological formula:  Wklkl/Uijkl\n"
      " y12 = i1/v2 for v1 = 0; topological formula: -Wklij/Uijkl\n"
      " y21 = i2/v1 for v2 = 0; topological formula: -Wijkl/Uijkl\n"
      " y22 = i2/v2 for v1 = 0; topological formula:  Wijij/Uijkl\n"
      " z11 = v1/i1 for i2 = 0; topological formula:  Wijij/V\n"
      " z12 = v1/i2 for i1 = 0; topological formula:  Wklij/V\n"
      " z21 = v2/i1 for i2 = 0; topological formula:  Wijkl/V\n"
      " z22 = v2/i2 for i1 = 0; topological formula:  Wklkl/V\n"
      " A21 = v1/v2 for i2 = 0; topological formula:  Wijij/Wijkl\n"
      " B21 = v1/-i2 for v2 = 0; topological formula:  Uijkl/Wijkl\n"
      " C21 = i1/v2 for i2 = 0; topological formula:  V/Wijkl\n"
      " D21 = i1/-i2 for v2 = 0; topological formula:  Wklkl/Wijkl\n"
      " a12 = v2/v1 for i1 = 0; topological formula:  Wklkl/Wklij\n"
      " b12 = v2/-i1 for v1 = 0; topological formula:  Uijkl/Wklij\n"
      " c12 = i2/v1 for i1 = 0; topological formula:  V/Wklij\n"
      " d12 = i2/-i1 for v1 = 0; topological formula:  Wijij/Wklij\n";
  const std::string help = help_of_this_program();
  // The block is compared whole, from the end of the parameter name list to the notice, so an
  // extra, missing or reordered row fails, as does a stray blank line.
  EXPECT_EQ(between(help, "s11, s12, s21, s22, F11, F12, F21, F22.\n", "notice:"), expected);
}

TEST(HelpText, NoScatteringRowAppearsInTheFormulaList) {
  const std::string help = help_of_this_program();
  EXPECT_EQ(count_of(help, "topological formula:"), 24);
  // B7 and the parameter names of the "p" entry list s and F; no formula line may.
  for (std::size_t at = help.find("topological formula:"); at != std::string::npos;
       at = help.find("topological formula:", at + 1)) {
    // Steps back from the match to the start of its line. Formula lines begin with a blank, so the
    // parameter's letter is at line + 1: in " g11 = i1/v1" that is the 'g'.
    const std::size_t line = help.rfind('\n', at) + 1;
    EXPECT_TRUE(help[line + 1] != 's' && help[line + 1] != 'F') << help.substr(line, at - line);
  }
  EXPECT_EQ(count_of(help, "unconjugated"), 0);
}

TEST(HelpText, LimitFiguresCompleteTheirHeadingBeforeTheParameterSummary) {
  EXPECT_EQ(between(help_of_this_program(), " currently configured resource limits exclusive of requirements\n",
                    "these parameters are directly computed:\n"),
            "for s and F parameters:\n"
            "branch name list 90\n"
            "node list 35\n"
            "passive edges 60\n"
            "active edges 30\n"
            "\n"
            "\nparameter summary:\n");
}

TEST(HelpText, BeginsWithUsageAndBannerOfThisProgramAndEndsWithTheLastSample) {
  const std::string help = help_of_this_program();
  EXPECT_TRUE(starts_with(help,
                          "\n\nhelp:\nusage:\nbrantel47b <inputfile >outputfile\n"
                          "\nsymbolic linear network analysis program by the brantel developers, "
                          "2026 vers 47b\n"
                          "Mayeda's method for active networks is implemented using a\n"))
      << help.substr(0, 200);
  // Matching the very end also shows that nothing is printed after the last sample.
  EXPECT_TRUE(ends_with(help, "\nf 1 2 3 4\np z11\nc1 1 3 {v 78.56}\nc2 3 4 {v 11.42}\n"
                              "c3 4 2 {v 1.111}\nr1 3 4 {v 0.0268}\nr2 4 2 {v 0.03446}\nend\n"));
}

// The parts add up to 214 + 36 + 11 + 342 = 603 lines, a total the old variant's test uses as
// well; a line added to the help changes both.
TEST(HelpText, LineCountsOfEveryPart) {
  // List A 214 lines; the limits 4, list B 8 and the formulas 24; the notice
  // 11; list C 342 (it begins with the blank line before "references:").
  const std::string help = help_of_this_program();
  const std::size_t limits = help.find("branch name list 90\n");
  const std::size_t notice = help.find("notice:");
  const std::size_t references = help.find("\nreferences:\n");
  // The order has to hold before the differences below are used as lengths, since they are
  // unsigned and would wrap. A marker that is not found is npos, the largest value, and fails here
  // too.
  ASSERT_TRUE(limits < notice && notice < references && references != std::string::npos);
  EXPECT_EQ(count_of(help.substr(0, limits), "\n"), 214);
  EXPECT_EQ(count_of(help.substr(limits, notice - limits), "\n"), 4 + 8 + 24);
  EXPECT_EQ(count_of(help.substr(notice, references - notice), "\n"), 11);
  EXPECT_EQ(count_of(help.substr(references), "\n"), 342);
}

// Each backslash is doubled in the literals and single in the output, so the source columns look
// wider than the printed drawing.
TEST(HelpText, ControlledSourceDrawingKeepsItsBackslashes) {
  EXPECT_NE(help_of_this_program().find(
                "\ncontrolled source orientation:\n"
                "      _             _             _             _       \n"
                "     / \\           / \\           / \\           / \\      \n"
                "(+)_/+ -\\_(-);(+)_/+ -\\_(-);(+)_/-->\\_(-);(+)_/-->\\_(-);\n"
                "    \\rm /         \\ u /         \\gm /         \\ b /     \n"
                "     \\_/           \\_/           \\_/           \\_/      \n"
                "examples--\n"),
            std::string::npos);
}

// Each sample after the "sample netlists--" heading, comments removed, is a
// run of statements with one port statement, closed by its own end entry.
TEST(HelpText, EverySampleNetlistHasOnePortStatementAndEndsWithEnd) {
  const std::string help = help_of_this_program();
  const std::size_t samples = help.find("sample netlists--");
  ASSERT_NE(samples, std::string::npos);
  std::string words;
  int depth = 0;
  for (std::size_t at = samples; at < help.size(); ++at) {
    char c = help[at];
    // The depth rises before the copy test and falls after it, so both braces are dropped with the
    // text between them: "c1 1 3 {v 78.56}" leaves "c1 1 3 ". Nested comments work the same way,
    // and the check after the loop requires that every opened one was closed.
    if (c == '{') ++depth;
    if (depth == 0) words += c;
    if (c == '}' && depth > 0) --depth;
  }
  EXPECT_EQ(depth, 0);
  int netlists = 0, ports = 0, open_statements = 0;
  std::string word;
  // Handles one word. Despite its name, open_statements counts words since the last "end", so it
  // is zero at the finish only if nothing follows the final sample. Ports are counted by the exact
  // word "f" or "F"; a parameter such as F11 does not match. Empty words, which adjacent
  // separators produce, are ignored.
  auto take = [&](const std::string& w) {
    if (w.empty()) return;
    ++open_statements;
    if (w == "f" || w == "F") ++ports;
    if (w == "end") {
      ++netlists;
      EXPECT_EQ(ports, 1) << "sample " << netlists;
      ports = 0;
      open_statements = 0;
    }
  };
  // Starts at the line break after the heading, so the heading's own words are not taken as part
  // of the first sample.
  for (char c : words.substr(words.find('\n'))) {
    // The cast is needed because std::isspace is undefined for negative char values.
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      take(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // A last word with no separator behind it has not been handed over by the loop.
  take(word);
  EXPECT_EQ(netlists, 29);
  EXPECT_EQ(open_statements, 0) << "text after the last end entry";
}

TEST(HelpText, CurrentVariantDiffersOnlyInNameAndTag) {
  std::string expected = help_of_this_program();
  // Only the first occurrence of the name and of the tag is replaced, so any other difference
  // between the two texts fails the comparison. If either were missing, replace would throw on the
  // npos position.
  expected.replace(expected.find("brantel47b"), 10, "brantel47a");
  expected.replace(expected.find("vers 47b"), 8, "vers 47a");
  EXPECT_EQ(help_as(current_variant), expected);
}

TEST(HelpText, OldVariantLeavesOutTheRationalFormLines) {
  const std::string old_help = help_as(old_variant);
  const std::string help = help_of_this_program();
  EXPECT_TRUE(starts_with(old_help, "\n\nhelp:\nusage:\nbrantel46a <inputfile >outputfile\n"));
  EXPECT_NE(old_help.find(", 2026 vers 46a\n"), std::string::npos);
  // A20 and A21 gone: the node range is followed by the numeric values.
  EXPECT_NE(old_help.find("\nnode numbers are arbitrary in the range 0 to 999\n"
                          "\nThis version (44a and later) has a feature"),
            std::string::npos);
  // Its own trace lines, "example--", and only the first trace example.
  EXPECT_NE(old_help.find(
                "example--\nN1 7 18\nn2 11 5\nr01 7 18 v 50\nr02 11 5 v 75\n"
                "\nt # before end line shows intermediate results: 1-input data dump,2-raw tree "
                "listing,\n8-matched trees and permutation listing,16-mixed unit trees,"
                "32-admittance trees,64-resource usage\n"
                "example--\nt 65\n\ne or end  terminates input\n"),
            std::string::npos);
  // 4096 is the trace bit of the rational form (trace_statement.h gives 4160 for it together with
  // 64). A count of zero over the whole text shows that no mention survives outside the passages
  // checked above.
  EXPECT_EQ(count_of(old_help, "4096"), 0);
  EXPECT_EQ(count_of(old_help, "MAXIMA"), 0);
  // Eight lines fewer in list A; everything from the limits on is shared.
  EXPECT_EQ(count_of(old_help, "\n"), 603 - 8);
  // From this line to the end the two texts must be identical, so formulas, notice and samples
  // cannot depend on the version settings unnoticed.
  const std::string tail = "branch name list 90\n";
  EXPECT_EQ(old_help.substr(old_help.find(tail)), help.substr(help.find(tail)));
}
