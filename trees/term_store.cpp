#include "trees/term_store.h"
// STUB: to be written.
namespace trees {
std::array<term_store, limits::store_slots> term_stores{};
std::array<int, limits::topofun_count> topofun_evaluated{};
int alloc_term_store(term_store&) { return 1; }
void free_term_store(term_store&) {}
int insert_term(int, int, int, const int*, term_store&) { return 1; }
int grow_poly(term_store&) { return 1; }
int resize_rows(std::int32_t&, void*&, std::size_t, void**, std::size_t) { return 1; }
void reset_term_stores() {}
}  // namespace trees
