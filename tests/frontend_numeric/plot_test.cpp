// The Bode plot through gnuplot: the files it makes, and that a failure
// leaves no file behind (and an older plot as it was).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/numeric.h"

namespace fn = frontend::numeric;
namespace fs = std::filesystem;

namespace {

// g21 is 1 / (1 + 1e-3 s), with its corner at 1000 rad/s, about 159 Hz. The g12 denominator is (1
// + 1e-3 s)^2, a double pole at the same place, so both curves bend inside the sweep.
const std::vector<fn::named_function> low_pass{{"g21", {1.0}, {1.0, 1e-3}},
                                               {"g12", {1.0, 0.0}, {1.0, 2e-3, 1e-6}}};
const fn::sweep decades{fn::sweep::spacing::dec, 20, 1, 1e5};

// Gives each test a fresh directory, so a count of its entries shows what the plot call left
// behind. PATH belongs to the whole process, so it is saved before a test can change it and put
// back afterwards.
class Plot : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/brantel-plot-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists one level only, in no fixed order: bin/ counts as one entry whatever it holds.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }
  // A gnuplot of our own on PATH that reports an error and fails.
  void failing_gnuplot() {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is run. It needs nothing from PATH: /bin/sh is named in full, and echo and exit are built
    // into the shell.
    std::ofstream(bin / "gnuplot") << "#!/bin/sh\necho 'line 3: something went wrong' >&2\nexit 1\n";
    fs::permissions(bin / "gnuplot", fs::perms::owner_all);
    ::setenv("PATH", bin.c_str(), 1);
  }
  fs::path dir;
  std::string saved_path;
};

TEST_F(Plot, WritesSvgAndPng) {
  std::string error;
  ASSERT_EQ(fn::write_bode_plot(dir / "bode.svg", low_pass, decades, error), 0) << error;
  const std::string svg = read(dir / "bode.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("magnitude [dB]"), std::string::npos);
  EXPECT_NE(svg.find("phase [deg]"), std::string::npos);
  EXPECT_NE(svg.find("g12"), std::string::npos);
  // The upper-case ending must select PNG too.
  ASSERT_EQ(fn::write_bode_plot(dir / "bode.PNG", low_pass, decades, error), 0) << error;
  // The length is given because the signature is compared as raw bytes, all 8 of them.
  EXPECT_EQ(read(dir / "bode.PNG").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Nothing but the two plots: the temporary files are gone.
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Plot, RefusesNamesItCannotWriteSafely) {
  // The names with forbidden characters all end in .svg, so the ending cannot be what refuses
  // them.
  const char* cases[][2] = {
      {"bode.pdf", "must end in .svg or .png"},
      {"bode", "must end in .svg or .png"},
      {"it's.svg", "must not contain quotes"},
      {"a\"b.svg", "must not contain quotes"},
      {"two\nlines.svg", "must not contain quotes"},
      {"`touch x`.svg", "must not contain quotes"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(fn::write_bode_plot(dir / c[0], low_pass, decades, error), 1) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " -> " << error;
  }
  EXPECT_TRUE(entries().empty());
}

TEST_F(Plot, FailedGnuplotLeavesTheOldPlotAlone) {
  std::ofstream(dir / "bode.svg") << "old plot";
  failing_gnuplot();
  std::string error;
  EXPECT_EQ(fn::write_bode_plot(dir / "bode.svg", low_pass, decades, error), 1);
  // The script's text went to its standard error, so the message must carry that on.
  EXPECT_NE(error.find("something went wrong"), std::string::npos) << error;
  EXPECT_EQ(read(dir / "bode.svg"), "old plot");
  EXPECT_EQ(entries().size(), 2u);  // bode.svg and bin/
}

// PATH names a folder that is never made, so the search for gnuplot finds nothing.
TEST_F(Plot, MissingGnuplotIsAMessage) {
  ::setenv("PATH", (dir / "nowhere").c_str(), 1);
  std::string error;
  EXPECT_EQ(fn::write_bode_plot(dir / "bode.svg", low_pass, decades, error), 1);
  EXPECT_NE(error.find("cannot run gnuplot"), std::string::npos) << error;
  EXPECT_TRUE(entries().empty());
}

TEST_F(Plot, MissingFolderIsAMessage) {
  std::string error;
  // PATH is untouched here; only the parent folder "no" is missing.
  EXPECT_EQ(fn::write_bode_plot(dir / "no" / "bode.svg", low_pass, decades, error), 1);
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace
