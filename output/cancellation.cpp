#include "output/results.h"
// STUB: to be written.
namespace output {
void makecancellationlist(trees::term_store&) {}
void evaluateliterals(trees::term_store&) {}
}  // namespace output
