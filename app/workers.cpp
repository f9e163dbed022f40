#include "app/workers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "app/limits.h"

namespace workers {

namespace {

#ifdef BRANTEL_WORKER_LIMIT
constexpr int built_limit = BRANTEL_WORKER_LIMIT;
#else
constexpr int built_limit = 0;
#endif

int thread_limit = built_limit;
std::atomic<long> elsewhere{0};

// The waiting threads. Thread i sleeps until the caller raises its count
// of handed-out work, go[i]; when it is done it counts itself off in
// `running`, and the caller waits for that count to reach 0. The pool is
// never released: its threads wait on it until the process ends.
struct pool {
  std::array<std::atomic<unsigned>, limits::max_workers> go{};
  int threads = 0;  // started so far
  std::atomic<bool> taken{false};
  // The work in hand: a team runs task(i) once on thread i; otherwise
  // every thread takes parts from `next` until none is left.
  const std::function<void(int)>* task = nullptr;
  std::function<void(int)> team_task;  // a team's own copy: its caller goes on
  bool team = false;
  int parts = 0;
  std::atomic<int> next{0};
  std::atomic<int> running{0};
};

pool& the_pool() {
  static pool* const threads = new pool;
  return *threads;
}

void take_parts(pool& p, bool counted) {
  for (int i = p.next.fetch_add(1); i < p.parts; i = p.next.fetch_add(1)) {
    (*p.task)(i);
    if (counted) elsewhere.fetch_add(1, std::memory_order_relaxed);
  }
}

void serve(pool& p, int index) {
  std::atomic<unsigned>& go = p.go[static_cast<std::size_t>(index)];
  for (unsigned seen = 0;; ++seen) {
    go.wait(seen);
    if (p.team) {
      (*p.task)(index);
      elsewhere.fetch_add(1, std::memory_order_relaxed);
    } else {
      take_parts(p, true);
    }
    if (p.running.fetch_sub(1) == 1) p.running.notify_all();
  }
}

// Takes the pool for up to `wanted` threads, starting those that do not
// run yet; the number of threads that can be had (0 = none, the pool
// untouched).
int take(int wanted) {
  pool& p = the_pool();
  if (wanted <= 0 || p.taken.exchange(true)) return 0;
  wanted = std::min(wanted, limits::max_workers);
  while (p.threads < wanted) {
    try {
      std::thread(serve, std::ref(p), p.threads).detach();
    } catch (...) {
      break;  // no more threads to be had
    }
    ++p.threads;
  }
  const int had = std::min(wanted, p.threads);
  if (had == 0) p.taken.store(false);
  return had;
}

void hand_out(pool& p, int threads, const std::function<void(int)>& task, bool team, int parts) {
  p.task = &task;
  p.team = team;
  p.parts = parts;
  p.next.store(0);
  p.running.store(threads);
  for (int t = 0; t < threads; ++t) {
    std::atomic<unsigned>& go = p.go[static_cast<std::size_t>(t)];
    go.fetch_add(1);
    go.notify_one();
  }
}

void wait_for_threads(pool& p) {
  for (int left = p.running.load(); left != 0; left = p.running.load()) p.running.wait(left);
  p.task = nullptr;
  p.team_task = nullptr;
  p.taken.store(false);
}

}  // namespace

int count() {
  int threads = thread_limit;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, limits::max_workers);
}

void set_limit(int threads) { thread_limit = threads > 0 ? threads : built_limit; }

void run_parts(int parts, const std::function<void(int)>& task) {
  const int helpers = std::min(count(), parts) - 1;
  const int had = helpers > 0 ? take(helpers) : 0;
  if (had == 0) {
    for (int i = 0; i < parts; ++i) task(i);
    return;
  }
  pool& p = the_pool();
  hand_out(p, had, task, false, parts);
  take_parts(p, false);
  wait_for_threads(p);
}

int start_team(int members, const std::function<void(int)>& task) {
  const int had = take(members);
  if (had > 0) {
    pool& p = the_pool();
    p.team_task = task;
    hand_out(p, had, p.team_task, true, had);
  }
  return had;
}

void join_team() {
  pool& p = the_pool();
  if (p.taken.load()) wait_for_threads(p);
}

long parts_run_elsewhere() { return elsewhere.load(); }

}  // namespace workers
