// Hostile inputs run through the whole program in-process. Whatever arrives,
// the run must end normally with its elapsed-time line, stay inside every
// table (the sanitizer build checks that) and print the message the input
// calls for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/driver.h"
#include "ground/trace.h"
#include "support/run_capture.h"
#include "support/trace_statement.h"

namespace {

namespace bit = ground::trace_bit;

const std::string elapsed_line = "{elapsed time: #/1000 sec.}\n";
// The leading space ends the word before it; without it "r1 1 2" would run on into "2f". The
// closing e completes the netlist instead of letting the input simply end.
const std::string ports = " f 1 0 2 0 p zz e\n";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

std::string every_byte() {
  std::string s;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
// arithmetic wraps modulo 2^32 as part of the sequence.
std::string pseudo_random_bytes(std::size_t size) {
  std::string s;
  std::uint32_t x = 12345;
  for (std::size_t k = 0; k < size; ++k) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits repeat quickly: with an odd multiplier and an odd
    // increment the lowest bit merely alternates.
    s += static_cast<char>(x >> 24);
  }
  return s;
}

// count one-ports r1..rN between the labels 1 and 2.
std::string one_ports(int count) {
  std::string s;
  for (int k = 1; k <= count; ++k) s += "r" + std::to_string(k) + " 1 2\n";
  return s;
}

std::string transconductances(int count) {
  std::string s;
  // The four labels are shared and a gm takes no one-port row, so only the two-port limit is
  // reached.
  for (int k = 1; k <= count; ++k) s += "gm" + std::to_string(k) + " 1 2 3 4\n";
  return s;
}

// count resistors, each between two new labels.
std::string distinct_labels(int pairs) {
  std::string s;
  // Pair k uses the labels 2k-1 and 2k: 17 pairs end at 34, exactly the node limit, and 18 pairs
  // end at 36.
  for (int k = 1; k <= pairs; ++k)
    s += "r" + std::to_string(k) + " " + std::to_string(2 * k - 1) + " " + std::to_string(2 * k) + "\n";
  return s;
}

// The value the reader is expected to give for one digit repeated count times, reduced modulo 2^32
// at each step. Ten nines give 9999999999 - 2 * 4294967296 = 1410065407.
unsigned wrapped_digits(char digit, std::size_t count) {
  unsigned v = 0;
  for (std::size_t k = 0; k < count; ++k) v = v * 10u + static_cast<unsigned>(digit - '0');
  return v;
}

// The count shown is the first one past the limit, not the total typed: 36 labels report 35 as
// well. With 34 typed labels the 35th node is the one completion adds, hence the echoed e in front
// of the message in that case.
const char* const node_limit_35 = "number of nodes(= 35) exceeds limit of 34\n or improper input applied\n";

struct hostile_case {
  const char* name;
  std::string input;
  std::string message;  // empty when no particular message is expected
};

// Strings with NUL bytes are built with an explicit length, since a C string would end at the
// first one. The literal "p g2\0" "1 e" is split because \01 would be read as a single octal
// escape.
std::vector<hostile_case> hostile_cases() {
  const std::size_t mega = 1u << 20;
  // From 32 digits on, 10^n is divisible by 2^32, so a megabyte of nines wraps to 4294967295,
  // which is above 999 and calls for the label message.
  const unsigned big_label = wrapped_digits('9', mega);
  // In the full-table case four m, one rm and two gm make 24 + 3 + 2 = 29 two-port rows, just the
  // limit, and 16 + 2 + 40 one-ports with row 1 make 59, again the limit; the last m adds 4, hence
  // 63. In the case of four m, the first three take 12 typed and 18 generated nodes, 30 in all,
  // and the fourth needs 10 more, so 37 is met in the middle of its expansion.
  return {
      {"empty input", "", ""},
      {"separators only", repeat(" \t\r\n,;", 10000), ""},
      {"every byte value", every_byte(), ""},
      {"pseudo-random bytes", pseudo_random_bytes(1 << 16), ""},
      {"pseudo-random bytes after a netlist", "r1 1 2" + ports + pseudo_random_bytes(1 << 16), ""},
      {"NUL bytes inside a keyword", std::string("r\0\0a 1 2", 8) + ports, "r 1 2 f 1 0 2 0 p zz"},
      {"NUL as the first character", std::string("\0x 1 2", 6),
       "unrecognized element prefix-- '': must be r,l,c,g,y,z,gm,gy,o,u,b,rm,m,n,p,f,e,v,x\n"
       "h as input prints help\n"},
      {"NUL bytes in a parameter name", std::string("p g2\0" "1 e", 8), ""},
      {"NUL bytes in a comment", std::string("{\0\0}r1 1 2", 10) + ports, std::string("{\0\0}r1 1 2 f", 12)},
      {"a word of a megabyte", "r" + std::string(mega, 'a'),
       "following branch name was truncated to 12 characters:\nraaaaaaaaaaa"},
      {"a parameter name of a megabyte", "p " + std::string(mega, 'q'), ""},
      {"a megabyte of digits as a label", "r1 " + std::string(mega, '9') + " 2" + ports,
       big_label > 999 ? "node label " + std::to_string(big_label) + " must be less than 1000\n" : ""},
      {"a megabyte of digits as a value", "r1 1 2 v " + std::string(mega, '7') + ports, "v inf f"},
      {"a megabyte of decimals", "r1 1 2 v ." + std::string(mega, '3') + ports, "v inf f"},
      {"an exponent of a megabyte", "r1 1 2 v 1e" + std::string(mega, '9') + ports, ""},
      {"a negative exponent of a megabyte", "r1 1 2 v 1e-" + std::string(mega, '8') + ports, ""},
      {"overflowing label digits", "r1 99999999999999999999 2" + ports, ""},
      {"a comment nested a megabyte deep", std::string(mega, '{'), ""},
      {"an unterminated comment", "r1 1 2 {never closed", "r1 1 2 {never closed"},
      {"a stray closing brace", "}r1 1 2" + ports, "unrecognized element prefix-- '}r1'"},
      {"label 1000", "r1 1000 2" + ports, "node label 1000 must be less than 1000\n"},
      {"label 4294967295", "r1 1 4294967295" + ports, "node label 4294967295 must be less than 1000\n"},
      {"label 4294967296 wraps to 0", "r1 4294967296 2" + ports, ""},
      {"port labels above 999", "r1 1 2 f 5000 0 2 0 p zz e", "node label 5000 must be less than 1000\n"},
      {"normalizing network labels above 999", "n1 1000 1001", "node label 1001 must be less than 1000\n"},
      {"end statement only", "e",
       "please provide a port node indication: f (lower case or upper case),\n"},
      {"two port statements", "f 1 0 2 0 f 1 0 2 0", "error-- more than one port indicator is used\n"},
      {"bad normalization keyword", "n3 1 2",
       "n1 node# node#  or n2 node# node# is proper usage for\n"
       "scattering parameter normalizing network references\n"},
      {"unrecognized keyword", "q1 1 2",
       "unrecognized element prefix-- 'q1': must be r,l,c,g,y,z,gm,gy,o,u,b,rm,m,n,p,f,e,v,x\n"},
      {"input ends inside a port statement", "r1 1 2 f 1 0", ""},
      {"input ends inside a four-terminal element", "gm1 1 2 3", ""},
      {"input ends after p", "p", ""},
      {"input ends after t", "t", ""},
      {"input ends after v", "v", ""},
      {"input ends after n", "n", ""},
      {"input ends after n1", "n1 1", ""},
      {"a hundred thousand negations", repeat("x ", 100000), ""},
      {"a hundred thousand values", "r1 1 2" + repeat(" v 1.5", 100000) + ports, ""},
      {"every trace bit", "t 4294967295 r1 1 2" + ports, " currently configured resource limits:\n"},
      {"59 one-ports", one_ports(59) + ports,
       "number of one-port elements(= 60) exceeds limit of 59\n or improper input applied\n"},
      {"30 transconductances", transconductances(30) + ports,
       "number of two-port elements(= 30) exceeds limit of 29\n or improper input applied\n"},
      {"35 typed labels", distinct_labels(18) + ports, node_limit_35},
      {"34 typed labels and the extra node", distinct_labels(17) + " f 1 2 3 4 p zz e", std::string("e") + node_limit_35},
      {"mutual inductances past the node limit", "m1 1 2 3 4 m2 5 6 7 8 m3 9 10 11 12 m4 13 14 15 16" + ports,
       "number of nodes(= 37) exceeds limit of 34\n or improper input applied\n"},
      {"a mutual inductance on full tables",
       repeat("m 1 2 3 4 ", 4) + "rm 1 2 3 4 gm 1 2 3 4 gm 1 2 3 4 " + one_ports(40) + "x m 1 2 3 4" + ports,
       "number of one-port elements(= 63) exceeds limit of 59\n or improper input applied\n"},
      {"negated one-ports past the limits", repeat("x r 1 2 ", 40) + ports, "exceeds limit of"},
      {"labels past the node limit in one statement", distinct_labels(17) + "m 100 101 102 103" + ports,
       "exceeds limit of 34"},
  };
}

TEST(HostileInput, EveryRunEndsWithTheElapsedTimeLine) {
  for (const hostile_case& c : hostile_cases()) {
    const std::string out = test_support::run(c.input);
    // Output shorter than the line would wrap the position given to substr below, which would then
    // throw.
    ASSERT_GE(out.size(), elapsed_line.size()) << c.name;
    EXPECT_EQ(out.substr(out.size() - elapsed_line.size()), elapsed_line) << c.name;
    // find gives the first occurrence; as that is also the end of the output, the line appears
    // only once.
    EXPECT_EQ(out.find(elapsed_line), out.size() - elapsed_line.size()) << c.name;
    if (!c.message.empty()) {
      EXPECT_NE(out.find(c.message), std::string::npos) << c.name;
    }
  }
}

TEST(HostileInput, ThousandsOfNetlistsAreEachReadAfresh) {
  const int count = 3000;
  const std::string netlist = test_support::trace_statement(bit::input_dump) + "x r1 1 2 v 2" + ports;
  const std::string out = test_support::run(repeat(netlist, count));
  // After the last e one more netlist is begun, which finds the input at its end, so the number is
  // one above count.
  EXPECT_EQ(ground::netlist_number, count + 1);
  std::size_t dumps = 0, inputs = 0;
  for (std::size_t at = out.find("input data:"); at != std::string::npos; at = out.find("input data:", at + 1))
    ++inputs;
  // Every netlist ends with the same dump: nothing carries over.
  const std::string dump_tail = "  1, x\n  2, r1 2\n  3, o\n  4, a\n  5, a\n\n";
  // r1 holds slot 2 with its value 2, and its negation fills slots 3 to 5. The last, empty netlist
  // has no trace statement, so it adds an "input data:" heading but no dump.
  for (std::size_t at = out.find(dump_tail); at != std::string::npos; at = out.find(dump_tail, at + 1)) ++dumps;
  EXPECT_EQ(inputs, static_cast<std::size_t>(count + 1));
  EXPECT_EQ(dumps, static_cast<std::size_t>(count));
}

}  // namespace
