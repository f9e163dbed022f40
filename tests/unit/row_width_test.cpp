// A store's rows count exponents only for the symbols its network can have.
// Whatever the width, the program must print what it prints with rows of
// every symbol: the tests run the same input both ways. The inputs put
// symbols where a narrow row ends: resistors (whose unit correction reaches
// every term) as the last names, for every count of names modulo 4; the
// scattering functions, whose embedding adds names after the first phase;
// and equal terms from many trees, merged as they come.
#include <gtest/gtest.h>

#include <string>

#include "support/run_capture.h"
#include "trees/term_store.h"

namespace {

// Two lattice sections of the same elements: many trees of equal terms.
std::string double_lattice() {
  return "{double lattice}\n"
         "za 1 3\nza 2 4\nzb 1 4\nzb 2 3\n"
         "ya 3 5\nya 4 6\nyb 3 6\nyb 4 5\n"
         "f 1 2 5 6\np z11\np z21\np g21\nend\n";
}

// An RC ladder of n sections, with a load resistor when `loaded`. The port
// statement comes first and the capacitors next, so that the resistors end
// the names.
std::string resistors_last(int n, bool loaded) {
  std::string text = "{RC ladder, resistors last}\nf 100 0 " + std::to_string(n) + " 0\n";
  for (int k = 1; k <= n; ++k) text += "c" + std::to_string(k) + " " + std::to_string(k) + " 0\n";
  for (int k = 1; k <= n; ++k)
    text += "r" + std::to_string(k) + " " + std::to_string(k > 1 ? k - 1 : 100) + " " + std::to_string(k) + "\n";
  if (loaded) text += "rl " + std::to_string(n) + " 0\n";
  return text + "p y11\np y21\np g21\np h21\np s21\nend\n";
}

std::string run_with_rows(const std::string& input, bool widest) {
  trees::test_controls controls;
  controls.widest_rows = widest;
  return test_support::run(input, controls);
}

struct row_case {
  const char* name;
  std::string input;
};

void PrintTo(const row_case& c, std::ostream* out) { *out << c.name; }

class RowWidth : public ::testing::TestWithParam<row_case> {};

TEST_P(RowWidth, NarrowRowsPrintWhatRowsOfEverySymbolPrint) {
  const std::string narrow = run_with_rows(GetParam().input, false);
  const std::string widest = run_with_rows(GetParam().input, true);
  ASSERT_NE(narrow.find("Numerator"), std::string::npos) << narrow;
  EXPECT_EQ(narrow, widest);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, RowWidth,
    ::testing::Values(row_case{"double_lattice", double_lattice()},
                      row_case{"ladder_1", resistors_last(1, false)},
                      row_case{"ladder_1_loaded", resistors_last(1, true)},
                      row_case{"ladder_2", resistors_last(2, false)},
                      row_case{"ladder_2_loaded", resistors_last(2, true)},
                      row_case{"ladder_3", resistors_last(3, false)},
                      row_case{"ladder_3_loaded", resistors_last(3, true)},
                      row_case{"ladder_4", resistors_last(4, false)},
                      row_case{"ladder_4_loaded", resistors_last(4, true)},
                      row_case{"in_one_run", resistors_last(3, true) + double_lattice() + resistors_last(2, false)}),
    [](const ::testing::TestParamInfo<row_case>& info) { return std::string(info.param.name); });

}  // namespace
