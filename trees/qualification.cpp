#include "trees/enumeration.h"
// STUB: to be written.
namespace trees {
bool qualify_tree() { return false; }
void tree_permutation(int, const int*, const int*, const int*, int*) {}
int tree_sign() { return 1; }
}  // namespace trees
