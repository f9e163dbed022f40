// The Bode plot: a gnuplot script (the data inline) run by gnuplot, which
// is started with an argument vector and no shell, in a private temporary
// folder as its working directory. gnuplot reads an output or script name
// that starts with '|' or '<' as a command to run, so it is given only
// fixed names inside that folder; the target's name never reaches it. The
// finished plot is moved beside the target under a temporary name and
// renamed onto the target when the caller says so; every temporary path is
// registered, so that a signal or an exit on the way removes it.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/numeric.h"

extern char** environ;

namespace frontend::numeric {

namespace {

enum class plot_kind { svg, png };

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

// The names inside the private folder: the only ones gnuplot sees.
constexpr const char* script_name = "plot.gp";
constexpr const char* drawing_name[] = {"plot.svg", "plot.png"};

std::string plot_script(plot_kind kind,
                        const std::vector<named_function>& functions,
                        const std::vector<double>& freqs) {
  std::string script;
  if (kind == plot_kind::svg)
    script += "set terminal svg size 800,640 dynamic font 'sans,12' background rgb 'white'\n";
  else
    script += "set terminal pngcairo size 800,640 font 'sans,10' background rgb 'white'\n";
  script += std::string("set output '") + drawing_name[static_cast<int>(kind)] + "'\n";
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

// ---- Temporary paths removed on every way out.
//
// The signal handler may only touch what is async-signal-safe: fixed
// buffers, unlink, rmdir, kill. A slot is written while the caught signals
// are held, so that the handler never sees one half written.

enum class slot { waiting, script, drawing, folder };  // removed in this order
constexpr int slot_count = 4;
struct cleanup_path {
  volatile std::sig_atomic_t in_use;
  char text[PATH_MAX];
};
cleanup_path cleanup[slot_count];
volatile std::sig_atomic_t gnuplot_group = 0;  // gnuplot's process group while it runs

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int caught_count = static_cast<int>(std::size(caught_signals));
struct sigaction previous_action[caught_count];
bool installed[caught_count] = {};
bool plot_pending = false;  // one bode_plot between draw and place or discard

void remove_registered() noexcept {
  const pid_t group = gnuplot_group;
  if (group > 0) ::kill(-group, SIGKILL);
  for (cleanup_path& p : cleanup) {
    if (!p.in_use) continue;
    if (&p == &cleanup[static_cast<int>(slot::folder)])
      ::rmdir(p.text);
    else
      ::unlink(p.text);
    p.in_use = 0;
  }
}

extern "C" void remove_and_reraise(int signal_number) {
  const int saved = errno;
  remove_registered();
  errno = saved;
  // SA_RESETHAND has put back the default action; the signal, held while
  // this runs, takes it on return.
  ::raise(signal_number);
}

extern "C" void remove_at_exit() { remove_registered(); }

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : caught_signals) sigaddset(&set, s);
  return set;
}

// The caught signals held for the scope of one step that creates or
// removes a path and its slot together.
class signals_held {
 public:
  signals_held() {
    const sigset_t set = caught_set();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~signals_held() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  const sigset_t& saved() const { return saved_; }

 private:
  sigset_t saved_;
};

// Installs the handler for each caught signal that is not ignored (a run
// under nohup keeps ignoring SIGHUP), once per plot; the exit hook once.
void begin_cleanup() {
  static bool at_exit = false;
  if (!at_exit) at_exit = std::atexit(remove_at_exit) == 0;
  struct sigaction action {};
  action.sa_handler = remove_and_reraise;
  action.sa_mask = caught_set();
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < caught_count; ++i) {
    installed[i] = false;
    if (::sigaction(caught_signals[i], nullptr, &previous_action[i]) != 0) continue;
    if (previous_action[i].sa_handler == SIG_IGN) continue;
    installed[i] = ::sigaction(caught_signals[i], &action, nullptr) == 0;
  }
}

// Removes what is still registered and puts the signal actions back.
void end_cleanup() {
  {
    signals_held held;
    remove_registered();
  }
  for (int i = 0; i < caught_count; ++i)
    if (installed[i]) ::sigaction(caught_signals[i], &previous_action[i], nullptr);
}

// Registers a path; false when it is too long for its slot. Call with the
// signals held.
bool register_path(slot which, const std::string& path) {
  cleanup_path& p = cleanup[static_cast<int>(which)];
  if (path.size() >= sizeof p.text) return false;
  std::memcpy(p.text, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  p.in_use = 1;
  return true;
}

void forget_path(slot which) { cleanup[static_cast<int>(which)].in_use = 0; }

// ---- Files.

// A name as it may stand in a message: control bytes as '?', cut short.
std::string shown(const std::string& name) {
  constexpr std::size_t longest = 200;
  std::string text;
  for (unsigned char c : name.substr(0, longest))
    text += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  return name.size() > longest ? text + "..." : text;
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Writes all of the bytes to fd; 0 on success.
int write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies the file at from into the open file to; 0 on success.
int copy_into(const std::string& from, int to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  char buffer[65536];
  int failed = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || write_all(to, buffer, static_cast<std::size_t>(n)) != 0) {
      failed = 1;
      break;
    }
  }
  ::close(in);
  return failed;
}

// The folder for the private one: TMPDIR where that is an absolute path
// of a folder (a relative one would be read against gnuplot's working
// folder, and is no promise of where the files go), else /tmp.
std::string temporary_base() {
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat st {};
  if (tmpdir && tmpdir[0] == '/' && std::strlen(tmpdir) < PATH_MAX / 2 && ::stat(tmpdir, &st) == 0 &&
      S_ISDIR(st.st_mode))
    return tmpdir;
  return "/tmp";
}

// The empty file that holds the name beside the target until the plot
// takes it; its name back in path.
int reserve_beside(const std::string& target, std::string& path, std::string& error) {
  const std::size_t slash = target.find_last_of('/');
  std::string name = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     ".brantel-plot-XXXXXX";
  if (name.size() >= PATH_MAX) {
    error = "the name is too long: " + shown(target);
    return 1;
  }
  signals_held held;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = system_error("cannot write " + shown(target));
    return 1;
  }
  ::close(fd);
  register_path(slot::waiting, name);
  path = name;
  return 0;
}

