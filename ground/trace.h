// The diagnostic state every subsystem reads: the bits of the "t" statement,
// the number of the netlist being read and the formula tag of the term
// trace. The driver and the statement reader write them; everything else
// only asks.
#pragma once

#include <cstdint>

namespace ground {

// Bits of the trace bitmap (the "t" statement).
namespace trace_bit {
inline constexpr std::uint32_t input_dump = 1;       // circuit tables after each netlist / embedding
inline constexpr std::uint32_t raw_trees = 2;        // every raw i-tree with its verdict
inline constexpr std::uint32_t entries = 4;          // routine entry and call messages
inline constexpr std::uint32_t permutations = 8;     // common trees, permutations, signs
inline constexpr std::uint32_t ohm_units = 16;       // ohm-unit factors before each function
inline constexpr std::uint32_t common_factors = 32;  // cancelled common factors
inline constexpr std::uint32_t resources = 64;       // resource report, tree counts, growth
inline constexpr std::uint32_t masks_alone = 128;    // no text of its own: passes the two masks below
inline constexpr std::uint32_t term_lines = 256;     // one line per term offered to a store
inline constexpr std::uint32_t no_terms = 512;       // store nothing, print headers only
inline constexpr std::uint32_t norm_walk = 1024;     // norm_branch_list after each walk
inline constexpr std::uint32_t rational = 4096;      // rational-function output form
inline constexpr std::uint32_t mask_fa = 0xfa;       // formula lines
inline constexpr std::uint32_t mask_ba = 0xba;       // edge tables and graph listings
}  // namespace trace_bit

extern std::uint32_t trace_bitmap;  // value of the "t" statement, 0 at each netlist
extern int netlist_number;          // netlists begun in this run, first is 1

// Diagnostic counter printed by the term-insertion trace: the kind_code of
// the row being evaluated plus one per topological function set up.
extern int formula_tag;

inline bool traced(std::uint32_t bits) { return (trace_bitmap & bits) != 0; }

// The rational-function form is in use: bit 4096 and a version that has it.
bool rational_output();

// Back to the program-start values.
void reset_trace_state();

}  // namespace ground
