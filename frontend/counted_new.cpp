// The front end's global operator new and delete: the C library's
// allocator, with every block's usable size charged to the memory budget
// (see heap_budget.h). Linked into the program alone, never into the
// filters or the test programs.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "frontend/heap_budget.h"
#include "ground/memory.h"

namespace {

// A block of `size` bytes charged to the budget; null when the C library
// has none or the budget refuses it (which it may only where may_refuse).
void* charged(std::size_t size, std::size_t alignment, bool may_refuse) noexcept {
  if (size == 0) size = 1;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block && !memory::charge_heap(malloc_usable_size(block), may_refuse)) {
    std::free(block);
    return nullptr;
  }
  return block;
}

void* counted(std::size_t size, std::size_t alignment) {
  void* block = charged(size, alignment, frontend::heap_refusal_allowed());
  if (!block) throw std::bad_alloc();
  return block;
}

// The nothrow forms may refuse on any thread: their callers (the print
// buffers and the search's batch of trees among them) take another path
// when they get null.
void* counted_or_null(std::size_t size, std::size_t alignment) noexcept { return charged(size, alignment, true); }

void uncounted(void* block) noexcept {
  if (!block) return;
  memory::discharge_heap(malloc_usable_size(block));
  std::free(block);
}

constexpr std::size_t plain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return counted(size, plain); }
void* operator new[](std::size_t size) { return counted(size, plain); }
void* operator new(std::size_t size, std::align_val_t a) { return counted(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_or_null(size, plain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_or_null(size, plain); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_or_null(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_or_null(size, static_cast<std::size_t>(a));
}

void operator delete(void* block) noexcept { uncounted(block); }
void operator delete[](void* block) noexcept { uncounted(block); }
void operator delete(void* block, std::size_t) noexcept { uncounted(block); }
void operator delete[](void* block, std::size_t) noexcept { uncounted(block); }
void operator delete(void* block, std::align_val_t) noexcept { uncounted(block); }
void operator delete[](void* block, std::align_val_t) noexcept { uncounted(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { uncounted(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { uncounted(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { uncounted(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { uncounted(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { uncounted(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { uncounted(block); }
