#include "output/results.h"
// STUB: to be written.
namespace output {
int fixup() { return 1; }
void eval_branchtag(trees::term_store&) {}
int correctunits(trees::term_store&) { return 1; }
}  // namespace output
