// libFuzzer entry for the front end: a command line and a deck in, the
// whole front end run in this process (front_end_main), and every run held
// to the front end's promises: an exit status of 0, 1 or 2, nothing on
// standard output with a failure, every failure in its own message, and
// forms that their readers can take (fuzz_frontend_checks.cpp).
#include "fuzz_frontend.h"

#include <fcntl.h>
#include <getopt.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/driver.h"
#include "frontend/numeric.h"
#include "frontend/options.h"
#include "frontend/program.h"
#include "ground/memory.h"
#include "ground/workers.h"

// Present where a sanitizer is linked in.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace fuzz_frontend {

namespace {

// ---- The scratch folder: the working folder of every run, so that a
// relative .include finds these files and nothing else of the machine's
// working folder.

struct fixture {
  const char* path;
  const char* text;
};
constexpr fixture fixtures[] = {
    {"rc.cir", "* one RC section\n.subckt rc a b\nR1 a m 1k\nC1 m b 1u\n.ends rc\n"},
    {"opamp.lib",
     "* a vendor's library: a model passed over, a subcircuit read where called\n"
     ".model dmod D(is=1e-14)\n.subckt opamp inp inn out\nE1 out 0 inp inn 1e5\nRout out 0 75\n.ends\n"},
    {"params.inc", ".param g=1m c0=10p\n.subckt amp in out params: gain=10\nE1 out 0 in 0 {gain}\n.ends\n"},
    {"ended.cir", "R5 a 0 1\n.end\nR6 a\n"},
    {"lib/nested.inc", ".include ../rc.cir\n.param rval=2k\nR9 x 0 {rval}\n"},
    {"lib/loop.inc", ".include loop.inc\n"},
    {"dir/empty.cir", "\n"},
};

// The include tree of a hostile deck: each of 8 small files includes the
// next 10 times.
void write_include_tree(const std::filesystem::path& folder) {
  for (int level = 0; level < 8; ++level) {
    std::ofstream out(folder / ("tree" + std::to_string(level) + ".inc"));
    for (int k = 0; k < 10; ++k)
      out << (level < 7 ? ".include tree" + std::to_string(level + 1) + ".inc\n" : "R" + std::to_string(k) + " a 0 1\n");
  }
}

// Expressions past any parser's stack, too long for the fuzzer's inputs:
// 50,000 nested parentheses and a million unary minuses.
void write_deep_expressions(const std::filesystem::path& folder) {
  std::ofstream(folder / "deep_parens.inc") << "R1 a 0 {" << std::string(50000, '(') << "1" << std::string(50000, ')')
                                            << "}\n";
  std::ofstream(folder / "unary_minus.inc") << "R1 a 0 {" << std::string(1000000, '-') << "1}\n";
}

std::filesystem::path scratch_folder;

void remove_scratch_folder() {
  std::error_code ignored;
  if (!scratch_folder.empty()) std::filesystem::remove_all(scratch_folder, ignored);
}

// Made once per process under TMPDIR (when absolute) or /tmp; removed at
// exit. Standard input becomes /dev/null, so that a deck or .include named
// /dev/stdin cannot wait for a terminal.
const std::filesystem::path& scratch() {
  if (!scratch_folder.empty()) return scratch_folder;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/brantel-fuzz-frontend-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz_frontend: mkdtemp");
    std::abort();
  }
  scratch_folder = pattern;
  std::atexit(remove_scratch_folder);
  for (const fixture& f : fixtures) {
    const std::filesystem::path path = scratch_folder / f.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << f.text;
  }
  write_include_tree(scratch_folder);
  write_deep_expressions(scratch_folder);
  // Sanitizer reports go to the standard error the process began with,
  // not to the files that stand in for it during a run.
  if (__sanitizer_set_report_fd) {
    static const int report = ::dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(report)));
  }
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) {
    ::dup2(null, 0);
    ::close(null);
  }
  return scratch_folder;
}

// The working folder is the scratch folder while this lives.
class in_scratch_folder {
 public:
  in_scratch_folder() : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (::chdir(scratch().c_str()) != 0) std::abort();
  }
  ~in_scratch_folder() {
    if (back_ >= 0 && ::fchdir(back_) != 0) std::abort();
    if (back_ >= 0) ::close(back_);
  }
  in_scratch_folder(const in_scratch_folder&) = delete;
  in_scratch_folder& operator=(const in_scratch_folder&) = delete;

 private:
  int back_;
};

