// Worker threads for the rest of a paused pruned search. The main thread
// owns the store, the console and the memory hooks; a worker only searches
// its subproblems in its own search tables and writes each accepted tree's
// term into its own record buffer, which the main thread empties in
// subproblem order.
#include "trees/parallel_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <memory>
#include <new>

#include "ground/console.h"
#include "ground/limits.h"
#include "ground/workers.h"
#include "trees/enumeration.h"
#include "trees/pruned_search.h"
#include "trees/search_split.h"

namespace trees {

namespace {

// One accepted tree's term, or (sign 0) the end of a subproblem. The
// symbol edges are a set of edge numbers: the tree's edges, and so its
// symbol edges, always come in increasing order.
using tree_record = edge_term;

constexpr std::uint32_t buffer_records = limits::worker_buffer_records;
static_assert((buffer_records & (buffer_records - 1)) == 0, "indices wrap at 2^32");

// A ring with one writer (its worker) and one reader (the main thread);
// both counters only grow. A side that has to wait raises its flag under
// the buffer's lock and looks at the other side's counter once more before
// it sleeps; the other side, after moving its counter, takes the lock and
// wakes it only when the flag is up (counters and flags in sequential
// order, so one of the two always sees the other). While both are busy a
// record costs no lock and no system call. A worker that found its buffer
// full sleeps until half of it is free again.
struct record_buffer {
  std::array<tree_record, limits::worker_buffer_records> records;
  alignas(64) std::atomic<std::uint32_t> written{0};
  std::atomic<bool> reader_sleeping{false};
  alignas(64) std::atomic<std::uint32_t> read{0};
  std::atomic<bool> writer_sleeping{false};
  std::mutex lock;
  std::condition_variable wake;
};

// The workers of one split search and what they share with the main
// thread: a record buffer each, the hand-out of the subproblems and the
// counts of their work. finish_search_in_parallel sets it up before it
// starts the team; one team runs at a time.
struct worker_team {
  std::array<record_buffer, limits::max_search_workers> buffers;
  // Worker + 1 that took subproblem k; 0 while nobody has.
  std::array<std::atomic<int>, limits::subproblem_slots> taken_by{};
  std::atomic<int> next_subproblem{0};  // the next subproblem to take
  std::atomic<bool> stopping{false};    // the main thread could not store a term: stop
  std::atomic<long> states{0};          // search states of the workers, added as each one ends
  std::atomic<long> decisions{0};       // witness decisions of the workers, likewise
  std::atomic<long> subproblems{0};     // subproblems the workers searched to their end
  int subproblem_total = 0;             // subproblems of the split
  // The main thread waits on these for a subproblem to be taken.
  std::mutex taking_lock;
  std::condition_variable taking;
};
worker_team team;

// The search state of each worker of a team, worker k's at k, reset when
// the worker starts. Apart from the team, whose condition variables are
// set up as the program starts, so that the states are zero until a worker
// uses them and take neither room in the program file nor memory before.
constinit std::array<search_state, limits::max_search_workers> worker_states{};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

constexpr std::uint32_t room_to_resume = buffer_records / 2;

void wake_if(record_buffer& buffer, std::atomic<bool>& sleeping) {
  if (!sleeping.load()) return;
  { const std::lock_guard<std::mutex> hold(buffer.lock); }
  buffer.wake.notify_one();
}

// False when the main thread stopped the search while this worker waited.
bool put(record_buffer& buffer, const tree_record& record) {
  if (team.stopping.load(std::memory_order_relaxed)) return false;
  const std::uint32_t w = buffer.written.load(std::memory_order_relaxed);
  if (w - buffer.read.load(std::memory_order_acquire) >= buffer_records) {
    std::unique_lock<std::mutex> hold(buffer.lock);
    buffer.writer_sleeping.store(true);
    for (;;) {
      if (team.stopping.load()) {
        buffer.writer_sleeping.store(false);
        return false;
      }
      if (w - buffer.read.load() <= buffer_records - room_to_resume) break;
      buffer.wake.wait(hold);
    }
    buffer.writer_sleeping.store(false);
  }
  buffer.records[w % buffer_records] = record;
  buffer.written.store(w + 1);
  wake_if(buffer, buffer.reader_sleeping);
  return true;
}

void make_record(const search_state& state, tree_record& record) {
  std::array<int, limits::node_slots> edges;
  int power = 0;
  const int count = term_of_tree(state, edges.data(), power);
  record.sign = static_cast<std::int8_t>(tree_sign_by_cycles(state));
  record.power = static_cast<limits::small_number>(power);
  record.symbol_edges = {};
  for (int k = 0; k < count; ++k) record.symbol_edges[edges[k] / 64] |= std::uint64_t{1} << (edges[k] % 64);
  record.hash = fold_hash(term_hash(count, edges.data()));
}

// One worker: takes the next subproblem until none is left, searching each
// in the worker's own search state.
void work(int worker) {
  record_buffer& buffer = team.buffers[worker];
  search_state& state = worker_states[static_cast<std::size_t>(worker)];
  state = {};
  long done = 0;
  tree_record record{};
  for (;;) {
    if (team.stopping.load(std::memory_order_acquire)) break;
    const int k = team.next_subproblem.fetch_add(1, std::memory_order_relaxed);
    if (k >= team.subproblem_total) break;
    team.taken_by[k].store(worker + 1);
    {
      const std::lock_guard<std::mutex> hold(team.taking_lock);
    }
    team.taking.notify_all();
    load_subproblem(state, k);
    next_common_tree(state);
    bool stopped = false;
    while (state.enum_state == search_phase::tree_delivered && !stopped) {
      make_record(state, record);
      stopped = !put(buffer, record);
      if (!stopped) next_common_tree(state);
    }
    if (stopped) break;
    record.sign = 0;
    if (!put(buffer, record)) break;
    ++done;
  }
  team.states.fetch_add(state.states_searched, std::memory_order_relaxed);
  team.decisions.fetch_add(state.witness_decisions, std::memory_order_relaxed);
  team.subproblems.fetch_add(done, std::memory_order_relaxed);
}

// The symbol edges of a record, in increasing order; their count.
int record_edges(const tree_record& record, std::array<int, limits::node_slots>& edges) {
  int count = 0;
  for (int word = 0; word < limits::edge_words; ++word)
    for (std::uint64_t bits = record.symbol_edges[word]; bits != 0 && count < limits::node_slots; bits &= bits - 1)
      edges[count++] = 64 * word + std::countr_zero(bits);
  return count;
}

int store_record(const tree_record& record, term_store& store) {
  std::array<int, limits::node_slots> edges;
  const int count = record_edges(record, edges);
  ++main_search.common_tree_count;
  console::progress_update(main_search.common_tree_count);
  return insert_term(record.sign, record.power, count, edges.data(), store);
}

// The main thread's current search to its end, storing each tree's term.
int store_search_here(term_store& store) {
  next_common_tree(main_search);
  while (main_search.enum_state == search_phase::tree_delivered) {
    tree_record record;
    make_record(main_search, record);
    if (store_record(record, store)) return 1;
    next_common_tree(main_search);
  }
  return 0;
}

// The subproblems one after the other on the main thread.
int search_here(term_store& store) {
  for (int k = 0; k < team.subproblem_total; ++k) {
    load_subproblem(main_search, k);
    if (store_search_here(store)) return 1;
  }
  return 0;
}

// The written count once it is past r.
std::uint32_t wait_for_records(record_buffer& buffer, std::uint32_t r) {
  for (int spin = 0; spin < 4000; ++spin) {
    const std::uint32_t w = buffer.written.load(std::memory_order_acquire);
    if (w != r) return w;
    relax();
  }
  std::unique_lock<std::mutex> hold(buffer.lock);
  buffer.reader_sleeping.store(true);
  std::uint32_t w;
  while ((w = buffer.written.load()) == r) buffer.wake.wait(hold);
  buffer.reader_sleeping.store(false);
  return w;
}

// The buffer of the worker that took subproblem k, once one has.
record_buffer& buffer_of(int k) {
  int owner = team.taken_by[k].load();
  if (owner == 0) {
    std::unique_lock<std::mutex> hold(team.taking_lock);
    while ((owner = team.taken_by[k].load()) == 0) team.taking.wait(hold);
  }
  return team.buffers[owner - 1];
}

// The records before `read` back to the buffer's worker, which is woken
// when it waits for room.
void give_back(record_buffer& buffer, std::uint32_t read) {
  buffer.read.store(read);
  if (buffer.writer_sleeping.load() && buffer.written.load() - read <= buffer_records - room_to_resume)
    wake_if(buffer, buffer.writer_sleeping);
}

// Stores subproblem k's terms as its worker delivers them.
int drain(int k, term_store& store) {
  record_buffer& buffer = buffer_of(k);
  std::uint32_t r = buffer.read.load(std::memory_order_relaxed);
  // The hashes of the records a few ahead, whose buckets and chains are
  // being fetched while the records before them are stored: only once the
  // store has outgrown the caches, and only while at least one record in
  // four brings a new term. Where the trees merge into few terms (the
  // lattices) the lookups hit rows in the cache, and the hints cost more
  // than the misses they save.
  constexpr std::uint32_t bucket_ahead = 8;
  constexpr std::uint32_t chain_ahead = 4;
  std::array<std::uint64_t, 16> ahead_hash{};
  std::array<std::uint32_t, 16> ahead_record{};
  ahead_record.fill(~0u);
  const std::int32_t terms_before = store.term_count;
  long stored = 0;
  for (;;) {
    const std::uint32_t w = wait_for_records(buffer, r);
    for (; r != w; ++r) {
      const bool hinting = store.termlist_size >= limits::prefetched_store_rows &&
                           (stored < 64 || 4 * static_cast<long>(store.term_count - terms_before) >= stored);
      if (hinting && w - r > bucket_ahead) {
        const std::uint32_t a = r + bucket_ahead;
        const tree_record& later = buffer.records[a % buffer_records];
        if (later.sign != 0) {
          std::array<int, limits::node_slots> edges;
          const int count = record_edges(later, edges);
          ahead_hash[a % 16] = term_hash(count, edges.data());
          ahead_record[a % 16] = a;
          prefetch_bucket(store, ahead_hash[a % 16]);
        }
      }
      if (hinting && w - r > chain_ahead && ahead_record[(r + chain_ahead) % 16] == r + chain_ahead)
        prefetch_chain(store, ahead_hash[(r + chain_ahead) % 16]);
      const tree_record& record = buffer.records[r % buffer_records];
      const bool end = record.sign == 0;
      const int failed = end ? 0 : store_record(record, store);
      ++stored;
      give_back(buffer, r + 1);
      if (end || failed) return failed;
    }
  }
}

// The terms of the subproblems in order, gathered for the parallel
// collection, which takes them a batch at a time; once it has ended for
// want of memory, or where it could not begin, they go through insert_term.
// Main thread only, for one split search at a time.
struct term_batch {
  std::unique_ptr<tree_record[]> records;  // limits::collection_batch records
  int gathered = 0;                        // records held
  bool together = false;                   // the parallel collection takes them
};
term_batch batch;

int store_batch(term_store& store) {
  int from = 0;
  if (batch.together) {
    int taken = 0;
    const int result = collect_in_parallel(store, batch.records.get(), batch.gathered, taken);
    main_search.common_tree_count += taken;
    console::progress_update(main_search.common_tree_count, taken);
    if (result == 1) return 1;
    from = taken;
    batch.together = result == 0;
  }
  for (int i = from; i < batch.gathered; ++i)
    if (store_record(batch.records[static_cast<std::size_t>(i)], store)) return 1;
  batch.gathered = 0;
  return 0;
}

// Gathers subproblem k's terms as its worker delivers them, handing each
// full batch over. The records read are given back to the worker before a
// batch is stored, so that it can go on meanwhile.
int gather(int k, term_store& store) {
  record_buffer& buffer = buffer_of(k);
  std::uint32_t r = buffer.read.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint32_t w = wait_for_records(buffer, r);
    while (r != w) {
      const tree_record& record = buffer.records[r % buffer_records];
      ++r;
      if (record.sign == 0) {
        give_back(buffer, r);
        return 0;
      }
      batch.records[static_cast<std::size_t>(batch.gathered++)] = record;
      if (batch.gathered == collection_batch_terms()) {
        give_back(buffer, r);
        if (store_batch(store)) return 1;
      }
    }
    give_back(buffer, r);
  }
}

// Every subproblem's terms in order; 0 = all stored.
int store_subproblems(int count, term_store& store) {
  batch.gathered = 0;
  batch.records.reset(new (std::nothrow) tree_record[limits::collection_batch]);
  batch.together = batch.records && begin_parallel_collection(store);
  int failed = 0;
  for (int k = 0; k < count && !failed; ++k)
    failed = batch.together || batch.gathered > 0 ? gather(k, store) : drain(k, store);
  if (!failed && batch.gathered > 0) failed = store_batch(store);
  end_parallel_collection(store);
  batch.records.reset();
  return failed;
}

void stop_workers(int started) {
  team.stopping.store(true);
  for (int w = 0; w < started; ++w) {
    { const std::lock_guard<std::mutex> hold(team.buffers[w].lock); }
    team.buffers[w].wake.notify_all();
  }
}

}  // namespace



