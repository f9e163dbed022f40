#include "ground/workers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "ground/limits.h"

namespace workers {

namespace {

#ifdef BRANTEL_WORKER_LIMIT
constexpr int built_limit = BRANTEL_WORKER_LIMIT;
#else
constexpr int built_limit = 0;
#endif

// What the pool is told and what it counts, for every thread to read.
struct pool_figures {
  int thread_limit = built_limit;     // threads to use, 0 = the machine's
  std::atomic<long> elsewhere{0};     // parts run on a thread other than their caller's
};
pool_figures figures;

// A piece of work: a team runs task(m) once on its m-th thread; otherwise
// every thread takes parts from `next` until none is left. `running`
// counts the threads still at it.
struct job {
  const std::function<void(int)>* task = nullptr;
  bool team = false;
  int parts = 0;
  std::atomic<int> next{0};
  std::atomic<int> running{0};
};

// The waiting threads. Thread i sleeps until its count of handed-out work,
// go[i], rises; it then runs its part of the job it was given, returns
// itself to the idle ones and counts itself off the job. The pool is never
// released: its threads wait on it until the process ends.
struct pool {
  std::mutex lock;  // guards threads, idle and given
  int threads = 0;  // started so far
  std::array<bool, limits::max_workers> idle{};
  std::array<job*, limits::max_workers> given{};
  std::array<int, limits::max_workers> member{};  // place in a team
  std::array<std::atomic<unsigned>, limits::max_workers> go{};
  // The one team that may run, with its own copy of the task.
  job team;
  std::function<void(int)> team_task;
  bool team_running = false;
};

pool& the_pool() {
  static pool* const threads = new pool;
  return *threads;
}

// What a thread is doing. in_part is true while it runs a part: work it
// hands out itself runs on it, so that parts within parts never wait for
// threads.
struct thread_role {
  bool in_part = false;
};
thread_local thread_role this_thread;

void take_parts(job& j, bool counted) {
  for (int i = j.next.fetch_add(1); i < j.parts; i = j.next.fetch_add(1)) {
    (*j.task)(i);
    if (counted) figures.elsewhere.fetch_add(1, std::memory_order_relaxed);
  }
}

void serve(pool& p, int index) {
  const auto i = static_cast<std::size_t>(index);
  this_thread.in_part = true;
  for (unsigned seen = 0;; ++seen) {
    p.go[i].wait(seen);
    job* j;
    int m;
    {
      const std::lock_guard<std::mutex> hold(p.lock);
      j = p.given[i];
      m = p.member[i];
    }
    if (j->team) {
      (*j->task)(m);
      figures.elsewhere.fetch_add(1, std::memory_order_relaxed);
    } else {
      take_parts(*j, true);
    }
    {
      const std::lock_guard<std::mutex> hold(p.lock);
      p.idle[i] = true;
    }
    if (j->running.fetch_sub(1) == 1) j->running.notify_all();
  }
}

// Gives job j up to `wanted` threads, idle ones first, then new ones, and
// sets them going; the number given (0 = none could be had).
int give(pool& p, job& j, int wanted) {
  std::array<int, limits::max_workers> chosen{};
  int had = 0;
  {
    const std::lock_guard<std::mutex> hold(p.lock);
    for (int t = 0; t < p.threads && had < wanted; ++t)
      if (p.idle[static_cast<std::size_t>(t)]) chosen[static_cast<std::size_t>(had++)] = t;
    while (had < wanted && p.threads < limits::max_workers) {
      try {
        std::thread(serve, std::ref(p), p.threads).detach();
      } catch (...) {
        break;  // no more threads to be had
      }
      chosen[static_cast<std::size_t>(had++)] = p.threads++;
    }
    for (int k = 0; k < had; ++k) {
      const auto t = static_cast<std::size_t>(chosen[static_cast<std::size_t>(k)]);
      p.idle[t] = false;
      p.given[t] = &j;
      p.member[t] = k;
    }
  }
  j.running.store(had);
  for (int k = 0; k < had; ++k) {
    std::atomic<unsigned>& go = p.go[static_cast<std::size_t>(chosen[static_cast<std::size_t>(k)])];
    go.fetch_add(1);
    go.notify_one();
  }
  return had;
}

void wait_for(job& j) {
  for (int left = j.running.load(); left != 0; left = j.running.load()) j.running.wait(left);
}

}  // namespace

int count() {
  int threads = figures.thread_limit;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, limits::max_workers);
}

void set_limit(int threads) { figures.thread_limit = threads > 0 ? threads : built_limit; }

void run_parts(int parts, const std::function<void(int)>& task) {
  const int helpers = this_thread.in_part ? 0 : std::min(count(), parts) - 1;
  job j;
  j.task = &task;
  j.parts = parts;
  const int had = helpers > 0 ? give(the_pool(), j, helpers) : 0;
  const bool was_in_part = this_thread.in_part;
  this_thread.in_part = true;
  take_parts(j, false);
  this_thread.in_part = was_in_part;
  if (had > 0) wait_for(j);
}

int start_team(int members, const std::function<void(int)>& task) {
  pool& p = the_pool();
  if (this_thread.in_part || p.team_running || members <= 0) return 0;
  p.team_task = task;
  p.team.task = &p.team_task;
  p.team.team = true;
  p.team.parts = members;
  const int had = give(p, p.team, std::min(members, limits::max_workers));
  p.team_running = had > 0;
  return had;
}

void join_team() {
  pool& p = the_pool();
  if (!p.team_running) return;
  wait_for(p.team);
  p.team_running = false;
  p.team_task = nullptr;
}

long parts_run_elsewhere() { return figures.elsewhere.load(); }

}  // namespace workers