// A stream buffer that keeps the first `keep` bytes written to it and
// counts the rest: a large deck's answer runs to hundreds of megabytes,
// which the fuzzer need not hold.
class bounded_sink : public std::streambuf {
 public:
  static constexpr std::size_t keep = std::size_t{4} << 20;
  const std::string& text() const { return text_; }
  std::size_t written() const { return written_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto count = static_cast<std::size_t>(n);
    if (text_.size() < keep) text_.append(s, std::min(count, keep - text_.size()));
    written_ += count;
    return n;
  }

 private:
  std::string text_;
  std::size_t written_ = 0;
};

// Standard input, output and error held in strings while this lives.
class captured_streams {
 public:
  explicit captured_streams(const std::string& input)
      : in_(input), cin_(std::cin.rdbuf(&in_)), cout_(std::cout.rdbuf(&out_)), cerr_(std::cerr.rdbuf(&err_)) {
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
  }
  ~captured_streams() {
    std::cin.rdbuf(cin_);
    std::cout.rdbuf(cout_);
    std::cerr.rdbuf(cerr_);
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
  }
  captured_streams(const captured_streams&) = delete;
  captured_streams& operator=(const captured_streams&) = delete;
  const bounded_sink& out() const { return out_; }
  const bounded_sink& err() const { return err_; }

 private:
  std::stringbuf in_;
  bounded_sink out_, err_;
  std::streambuf *cin_, *cout_, *cerr_;
};

