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

void* counted(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (!block) throw std::bad_alloc();
  if (!memory::charge_heap(malloc_usable_size(block), frontend::heap_refusal_allowed())) {
    std::free(block);
    throw std::bad_alloc();
  }
  return block;
}

void* counted_or_null(std::size_t size, std::size_t alignment) noexcept {
  try {
    return counted(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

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
