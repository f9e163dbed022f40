// golden_runner PROGRAM NAME INPUT EXPECTED
// Feeds INPUT to PROGRAM on standard input and compares its standard output
// byte for byte with EXPECTED. The elapsed-time figure and printed addresses
// are masked in the program's output: the expected file holds
// "{elapsed time: #/1000 sec.}" and "=0x########" in their place.
//
// The program line "{program file name NAME}" that opens every output is
// checked on its own against NAME and then masked in both texts, so that one
// expected file serves every program whose output differs in nothing else.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string mask(const std::string& output) {
  static const std::regex elapsed(R"(\{elapsed time: -?[0-9]+/1000 sec\.\})");
  static const std::regex address(R"(=0x[0-9a-f]{8,16})");
  std::string masked = std::regex_replace(output, elapsed, "{elapsed time: #/1000 sec.}");
  return std::regex_replace(masked, address, "=0x########");
}

constexpr char program_line_head[] = "{program file name ";

// The first line, without its line end.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The text with the name in its program line replaced by "#"; a text that
// does not open with a program line is left as it is.
std::string mask_program_line(const std::string& text) {
  const std::string line = first_line(text);
  if (line.rfind(program_line_head, 0) != 0 || line.back() != '}') return text;
  return std::string(program_line_head) + "#}" + text.substr(line.size());
}

std::string printable(char c) {
  if (c == '\n') return "\\n";
  if (c == '\r') return "\\r";
  if (c == '\t') return "\\t";
  if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
    return buf;
  }
  return std::string(1, c);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: golden_runner PROGRAM NAME INPUT EXPECTED\n";
    return 2;
  }
  const char* program = argv[1];
  const std::string program_line = std::string(program_line_head) + argv[2] + "}";
  const char* input_path = argv[3];
  const char* expected_path = argv[4];
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return 2;
  pid_t child = fork();
  if (child == 0) {
    int in = open(input_path, O_RDONLY);
    if (in < 0) _exit(127);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  std::string output;
  char buf[65536];
  ssize_t n;
  while ((n = read(out_pipe[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "program did not exit with status 0 (wait status " << status << ")\n";
    return 1;
  }
  if (first_line(output) != program_line) {
    std::cerr << "program line is \"" << first_line(output) << "\", expected \"" << program_line << "\"\n";
    return 1;
  }
  std::string actual = mask_program_line(mask(output));
  std::string expected = mask_program_line(slurp(expected_path));
  if (actual == expected) return 0;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i)
    if (expected[i] == '\n') ++line;
  std::cerr << "output differs at byte " << at << " (line " << line << ")\n";
  std::size_t from = at > 60 ? at - 60 : 0;
  std::string e, a;
  for (std::size_t i = from; i < expected.size() && i < at + 60; ++i) e += printable(expected[i]);
  for (std::size_t i = from; i < actual.size() && i < at + 60; ++i) a += printable(actual[i]);
  std::cerr << "expected: ..." << e << "...\n";
  std::cerr << "actual:   ..." << a << "...\n";
  std::string name = expected_path;
  name = name.substr(name.find_last_of('/') + 1) + ".actual";
  std::ofstream(name, std::ios::binary) << mask(output);
  std::cerr << "whole output written to " << name << " in the test's working directory\n";
  return 1;
}
