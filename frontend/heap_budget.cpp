/*
 * Keeps one flag per thread, which nested heap_refusal objects set and restore, and words the
 * budget messages from memory::budget().
 */
#include "frontend/heap_budget.h"

#include <cstdint>

#include "ground/memory.h"

namespace frontend {

namespace {

constinit thread_local bool refusal_allowed = false;

}  // namespace

bool heap_refusal_allowed() { return refusal_allowed; }

// The initializer saves the old flag before the body overwrites it, so nested guards must end in
// reverse order.
heap_refusal::heap_refusal(bool allow) : previous_(refusal_allowed) { refusal_allowed = allow; }

heap_refusal::~heap_refusal() { refusal_allowed = previous_; }

std::string budget_words() {
  const std::size_t budget = memory::budget();
  if (budget == SIZE_MAX) return {};
  // The shift rounds down: 1572864 bytes read as 1 MB.
  return "the memory budget of " + std::to_string(budget >> 20) + " MB";
}

std::string exhausted_message() {
  const std::string budget = budget_words();
  if (budget.empty()) return "out of memory";
  return budget + " is exhausted (set BRANTEL_MEMORY_LIMIT to raise it)";
}

}  // namespace frontend
