// The parallel collection of a term store that is being collected
// (term_collection.h): the terms of a split search, found new or summed by
// shards on several threads. Works on the collecting store (its blocks and
// its `collection` member) and on its own shards, which it obtains and
// releases as scratch memory.
#pragma once

#include <array>
#include <cstdint>

#include "trees/term_collection.h"
#include "trees/term_store.h"

namespace trees {

// Collecting on several threads. While the search runs on worker threads,
// the main thread hands the accepted trees' terms over in batches, in the
// order of the search on one thread; each batch is split by hash among
// shards, each shard on a thread of its own finds which terms are new and
// sums the signs of the others, and the main thread then takes the new
// terms one by one in order, growing the store's blocks exactly when
// insert_term would. So every request for memory, every refusal and its
// message come at the same term as on one thread. The rows themselves are
// written when the collection ends, straight into the order that
// finish_collecting gives a store (each column sorted, the rows in column
// order), which then has nothing left to sort; where the scratch for that
// cannot be had, they are written as they come and finish_collecting sorts
// them, with the same result.
//
// A term of a tree: its symbol edges as a set (bit e % 64 of word e / 64),
// the term_hash of those edges folded to 32 bits (fold_hash), the sign and
// the power of s.
struct edge_term {
  std::array<std::uint64_t, limits::edge_words> symbol_edges;
  std::uint32_t hash;
  std::int8_t sign;
  limits::small_number power;
};
inline std::uint32_t fold_hash(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }
// Starts the collection on a collecting store; false (nothing changed) when
// it cannot run, for want of memory or because the store is not being
// collected: the terms then go through insert_term.
bool begin_parallel_collection(term_store& store);
// Takes terms[0 .. n-1] in order. 0 = all taken; 1 = growing the store
// failed at terms[taken - 1] (the terms after it are not taken), as
// insert_term fails; 2 = the collection ran out of memory of its own
// before terms[taken] and has ended, the store holding every term before
// it: the rest go through insert_term.
int collect_in_parallel(term_store& store, const edge_term* terms, int n, int& taken);
// Writes the rows into the store and releases the collection's memory;
// the store then goes on being collected as usual. Also after a failure.
void end_parallel_collection(term_store& store);
// Ends the parallel collection of `store` (of any store when null) without
// writing a row and releases its shards; for a store whose blocks are
// released. Does nothing when no such collection runs. Without a store (the
// process reset) the blocks granted under the test controls count from 0.
void release_parallel_collection(const term_store* store = nullptr);

}  // namespace trees
