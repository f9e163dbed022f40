// The constant catalogue: the eight topological functions and the 32
// two-port parameter functions, each a signed quotient of two of them.
#pragma once

#include <array>

#include "ground/limits.h"

namespace catalogue {

// ORDER TOPOFUN: the indices of the eight topological functions.
enum topofun_index : int {
  V = 0,
  Wijkl = 1,
  Wijij = 2,
  Wklkl = 3,
  Wklij = 4,
  Uijkl = 5,
  unconjugated_Uijkl = 6,
  unconjugated_Wijkl = 7,
};

// Printed names, ORDER TOPOFUN.
inline constexpr std::array<const char*, limits::topofun_count> topofun_names{
    "V", "Wijkl", "Wijij", "Wklkl", "Wklij", "Uijkl", "unconjugated Uijkl", "unconjugated Wijkl"};

// Tree kind printed as "%1d-trees": 1 for V, 3 for the U formulas, else 2.
constexpr int tree_kind(int topofun) {
  return topofun == V ? 1 : (topofun == Uijkl || topofun == unconjugated_Uijkl) ? 3 : 2;
}

// The port-edge flags an accepted tree must hold: 0 spanning trees, 2 two-trees, 6 three-trees.
constexpr int tree_form(int topofun) {
  return topofun == V ? 0 : (topofun == Uijkl || topofun == unconjugated_Uijkl) ? 6 : 2;
}

// One row of parameter_table.
struct parameter_row {
  int kind_code;               // 0..31, 12..19 mark the scattering rows
  const char* family;          // printed letter: "g", "h", ..., "s", "F"
  int i, j, k, l;              // subscript terminal indices (0..3)
  const char* num_quantity;    // response quantity: "v", "i" or "-i"
  int num_a, num_b;            // its terminal pair
  const char* den_quantity;    // excitation quantity
  int den_a, den_b;            // its terminal pair
  const char* zero_quantity;   // quantity held at zero at the other port
  int zero_a, zero_b;          // its terminal pair
  int sign;                    // +1 or -1
  int num_topofun;             // topofun of the numerator
  int den_topofun;             // topofun of the denominator
};

constexpr bool is_scattering(const parameter_row& row) {
  return row.kind_code >= 12 && row.kind_code <= 19;
}

// ORDER PARAMETER: the 32 rows in evaluation and printing order.
extern const std::array<parameter_row, limits::parameter_count> parameter_table;

// Names accepted by the "p" statement, ORDER PARAMETER; 4-byte slots.
inline constexpr std::array<const char*, limits::parameter_count> parameter_names{
    "g11", "g12", "g21", "g22", "h11", "h12", "h21", "h22", "y11", "y12", "y21",
    "y22", "z11", "z12", "z21", "z22", "A",   "B",   "C",   "D",   "a",   "b",
    "c",   "d",   "s11", "s12", "s21", "s22", "f11", "f12", "f21", "f22"};
inline constexpr std::array<const char*, limits::parameter_count> parameter_alt_names{
    "G11", "G12", "G21", "G22", "H11", "H12", "H21", "H22", "Y11", "Y12", "Y21",
    "Y22", "Z11", "Z12", "Z21", "Z22", "A21", "B21", "C21", "D21", "a12", "b12",
    "c12", "d12", "S11", "S12", "S21", "S22", "F11", "F12", "F21", "F22"};

// Row selected by a "p" name (primary table first, then the alternate), or -1.
int find_parameter(const char* name);

// Port number (1 or 2) of a terminal index.
constexpr int port_of(int terminal) { return terminal < 2 ? 1 : 2; }

}  // namespace catalogue