// The private folder, and the script in it; the folder's name back.
int make_private_folder(const std::string& script, std::string& folder, std::string& error) {
  std::string name = temporary_base() + "/brantel-plot-XXXXXX";
  {
    signals_held held;
    if (!::mkdtemp(name.data())) {
      error = system_error("cannot create a temporary folder in " + shown(temporary_base()));
      return 1;
    }
    register_path(slot::folder, name);
  }
  folder = name;
  const std::string script_path = folder + "/" + script_name;
  int fd = -1;
  {
    signals_held held;
    fd = ::open(script_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) register_path(slot::script, script_path);
  }
  if (fd < 0 || write_all(fd, script.data(), script.size()) != 0) {
    error = system_error("cannot write the plot script in " + shown(folder));
    if (fd >= 0) ::close(fd);
    return 1;
  }
  if (::close(fd) != 0) {
    error = system_error("cannot write the plot script in " + shown(folder));
    return 1;
  }
  return 0;
}

// ---- gnuplot.

// Starts gnuplot on the script in folder, its working folder, in a process
// group of its own (so that a time limit or a signal stops whatever it
// started), standard error to err_fd; 0 with its pid.
int spawn_gnuplot(const std::string& folder, int err_fd, pid_t& pid, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string program = "gnuplot";
  std::string script = script_name;
  char* argv[] = {program.data(), script.data(), nullptr};
  int spawned = 0;
  {
    // Held until the handler knows the group, which gnuplot starts without.
    signals_held held;
    posix_spawnattr_setsigmask(&attributes, &held.saved());
    spawned = posix_spawnp(&pid, "gnuplot", &actions, &attributes, argv, environ);
    if (spawned == 0) gnuplot_group = pid;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) error = std::string("cannot run gnuplot: ") + std::strerror(spawned);
  return spawned != 0;
}

// Reads gnuplot's messages until it ends or the time runs out; true when
// it ended, with its status. The messages kept are the last few kilobytes.
bool wait_for(pid_t pid, int err_fd, std::chrono::milliseconds limit, std::string& messages, int& status) {
  using clock = std::chrono::steady_clock;
  constexpr std::size_t kept = 16384;
  const clock::time_point deadline = clock::now() + limit;
  bool reading = true;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno == ECHILD) {
      // Reaped by the system (SIGCHLD ignored): the plot itself tells.
      status = 0;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) return false;
    // Not long at a time: gnuplot may end with its standard error still
    // open in something it started.
    const int wait_ms = static_cast<int>(std::min<long long>(left.count(), reading ? 100 : 10));
    pollfd p{err_fd, POLLIN, 0};
    if (::poll(&p, reading ? 1 : 0, wait_ms) > 0 && reading) {
      char buffer[4096];
      const ssize_t n = ::read(err_fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) reading = false;
      if (n > 0) messages.append(buffer, static_cast<std::size_t>(n));
      if (messages.size() > 2 * kept) messages.erase(0, messages.size() - kept);
    }
  }
  // What is left in the pipe, without waiting for anything it started.
  pollfd p{err_fd, POLLIN, 0};
  char buffer[4096];
  while (reading && messages.size() < 4 * kept && ::poll(&p, 1, 0) > 0) {
    const ssize_t n = ::read(err_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    messages.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The last line of gnuplot's messages, which names the fault.
std::string last_line(std::string messages) {
  while (!messages.empty() && (messages.back() == '\n' || messages.back() == ' ')) messages.pop_back();
  const std::size_t cut = messages.find_last_of('\n');
  return shown(cut == std::string::npos ? messages : messages.substr(cut + 1));
}

std::string seconds(std::chrono::milliseconds t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(t.count()) / 1000);
  return text;
}

// Runs gnuplot on the script in folder; 0 when it ended with status 0
// within the time limit.
int run_gnuplot(const std::string& folder, std::chrono::milliseconds limit, std::string& error) {
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    error = system_error("cannot run gnuplot");
    return 1;
  }
  pid_t pid = 0;
  const int failed = spawn_gnuplot(folder, err_pipe[1], pid, error);
  ::close(err_pipe[1]);
  if (failed) {
    ::close(err_pipe[0]);
    return 1;
  }
  std::string messages;
  int status = 0;
  const bool ended = wait_for(pid, err_pipe[0], limit, messages, status);
  ::close(err_pipe[0]);
  if (!ended) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  gnuplot_group = 0;
  if (!ended) {
    error = "gnuplot did not finish within " + seconds(limit) + " and was stopped";
    return 1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  const std::string last = last_line(messages);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && last.empty())
    error = "cannot run gnuplot";
  else if (WIFSIGNALED(status))
    error = "gnuplot was ended by signal " + std::to_string(WTERMSIG(status));
  else
    error = "gnuplot failed" + (last.empty() ? std::string() : ": " + last);
  return 1;
}

