#include "sparam/embedding.h"
// STUB: to be written.
namespace sparam {
int conjugate_normalizing_networks() { return 1; }
void negate_passive_element(int) {}
void negate_active_element(int) {}
}  // namespace sparam
