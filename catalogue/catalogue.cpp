/*
 * Supplies the fixed table of parameter functions and turns a name into a row number of that
 * table. The row number is the common key: the same position selects the entry in parameter_table,
 * in both name lists and in the evaluation's selection flags, so a row moved in one place must
 * move in all of them. kind_code is separate from the position; row 0 carries code 20, for
 * instance. The scattering rows leave their quantity fields blank, because their header prints
 * only the subscripts and the normalization.
 */
#include "catalogue/catalogue.h"

#include <cstring>

namespace catalogue {

namespace {
constexpr int I = 0, J = 1, K = 2, L = 3;
}

// ORDER PARAMETER.
const std::array<parameter_row, limits::parameter_count> parameter_table{{
    {20, "g", I, J, I, J, "i", I, J, "v", I, J, "i", K, L, +1, V, Wijij},
    {3, "g", I, J, K, L, "i", I, J, "i", K, L, "v", I, J, -1, Wklij, Wijij},
    {0, "g", K, L, I, J, "v", K, L, "v", I, J, "i", K, L, +1, Wijkl, Wijij},
    {21, "g", K, L, K, L, "v", K, L, "i", K, L, "v", I, J, +1, Uijkl, Wijij},
    {22, "h", I, J, I, J, "v", I, J, "i", I, J, "v", K, L, +1, Uijkl, Wklkl},
    {1, "h", I, J, K, L, "v", I, J, "v", K, L, "i", I, J, +1, Wklij, Wklkl},
    {2, "h", K, L, I, J, "i", K, L, "i", I, J, "v", K, L, -1, Wijkl, Wklkl},
    {23, "h", K, L, K, L, "i", K, L, "v", K, L, "i", I, J, +1, V, Wklkl},
    {4, "y", I, J, I, J, "i", I, J, "v", I, J, "v", K, L, +1, Wklkl, Uijkl},
    {6, "y", I, J, K, L, "i", I, J, "v", K, L, "v", I, J, -1, Wklij, Uijkl},
    {5, "y", K, L, I, J, "i", K, L, "v", I, J, "v", K, L, -1, Wijkl, Uijkl},
    {7, "y", K, L, K, L, "i", K, L, "v", K, L, "v", I, J, +1, Wijij, Uijkl},
    {8, "z", I, J, I, J, "v", I, J, "i", I, J, "i", K, L, +1, Wijij, V},
    {10, "z", I, J, K, L, "v", I, J, "i", K, L, "i", I, J, +1, Wklij, V},
    {9, "z", K, L, I, J, "v", K, L, "i", I, J, "i", K, L, +1, Wijkl, V},
    {11, "z", K, L, K, L, "v", K, L, "i", K, L, "i", I, J, +1, Wklkl, V},
    {24, "A", K, L, I, J, "v", I, J, "v", K, L, "i", K, L, +1, Wijij, Wijkl},
    {25, "B", K, L, I, J, "v", I, J, "-i", K, L, "v", K, L, +1, Uijkl, Wijkl},
    {26, "C", K, L, I, J, "i", I, J, "v", K, L, "i", K, L, +1, V, Wijkl},
    {27, "D", K, L, I, J, "i", I, J, "-i", K, L, "v", K, L, +1, Wklkl, Wijkl},
    {28, "a", I, J, K, L, "v", K, L, "v", I, J, "i", I, J, +1, Wklkl, Wklij},
    {29, "b", I, J, K, L, "v", K, L, "-i", I, J, "v", I, J, +1, Uijkl, Wklij},
    {30, "c", I, J, K, L, "i", K, L, "v", I, J, "i", I, J, +1, V, Wklij},
    {31, "d", I, J, K, L, "i", K, L, "-i", I, J, "v", I, J, +1, Wijij, Wklij},
    {12, "s", I, J, I, J, " ", 0, 0, " ", 0, 0, " ", 0, 0, -1, Wklkl, unconjugated_Uijkl},
    {13, "s", I, J, K, L, " ", 0, 0, " ", 0, 0, " ", 0, 0, +1, Wklij, unconjugated_Uijkl},
    {14, "s", K, L, I, J, " ", 0, 0, " ", 0, 0, " ", 0, 0, +1, Wijkl, unconjugated_Uijkl},
    {15, "s", K, L, K, L, " ", 0, 0, " ", 0, 0, " ", 0, 0, -1, Wijij, unconjugated_Uijkl},
    {16, "F", I, J, I, J, " ", 0, 0, " ", 0, 0, " ", 0, 0, -1, V, unconjugated_Wijkl},
    {17, "F", I, J, K, L, " ", 0, 0, " ", 0, 0, " ", 0, 0, -1, Wklkl, unconjugated_Wijkl},
    {18, "F", K, L, I, J, " ", 0, 0, " ", 0, 0, " ", 0, 0, +1, Wijij, unconjugated_Wijkl},
    {19, "F", K, L, K, L, " ", 0, 0, " ", 0, 0, " ", 0, 0, +1, Uijkl, unconjugated_Wijkl},
}};

// The match is exact and case-sensitive, which keeps "A" (row 16) apart from "a" (row 20). The
// name must be a null-terminated string.
int find_parameter(const char* name) {
  for (int row = 0; row < limits::parameter_count; ++row)
    if (std::strcmp(parameter_names[row], name) == 0) return row;
  // Reached only when no primary name fits: "G21" fails above and gives row 2 here, the same as
  // "g21".
  for (int row = 0; row < limits::parameter_count; ++row)
    if (std::strcmp(parameter_alt_names[row], name) == 0) return row;
  // Not a usable index, so test for it before reading a table.
  return -1;
}

}  // namespace catalogue
