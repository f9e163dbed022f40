#include "help/help_text.h"
// STUB: to be written.
namespace help {
void print_help() {}
}  // namespace help
