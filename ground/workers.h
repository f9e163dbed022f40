// Worker threads for work that falls into independent parts, such as the
// columns of a term store: each part is run exactly once, and what a part
// computes must not depend on which thread runs it or when, so the result
// is the same with any number of threads.
//
// The threads are started once, when first needed, and then wait for work
// for the rest of the process: starting and ending threads for every short
// piece of work would cost more than many of the pieces themselves. Work
// handed out while a team runs goes to other threads; work handed out from
// inside a part runs on the thread of that part.
#pragma once

#include <functional>

namespace workers {

// Threads to use: the machine's hardware threads, capped by
// limits::max_workers, or the limit set by set_limit.
int count();

// 0 = the machine; 1 keeps everything on the calling thread. For tests
// and for a one-thread build of the programs (BRANTEL_WORKER_LIMIT).
void set_limit(int threads);

// Runs task(0) .. task(parts - 1), each once, on up to count() threads, the
// calling thread among them, and returns when all have run. Parts are taken
// in increasing order. When no further thread can be had the calling
// thread runs the rest itself.
void run_parts(int parts, const std::function<void(int)>& task);

// Starts task(0) .. task(m - 1) at once, each on a thread of its own other
// than the caller's, for the largest m <= members that threads can be had
// for, and returns m (the task is copied, so a temporary will do); the
// caller goes on meanwhile and must call
// join_team() before it starts another team. 0 = nothing runs (no thread
// could be had, a team runs already, or the caller runs a part).
int start_team(int members, const std::function<void(int)>& task);
void join_team();

// Parts run by threads other than the caller's since the program started;
// the tests' evidence that work was really split.
long parts_run_elsewhere();

}  // namespace workers
