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

}  // namespace

int count() {
  int threads = thread_limit;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, limits::max_workers);
}

void set_limit(int threads) { thread_limit = threads > 0 ? threads : built_limit; }

void run_parts(int parts, const std::function<void(int)>& task) {
  const int threads = std::min(count(), parts);
  if (threads <= 1) {
    for (int i = 0; i < parts; ++i) task(i);
    return;
  }
  std::atomic<int> next{0};
  auto drain = [&](bool counted) {
    for (int i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
      task(i);
      if (counted) elsewhere.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::array<std::thread, limits::max_workers> pool;
  int started = 0;
  for (; started < threads - 1; ++started) {
    try {
      pool[static_cast<std::size_t>(started)] = std::thread(drain, true);
    } catch (...) {
      break;  // no more threads to be had: the caller does the rest
    }
  }
  drain(false);
  for (int t = 0; t < started; ++t) pool[static_cast<std::size_t>(t)].join();
}

long parts_run_elsewhere() { return elsewhere.load(); }

}  // namespace workers
