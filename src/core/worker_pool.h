// WorkerPool: a few threads that run one indexed group of tasks at a time, with the calling
// thread taking part. The world builder meshes a level's chunks on it; nothing else in the
// game runs off the main thread.
//
// The threads live as long as the pool (the shared pool: the whole run), so each level's
// meshing reuses warm threads and their allocator arenas instead of starting cold ones.
// Tasks are handed out one index at a time, so a slower thread simply takes fewer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/compat.h"

class WorkerPool {
 public:
  // `threads` in all, the calling thread included; 1 runs everything on the caller. Fewer
  // may start if the system refuses a thread.
  explicit WorkerPool(int threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  int thread_count() const { return static_cast<int>(_threads.size()) + 1; }

  // Runs task(i) for every i in [0, count), in any order and on any of the threads, and
  // returns once all have finished; everything the tasks wrote is then visible to the
  // caller. One group at a time: call from one thread only.
  void run(int count, const std::function<void(int)>& task);

  // The program-wide pool with this many threads, made (or remade for another size) on
  // first use. Main thread only.
  static WorkerPool& shared(int threads);

 private:
  void _work(compat::stop_token stop);
  void _drain();

  std::vector<compat::jthread> _threads;
  std::mutex _mutex;
  std::condition_variable_any _wake;  // a new group, or stop
  std::condition_variable _done;      // the last worker has left the group
  const std::function<void(int)>* _task = nullptr;
  int _count = 0;
  std::uint64_t _group = 0;  // bumped for every group
  int _busy = 0;             // workers still in the current group
  std::atomic<int> _next{0}; // the next index to hand out
  int _requested = 0;        // the size shared() was asked for
};
