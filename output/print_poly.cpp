#include "output/results.h"
// STUB: to be written.
namespace output {
void print_poly(const trees::term_store&) {}
}  // namespace output
