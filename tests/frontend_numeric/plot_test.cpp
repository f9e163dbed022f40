// The Bode plot through gnuplot: the files it makes, that no name can make
// gnuplot run a command, that a failure, a time limit, a signal or an exit
// leaves no file behind (and an older plot as it was).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "frontend/numeric.h"

namespace fn = frontend::numeric;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// g21 is 1 / (1 + 1e-3 s), with its corner at 1000 rad/s, about 159 Hz. The g12 denominator is (1
// + 1e-3 s)^2, a double pole at the same place, so both curves bend inside the sweep.
const std::vector<fn::named_function> low_pass{{"g21", {1.0}, {1.0, 1e-3}},
                                               {"g12", {1.0, 0.0}, {1.0, 2e-3, 1e-6}}};
const fn::sweep decades{fn::sweep::spacing::dec, 20, 1, 1e5};

// The command every hostile name below would run, were it read as a pipe:
// it makes the file named by $INJECTED (the test's own path, so that it
// lands where the test looks whatever the working folder of gnuplot).
constexpr const char* injected_command = "touch $INJECTED";

class Plot : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/brantel-plot-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    fs::create_directory(dir / "tmp");
    fs::create_directory(dir / "out");
    for (const char* v : {"PATH", "TMPDIR"}) {
      const char* value = std::getenv(v);
      saved[v] = value ? value : "";
    }
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    ::setenv("INJECTED", (dir / "X").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved["PATH"].c_str(), 1);
    if (saved["TMPDIR"].empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", saved["TMPDIR"].c_str(), 1);
    ::unsetenv("INJECTED");
    fs::remove_all(dir);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  // No file from an injected command, nothing left in the temporary folder.
  void expect_clean() {
    EXPECT_FALSE(fs::exists(dir / "X")) << "a command ran";
    EXPECT_TRUE(entries(dir / "tmp").empty());
  }
  // A gnuplot of our own on PATH: a shell script with this body.
  void fake_gnuplot(const std::string& body) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "gnuplot") << "#!/bin/sh\n" << body;
    fs::permissions(bin / "gnuplot", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // The SVG as an XML parser reads it (Debian's python3), or "" when it parses.
  static std::string svg_fault(const fs::path& p) {
    const std::string svg = read(p);
    if (svg.find("<svg") == std::string::npos) return "no <svg> element";
    if (::access("/usr/bin/python3", X_OK) != 0) return "";
    ::setenv("SVG_FILE", p.c_str(), 1);
    const int status = std::system(
        "/usr/bin/python3 -c 'import os, xml.etree.ElementTree as E; E.parse(os.environ[\"SVG_FILE\"])'");
    ::unsetenv("SVG_FILE");
    return status == 0 ? "" : "does not parse as XML";
  }
  fs::path dir;
  std::map<std::string, std::string> saved;
};

int draw_and_place(const std::string& target, std::string& error,
                   std::chrono::milliseconds limit = fn::gnuplot_time_limit) {
  fn::bode_plot plot;
  if (plot.draw(target, low_pass, decades, error, limit) != 0) return 1;
  return plot.place(error);
}