// The descriptors of standard output and error go to files of the scratch
// folder while this lives, so that text written past std::cout and
// std::cerr (the engine's C streams, when a path forgets to capture them)
// is seen too. Sanitizer reports keep the real standard error.
class captured_descriptors {
 public:
  captured_descriptors() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int k = 0; k < 2; ++k) {
      if (file_[k] < 0) file_[k] = ::open(k == 0 ? ".raw-stdout" : ".raw-stderr", O_RDWR | O_CREAT | O_TRUNC, 0600);
      if (file_[k] < 0 || ::ftruncate(file_[k], 0) != 0 || ::lseek(file_[k], 0, SEEK_SET) != 0) std::abort();
      saved_[k] = ::dup(k + 1);
      ::dup2(file_[k], k + 1);
    }
  }
  ~captured_descriptors() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int k = 0; k < 2; ++k) {
      ::dup2(saved_[k], k + 1);
      ::close(saved_[k]);
    }
  }
  captured_descriptors(const captured_descriptors&) = delete;
  captured_descriptors& operator=(const captured_descriptors&) = delete;

  // What was written on descriptor 1 or 2 (after the streams are flushed).
  std::string text(int descriptor) const {
    std::fflush(descriptor == 1 ? stdout : stderr);
    const int file = file_[descriptor - 1];
    std::string out;
    if (::lseek(file, 0, SEEK_SET) != 0) std::abort();
    char buffer[4096];
    for (ssize_t n; out.size() < bounded_sink::keep && (n = ::read(file, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  static inline int file_[2] = {-1, -1};
  int saved_[2] = {-1, -1};
};

// getopt_long keeps its place inside a cluster of short options ("-qx"
// stopped at q) between calls, and setting optind to 1 does not clear it:
// only optind = 0 starts it afresh. The program calls it once per process;
// each input here must find it as a new process does.
void reset_getopt() {
  static char name[] = "brantel";
  char* argv[] = {name, nullptr};
  optind = 0;
  opterr = 0;
  while (getopt(1, argv, "") != -1) {
  }
}

std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 16777619u;
  return h;
}

// The request (1 = the first) from which every term-store request is
// refused, for one input in four; 0 for the others.
long refused_request(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t h = fnv1a(data, size);
  if (h % 4 != 0) return 0;
  return 1 + static_cast<long>((h >> 8) % 48);
}

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (const char c : line) {
    if (c == '\0') continue;  // no argument can hold one
    if (quoted) {
      if (c == '"') quoted = false;
      else word += c;
    } else if (c == '"') {
      quoted = in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// "--pl", "--plo", "--plot" (getopt_long takes any unambiguous start),
// with or without "=VALUE".
bool names_plot(const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  return name.size() >= 4 && std::string_view("--plot").substr(0, name.size()) == name;
}

std::string capped_sweep(const std::string& text) {
  frontend::numeric::sweep s{};
  std::string ignored;
  if (frontend::numeric::parse_sweep(text, s, ignored) != 0) return text;
  using spacing = frontend::numeric::sweep::spacing;
  const double points = s.kind == spacing::lin || s.fstop == s.fstart
                            ? s.points
                            : s.points * std::log(s.fstop / s.fstart) / std::log(s.kind == spacing::dec ? 10.0 : 2.0);
  if (!(points > sweep_point_cap)) return text;
  const long per = s.kind == spacing::lin ? sweep_point_cap
                                          : std::max(1L, static_cast<long>(s.points * (sweep_point_cap / points)));
  std::istringstream words(text);
  std::string kind, count, first, last;
  words >> kind >> count >> first >> last;
  return kind + " " + std::to_string(per) + " " + first + " " + last;
}

}  // namespace

std::vector<std::string> arguments_of(std::string_view options_line) {
  const std::vector<std::string> words = split_words(options_line);
  std::vector<std::string> out;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string& word = words[k];
    if (names_plot(word)) {
      if (word.find('=') == std::string::npos) ++k;
      continue;
    }
    if (word.rfind("--ac=", 0) == 0) {
      out.push_back("--ac=" + capped_sweep(word.substr(5)));
    } else if (word == "--ac" && k + 1 < words.size()) {
      out.push_back(word);
      out.push_back(capped_sweep(words[++k]));
    } else {
      out.push_back(word);
    }
  }
  return out;
}

run_result run_input(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  run_result run;
  run.arguments = arguments_of(input.substr(0, line_end));
  const std::string deck(line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1));

  // Copies of the words: getopt_long may reorder the pointers.
  std::vector<std::string> words = run.arguments;
  static char program_name[] = "brantel";
  std::vector<char*> argv{program_name};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  in_scratch_folder folder;
  captured_descriptors descriptors;
  captured_streams streams(deck);
  reset_getopt();
  // Two threads: the parallel paths still run, and a worker of the fuzzer
  // does not take the whole machine with every input.
  workers::set_limit(2);
  app::reset_process_state();
  memory::reset_failures();
  memory::set_budget(memory_budget);
  memory::fail_above(block_ceiling);
  if (const long request = refused_request(data, size)) memory::fail_from(request);
  run.status = frontend::front_end_main(static_cast<int>(argv.size() - 1), argv.data());
  memory::reset_failures();
  run.out = streams.out().text();
  run.out_bytes = streams.out().written();
  run.err = streams.err().text() + descriptors.text(2);
  run.raw_out = descriptors.text(1);
  return run;
}

std::string fault_of(const run_result& run) {
  if (run.status < 0 || run.status > 2) return "exit status " + std::to_string(run.status);
  if (!run.raw_out.empty()) return "text on standard output past std::cout: \"" + run.raw_out.substr(0, 200) + "\"";
  if (run.status != 0 && run.out_bytes != 0) return "standard output not empty with exit status " + std::to_string(run.status);
  if (std::string m = message_fault(run.err, run.status); !m.empty()) return m;
  if (run.status != 0) return "";

  // The options once more, to know which form standard output holds.
  std::vector<std::string> words = run.arguments;
  static char program_name[] = "brantel";
  std::vector<char*> argv{program_name};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  frontend::options opts;
  int parsed = 0;
  {
    captured_streams quiet("");
    reset_getopt();
    parsed = frontend::parse_options(static_cast<int>(argv.size() - 1), argv.data(), opts);
  }
  if (parsed != frontend::exit_ok || opts.help || opts.version || opts.emit_native) return "";
  if (run.out_bytes > run.out.size()) return "";  // the forms are read whole or not at all
  const bool numbers_follow = !opts.ac.empty() || opts.poles || opts.zeros;
  if (opts.format == frontend::output_format::json && !numbers_follow) return json_fault(run.out);
  if (opts.format == frontend::output_format::latex) return latex_fault(run.out);
  return "";
}

}  // namespace fuzz_frontend

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_frontend::run_result run = fuzz_frontend::run_input(data, size);
  const std::string fault = fuzz_frontend::fault_of(run);
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz_frontend: %s\n  exit status %d\n  standard error:\n%s", fault.c_str(), run.status,
                 run.err.substr(0, 2000).c_str());
    std::abort();
  }
  return 0;
}