int search_workers() {
  // The main thread, which stores the terms, is one of the threads.
  return std::clamp(workers::count() - 1, 0, limits::max_search_workers);
}

int finish_search_in_parallel(term_store& store) {
  const int workers = search_workers();
  const int wanted = std::min(workers * limits::subproblems_per_worker, limits::subproblem_slots);
  const int count = workers >= 1 ? split_paused_search(main_search, wanted) : -1;
  // No split: the search goes on where it paused, as on one thread.
  if (count < 0) return store_search_here(store);
  team.subproblem_total = count;
  if (count == 0) return 0;

  for (int k = 0; k < count; ++k) team.taken_by[k].store(0, std::memory_order_relaxed);
  for (int w = 0; w < workers; ++w) {
    team.buffers[w].written.store(0, std::memory_order_relaxed);
    team.buffers[w].read.store(0, std::memory_order_relaxed);
  }
  team.next_subproblem.store(0, std::memory_order_relaxed);
  team.stopping.store(false, std::memory_order_relaxed);
  team.states.store(0, std::memory_order_relaxed);
  team.decisions.store(0, std::memory_order_relaxed);
  team.subproblems.store(0, std::memory_order_relaxed);

  // Fewer workers when fewer threads can be had, or the main thread alone.
  const int started = workers::start_team(std::min(workers, count), work);
  int failed = 0;
  if (started == 0) {
    failed = search_here(store);
  } else {
    failed = store_subproblems(count, store);
    if (failed) stop_workers(started);
    workers::join_team();
    main_search.states_searched += team.states.load(std::memory_order_relaxed);
    main_search.witness_decisions += team.decisions.load(std::memory_order_relaxed);
    main_search.worker_subproblems += team.subproblems.load(std::memory_order_relaxed);
  }
  main_search.enum_state = search_phase::exhausted;
  return failed;
}

}  // namespace trees