TEST_F(Plot, WritesSvgAndPng) {
  std::string error;
  ASSERT_EQ(draw_and_place(dir / "out" / "bode.svg", error), 0) << error;
  const std::string svg = read(dir / "out" / "bode.svg");
  EXPECT_EQ(svg_fault(dir / "out" / "bode.svg"), "");
  EXPECT_NE(svg.find("magnitude [dB]"), std::string::npos);
  EXPECT_NE(svg.find("phase [deg]"), std::string::npos);
  EXPECT_NE(svg.find("g12"), std::string::npos);
  ASSERT_EQ(draw_and_place(dir / "out" / "bode.PNG", error), 0) << error;
  EXPECT_EQ(read(dir / "out" / "bode.PNG").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Nothing but the two plots: the temporary files are gone.
  EXPECT_EQ(entries(dir / "out"), (std::set<std::string>{"bode.svg", "bode.PNG"}));
  expect_clean();
}

// Names gnuplot would read as a pipe, or that would end a quoted string in
// its script, are plotted to exactly that name like any other.
TEST_F(Plot, HostileTargetNamesArePlottedAsNames) {
  const std::string cmd = injected_command;
  const std::string cases[][2] = {
      {"|" + cmd + ";d", "plot.svg"},  // a folder whose name is a pipe
      {"<" + cmd + ";d", "plot.png"},
      {"", "|" + cmd + ".svg"},
      {"", "it's.svg"},
      {"", "a\"b.svg"},
      {"", "two\nlines.svg"},
      {"", "`" + cmd + "`.svg"},
      {"", "$(" + cmd + ").svg"},
      {"", "@macro.svg"},
      {"", "back\\slash.svg"},
  };
  for (const auto& c : cases) {
    fs::path folder = dir / "out";
    if (!c[0].empty()) fs::create_directory(folder /= c[0]);
    const fs::path target = folder / c[1];
    std::string error;
    ASSERT_EQ(draw_and_place(target, error), 0) << target << ": " << error;
    if (c[1].ends_with(".svg"))
      EXPECT_EQ(svg_fault(target), "") << target;
    else
      EXPECT_EQ(read(target).substr(1, 3), "PNG") << target;
    EXPECT_EQ(entries(folder).count(c[1]), 1u) << target;
    expect_clean();
  }
  EXPECT_EQ(entries(dir / "out").size(), 10u);  // two folders, eight plots
}

// A TMPDIR gnuplot would read as a pipe: an absolute one is used (gnuplot
// never sees it), a relative one is not.
TEST_F(Plot, HostileTemporaryFolderRunsNoCommand) {
  const fs::path absolute = dir / "tmp" / ("<" + std::string(injected_command) + ";d");
  fs::create_directory(absolute);
  for (const std::string& tmpdir : {absolute.string(), "<" + std::string(injected_command) + ";d"}) {
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    std::string error;
    ASSERT_EQ(draw_and_place(dir / "out" / "bode.svg", error), 0) << tmpdir << ": " << error;
    EXPECT_EQ(svg_fault(dir / "out" / "bode.svg"), "");
    EXPECT_FALSE(fs::exists(dir / "X")) << "TMPDIR " << tmpdir << " ran a command";
    EXPECT_TRUE(entries(absolute).empty());
  }
}

TEST_F(Plot, RefusesTargetsItCannotWrite) {
  fs::create_directory(dir / "out" / "folder.svg");
  const std::string cases[][2] = {
      {"bode.pdf", "must end in .svg or .png"},
      {"bode", "must end in .svg or .png"},
      {"folder.svg", "is a folder"},
      {"no/bode.svg", "cannot write"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(draw_and_place(dir / "out" / c[0], error), 1) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " -> " << error;
  }
  EXPECT_EQ(entries(dir / "out"), (std::set<std::string>{"folder.svg"}));
  expect_clean();
}

// gnuplot that fails, that writes nothing, or that is not there: a message,
// the old plot as it was, and nothing else left.
TEST_F(Plot, FailedGnuplotLeavesTheOldPlotAlone) {
  const char* cases[][2] = {
      {"echo 'line 3: something went wrong' >&2\nexit 1\n", "gnuplot failed: line 3: something went wrong"},
      {"exit 0\n", "gnuplot wrote no plot"},
      {"kill -9 $$\n", "gnuplot was ended by signal 9"},
      {nullptr, "cannot run gnuplot"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "out" / "bode.svg") << "old plot";
    if (c[0])
      fake_gnuplot(c[0]);
    else
      ::setenv("PATH", (dir / "nowhere").c_str(), 1);
    std::string error;
    EXPECT_EQ(draw_and_place(dir / "out" / "bode.svg", error), 1) << c[1];
    EXPECT_EQ(error.rfind(c[1], 0), 0u) << error;
    EXPECT_EQ(read(dir / "out" / "bode.svg"), "old plot");
    EXPECT_EQ(entries(dir / "out").size(), 1u);
    expect_clean();
  }
}

// The state of a process: its /proc state letter, or 0 when it is gone.
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

bool gone_soon(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const char state = process_state(pid);
    if (state == 0 || state == 'Z') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A gnuplot that hangs is stopped at the time limit, with whatever it
// started (here a sleep that holds its standard error open).
TEST_F(Plot, HangingGnuplotIsStoppedAtTheTimeLimit) {
  fake_gnuplot("sleep 30 &\necho $! > \"$INJECTED.pid\"\nwait\n");
  std::ofstream(dir / "out" / "bode.svg") << "old plot";
  std::string error;
  EXPECT_EQ(draw_and_place(dir / "out" / "bode.svg", error, 300ms), 1);
  EXPECT_EQ(error, "gnuplot did not finish within 0.3 s and was stopped");
  EXPECT_EQ(read(dir / "out" / "bode.svg"), "old plot");
  EXPECT_EQ(entries(dir / "out").size(), 1u);
  EXPECT_TRUE(entries(dir / "tmp").empty());
  const pid_t sleeper = std::atoi(read(dir / "X.pid").c_str());
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(gone_soon(sleeper)) << "the sleep gnuplot started still runs";
}

// A plot drawn and never placed (the run failed after drawing) is removed,
// and the old one stays; one placed replaces the old.
TEST_F(Plot, DrawnPlotWaitsUntilPlaced) {
  const fs::path target = dir / "out" / "bode.svg";
  std::ofstream(target) << "old plot";
  std::string error;
  {
    fn::bode_plot plot;
    ASSERT_EQ(plot.draw(target, low_pass, decades, error), 0) << error;
    EXPECT_EQ(read(target), "old plot");
    EXPECT_EQ(entries(dir / "out").size(), 2u);  // the plot waits beside it
    EXPECT_TRUE(entries(dir / "tmp").empty());
    fn::bode_plot second;
    EXPECT_EQ(second.draw(dir / "out" / "other.svg", low_pass, decades, error), 1);
    EXPECT_NE(error.find("another plot"), std::string::npos) << error;
  }
  EXPECT_EQ(read(target), "old plot");
  EXPECT_EQ(entries(dir / "out").size(), 1u);
  fn::bode_plot plot;
  EXPECT_EQ(plot.place(error), 1);
  ASSERT_EQ(plot.draw(target, low_pass, decades, error), 0) << error;
  ASSERT_EQ(plot.place(error), 0) << error;
  EXPECT_EQ(svg_fault(target), "");
  EXPECT_EQ(entries(dir / "out").size(), 1u);
}

// With the temporary folder on another file system the plot is copied
// beside the target, with the mode a new file gets.
TEST_F(Plot, TemporaryFolderOnAnotherFileSystem) {
  struct stat shm {}, out {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat((dir / "out").c_str(), &out) != 0 || shm.st_dev == out.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char name[] = "/dev/shm/brantel-plot-test-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  ::setenv("TMPDIR", name, 1);
  const mode_t mask = ::umask(022);
  std::string error;
  const int status = draw_and_place(dir / "out" / "bode.svg", error);
  ::umask(mask);
  EXPECT_EQ(status, 0) << error;
  EXPECT_EQ(svg_fault(dir / "out" / "bode.svg"), "");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out" / "bode.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(entries(dir / "out").size(), 1u);
  EXPECT_TRUE(entries(name).empty());
  fs::remove_all(name);
}

// A child that plots is interrupted (or exits) while gnuplot hangs, or
// while the drawn plot waits beside the target: no temporary file stays,
// no gnuplot runs on, and the child ends as the signal would have ended it.
TEST_F(Plot, SignalOrExitRemovesTheTemporaryFiles) {
  enum class phase { drawing, waiting };
  struct case_ {
    phase when;
    int signal;  // 0: the child calls exit(3)
  };
  const case_ cases[] = {{phase::drawing, SIGTERM}, {phase::drawing, SIGINT}, {phase::drawing, SIGHUP},
                         {phase::waiting, SIGTERM}, {phase::waiting, SIGPIPE}, {phase::waiting, 0}};
  const fs::path target = dir / "out" / "bode.svg";
  const fs::path ready = dir / "ready";
  ::setenv("PLOT_READY", ready.c_str(), 1);
  for (const case_& c : cases) {
    std::ofstream(target) << "old plot";
    fs::remove(ready);
    fs::remove(dir / "X.pid");
    if (c.when == phase::drawing)
      fake_gnuplot("sleep 30 &\necho $! > \"$INJECTED.pid\"\ntouch \"$PLOT_READY\"\nwait\n");
    else
      ::setenv("PATH", saved["PATH"].c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      fn::bode_plot plot;
      std::string error;
      if (plot.draw(target, low_pass, decades, error) != 0) ::_exit(2);
      std::ofstream(ready) << "drawn";
      if (c.signal == 0) std::exit(3);  // the destructor does not run
      ::pause();
      ::_exit(4);
    }
    for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(ready)) << "the child never got there";
    if (c.signal) ::kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "signal " << c.signal << ": " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    EXPECT_EQ(read(target), "old plot") << "signal " << c.signal;
    EXPECT_EQ(entries(dir / "out").size(), 1u) << "signal " << c.signal;
    EXPECT_TRUE(entries(dir / "tmp").empty()) << "signal " << c.signal;
    if (c.when == phase::drawing) {
      const pid_t sleeper = std::atoi(read(dir / "X.pid").c_str());
      ASSERT_GT(sleeper, 0);
      EXPECT_TRUE(gone_soon(sleeper)) << "gnuplot's sleep still runs after signal " << c.signal;
    }
  }
}

}  // namespace
