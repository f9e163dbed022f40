#include "evaluation/evaluate.h"
// STUB: to be written.
namespace evaluation {
void setup_topofun(int, int, int, int) {}
}  // namespace evaluation
