#include "output/results.h"
// STUB: to be written.
namespace output {
std::array<std::int32_t, limits::symbols> cancel_exponents{};
std::int32_t cancel_sign = -1;
std::int32_t cancel_gcd = 0;
std::int32_t lowest_power = 0;
int print_tree_buf(int, int, int) { return 1; }
int copy_term_store(int, int, int) { return 1; }
void combineinit() {}
}  // namespace output
