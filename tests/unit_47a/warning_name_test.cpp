// A warning names the program that gives it: this version's name, from its
// settings, both with an input line and without one.
#include <gtest/gtest.h>

#include <string>

#include "support/run_capture.h"

namespace {

TEST(WarningName, IsThisVersionsProgramName) {
  std::string warnings;
  test_support::run("r1 1 20 v 1e200\nc1 2.0 0 v 1e200\nf 1 0 20 0\np g21\ne\n", &warnings);
  EXPECT_EQ(warnings,
            "brantel47a: line 2: warning: node label '2.0' read as 20 (node labels are whole numbers)\n"
            "brantel47a: warning: function g21: a printed coefficient is inf or nan (numeric overflow: the values "
            "are too large or too small to multiply in double precision)\n");
}

}  // namespace