// Moves the drawing onto the name reserved beside the target: a rename on
// the same file system, else a copy into the reserved file.
int move_beside(const std::string& drawing, const std::string& waiting, const std::string& target,
                std::string& error) {
  signals_held held;
  if (::rename(drawing.c_str(), waiting.c_str()) == 0) {
    forget_path(slot::drawing);
    return 0;
  }
  if (errno != EXDEV) {
    error = system_error("cannot write " + shown(target));
    return 1;
  }
  const int fd = ::open(waiting.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  // mkstemp made the file for its owner alone; the plot gets the mode a
  // new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (fd < 0 || ::fchmod(fd, 0666 & ~mask) != 0 || copy_into(drawing, fd) != 0) {
    error = system_error("cannot write " + shown(target));
    if (fd >= 0) ::close(fd);
    return 1;
  }
  if (::close(fd) != 0) {
    error = system_error("cannot write " + shown(target));
    return 1;
  }
  ::unlink(drawing.c_str());
  forget_path(slot::drawing);
  return 0;
}

// The checks of draw() made before anything is created.
int check_request(const std::string& target, const std::vector<named_function>& functions, plot_kind& kind,
                  std::string& error) {
  const std::string ext = lower(target);
  if (ends_with(ext, ".svg")) {
    kind = plot_kind::svg;
  } else if (ends_with(ext, ".png")) {
    kind = plot_kind::png;
  } else {
    error = "plot file name must end in .svg or .png: " + shown(target);
    return 1;
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = shown(target) + " is a folder";
    return 1;
  }
  if (functions.empty()) {
    error = "no function to plot";
    return 1;
  }
  if (plot_pending) {
    error = "another plot is still waiting to be put in place";
    return 1;
  }
  return 0;
}

}  // namespace

int bode_plot::draw(const std::string& target, const std::vector<named_function>& functions, const sweep& s,
                    std::string& error, std::chrono::milliseconds time_limit) {
  discard();
  plot_kind kind = plot_kind::svg;
  if (check_request(target, functions, kind, error) != 0) return 1;
  // The log frequency axis leaves out 0 Hz (a lin sweep may start there).
  std::vector<double> freqs;
  for (double f : sweep_frequencies(s))
    if (f > 0) freqs.push_back(f);
  if (freqs.empty()) {
    error = "the sweep has no frequency above 0 to plot";
    return 1;
  }
  plot_pending = true;
  begin_cleanup();
  std::string waiting, folder;
  int failed = reserve_beside(target, waiting, error);
  if (!failed) failed = make_private_folder(plot_script(kind, functions, freqs), folder, error);
  const std::string drawing = folder + "/" + drawing_name[static_cast<int>(kind)];
  if (!failed) {
    signals_held held;
    register_path(slot::drawing, drawing);
  }
  if (!failed) failed = run_gnuplot(folder, time_limit, error);
  struct stat st {};
  if (!failed && (::stat(drawing.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)) {
    error = "gnuplot wrote no plot";
    failed = 1;
  }
  if (!failed) failed = move_beside(drawing, waiting, target, error);
  if (failed) {
    end_cleanup();
    plot_pending = false;
    return 1;
  }
  {
    // The folder is done with; only the plot beside the target waits.
    signals_held held;
    ::unlink((folder + "/" + script_name).c_str());
    forget_path(slot::script);
    ::rmdir(folder.c_str());
    forget_path(slot::folder);
  }
  target_ = target;
  waiting_ = waiting;
  return 0;
}

int bode_plot::place(std::string& error) {
  if (waiting_.empty()) {
    error = "no plot drawn to put in place";
    return 1;
  }
  int failed = 0;
  {
    signals_held held;
    if (::rename(waiting_.c_str(), target_.c_str()) == 0) {
      forget_path(slot::waiting);
    } else {
      error = system_error("cannot write " + shown(target_));
      failed = 1;
    }
  }
  discard();
  return failed;
}

void bode_plot::discard() {
  if (waiting_.empty()) return;
  end_cleanup();
  plot_pending = false;
  waiting_.clear();
  target_.clear();
}

}  // namespace frontend::numeric
