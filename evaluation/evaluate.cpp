#include "evaluation/evaluate.h"
// STUB: to be written.
namespace evaluation {
int formula_tag = 0;
void evaluate_functions() {}
void release_topofun_stores() {}
void reset_evaluation_state() { formula_tag = 0; }
}  // namespace evaluation
