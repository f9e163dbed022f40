// The command line read twice in one process, as the fuzz target and any
// program embedding the front end do: the second reading must not see
// what the first left half read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/options.h"

namespace {

int parse(std::vector<std::string> words, frontend::options& out) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return frontend::parse_options(static_cast<int>(words.size()), argv.data(), out);
}

TEST(OptionsTest, ASecondParseForgetsAClusterOfShortOptionsLeftHalfRead) {
  frontend::options first;
  // -q is unknown: the parse stops inside the cluster "-qz".
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"brantel", "-qz", "deck.cir"}, first), frontend::exit_usage);
  testing::internal::GetCapturedStderr();
  frontend::options second;
  EXPECT_EQ(parse({"brantel", "--out", "b,0", "deck.cir"}, second), frontend::exit_ok);
  EXPECT_EQ(second.out, "b,0");
  EXPECT_EQ(second.file, "deck.cir");
}

}  // namespace
