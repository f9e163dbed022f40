// The Bode plot: a gnuplot script (the data inline) written to a temporary
// file and run by gnuplot, started with an argument vector and no shell.
// gnuplot draws into a temporary file beside the target, which is renamed
// to the target only when gnuplot reports success, so a failed plot leaves
// no file behind and never half-overwrites an old one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/numeric.h"

extern char** environ;

namespace frontend::numeric {

namespace {

enum class plot_kind { svg, png };

// The bytes of a name that may stand between single quotes in a gnuplot
// script: none that ends the string or the line, none that gnuplot might
// substitute (backquotes, macros), no control characters.
bool safe_in_script(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '\'' || c == '"' || c == '`' || c == '@') return false;
  }
  return true;
}

// A function's name as a plot title: letters, digits and '_' only.
std::string title_of(const std::string& name) {
  std::string t;
  for (unsigned char c : name)
    if (std::isalnum(c) || c == '_') t += static_cast<char>(c);
  return t.empty() ? "H" : t;
}

std::string data_number(double x) {
  if (!std::isfinite(x)) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

std::string plot_script(const std::string& output, plot_kind kind,
                        const std::vector<named_function>& functions,
                        const std::vector<double>& freqs) {
  std::string script;
  if (kind == plot_kind::svg)
    script += "set terminal svg size 800,640 dynamic font 'sans,12' background rgb 'white'\n";
  else
    script += "set terminal pngcairo size 800,640 font 'sans,10' background rgb 'white'\n";
  script += "set output '" + output + "'\n";
  // The plot shows the phase unwrapped (whole turns added where the
  // principal value jumps between two points), which the CSV does not.
  double low = INFINITY, high = -INFINITY;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    script += "$d" + std::to_string(i) + " << EOD\n";
    double turns = 0, last = NAN;
    for (double f : freqs) {
      const response_point r = response_at(functions[i], f);
      double phase = r.phase_deg;
      if (std::isfinite(phase)) {
        if (std::isfinite(last)) turns += 360 * std::round((last - phase) / 360);
        last = phase;
        phase += turns;
        low = std::min(low, phase);
        high = std::max(high, phase);
      }
      script += data_number(f) + " " + data_number(r.mag_db) + " " + data_number(phase) + "\n";
    }
    script += "EOD\n";
  }
  const char* style = freqs.size() > 1 ? "lines lw 1.5" : "points pt 7";
  auto plot_line = [&](int column) {
    std::string line = "plot";
    for (std::size_t i = 0; i < functions.size(); ++i) {
      line += (i ? ", " : " ") + std::string("$d") + std::to_string(i) + " using 1:" +
              std::to_string(column) + " with " + style + " title '" +
              title_of(functions[i].name) + "' noenhanced";
    }
    return line + "\n";
  };
  script +=
      "set logscale x\n"
      "set grid xtics mxtics ytics\n"
      "set format x '%g'\n"
      "set key outside right top\n"
      "set multiplot layout 2,1\n"
      "set ylabel 'magnitude [dB]'\n"
      "unset xlabel\n";
  script += plot_line(2);
  script += "set ylabel 'phase [deg]'\nset xlabel 'frequency [Hz]'\n";
  if (high - low <= 360) script += "set ytics 45\n";
  script += plot_line(3);
  script += "unset multiplot\nunset output\n";
  return script;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Writes all of text to fd; 0 on success.
int write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Runs gnuplot on the script file; 0 when it ended with status 0. Its
// standard error is collected for the message.
int run_gnuplot(const std::string& script_path, std::string& error) {
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) {
    error = std::string("cannot run gnuplot: ") + std::strerror(errno);
    return 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[1]);
  std::string program = "gnuplot";
  std::string script = script_path;
  char* argv[] = {program.data(), script.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(err_pipe[0]);
    error = std::string("cannot run gnuplot: ") + std::strerror(spawned);
    return 1;
  }
  std::string messages;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(err_pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    messages.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("cannot wait for gnuplot: ") + std::strerror(errno);
      return 1;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  // The last line of gnuplot's messages names the fault.
  while (!messages.empty() && (messages.back() == '\n' || messages.back() == ' '))
    messages.pop_back();
  const std::size_t cut = messages.find_last_of('\n');
  const std::string last = cut == std::string::npos ? messages : messages.substr(cut + 1);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && last.empty())
    error = "cannot run gnuplot";
  else
    error = "gnuplot failed" + (last.empty() ? std::string() : ": " + last);
  return 1;
}

// A new empty file from a mkstemp template; its name back in path.
int make_temporary(std::string& path, std::string& error) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a temporary file " + path + ": " + std::strerror(errno);
    return -1;
  }
  path = name.data();
  return fd;
}

}  // namespace

int write_bode_plot(const std::string& path, const std::vector<named_function>& functions,
                    const sweep& s, std::string& error) {
  const std::string ext = lower(path);
  plot_kind kind;
  if (ends_with(ext, ".svg")) {
    kind = plot_kind::svg;
  } else if (ends_with(ext, ".png")) {
    kind = plot_kind::png;
  } else {
    error = "plot file name must end in .svg or .png: " + path;
    return 1;
  }
  if (!safe_in_script(path)) {
    error = "plot file name must not contain quotes, backquotes, '@' or control characters";
    return 1;
  }
  if (functions.empty()) {
    error = "no function to plot";
    return 1;
  }
  // The log frequency axis leaves out 0 Hz (a lin sweep may start there).
  std::vector<double> freqs;
  for (double f : sweep_frequencies(s))
    if (f > 0) freqs.push_back(f);
  if (freqs.empty()) {
    error = "the sweep has no frequency above 0 to plot";
    return 1;
  }

  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string output = folder + ".brantel-plot-XXXXXX";
  const int out_fd = make_temporary(output, error);
  if (out_fd < 0) return 1;
  // mkstemp makes the file for its owner alone; the plot gets the mode a
  // new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out_fd, 0666 & ~mask);
  ::close(out_fd);

  const char* tmpdir = std::getenv("TMPDIR");
  std::string script_path = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/brantel-gp-XXXXXX";
  const int script_fd = make_temporary(script_path, error);
  if (script_fd < 0) {
    ::unlink(output.c_str());
    return 1;
  }
  const int written = write_all(script_fd, plot_script(output, kind, functions, freqs));
  ::close(script_fd);
  int failed = 0;
  if (written != 0) {
    error = "cannot write the plot script " + script_path;
    failed = 1;
  } else {
    failed = run_gnuplot(script_path, error);
  }
  ::unlink(script_path.c_str());
  if (!failed) {
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0 || st.st_size == 0) {
      error = "gnuplot wrote no plot";
      failed = 1;
    } else if (::rename(output.c_str(), path.c_str()) != 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      failed = 1;
    }
  }
  if (failed) ::unlink(output.c_str());
  return failed;
}

}  // namespace frontend::numeric
