#include "core/worker_pool.h"

#include <memory>
#include <system_error>

WorkerPool::WorkerPool(int threads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A web build without shared memory has no threads to start: the caller does all the work.
  threads = 1;
#endif
  for (int w = 1; w < threads; ++w) {
    try {
      _threads.emplace_back([this](compat::stop_token stop) { _work(stop); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running (and the caller) do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  for (compat::jthread& t : _threads) t.request_stop();
  _wake.notify_all();
  _threads.clear();  // joins
}

void WorkerPool::_drain() {
  const std::function<void(int)>& task = *_task;
  for (int i = _next.fetch_add(1, std::memory_order_relaxed); i < _count;
       i = _next.fetch_add(1, std::memory_order_relaxed)) {
    task(i);
  }
}

void WorkerPool::_work(compat::stop_token stop) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(_mutex);
      if (!compat::wait(_wake, lock, stop, [&] { return _group != seen; })) return;  // stopped
      seen = _group;
    }
    _drain();  // _task and _count were set under the mutex before the group was announced
    {
      const std::lock_guard<std::mutex> lock(_mutex);
      if (--_busy == 0) _done.notify_one();
    }
  }
}

void WorkerPool::run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (_threads.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    _task = &task;
    _count = count;
    _next.store(0, std::memory_order_relaxed);
    _busy = static_cast<int>(_threads.size());
    ++_group;
  }
  _wake.notify_all();
  _drain();
  std::unique_lock<std::mutex> lock(_mutex);
  _done.wait(lock, [this] { return _busy == 0; });  // every worker has left this group
  _task = nullptr;
}

WorkerPool& WorkerPool::shared(int threads) {
  static std::unique_ptr<WorkerPool> pool;
  if (!pool || pool->_requested != threads) {
    pool.reset();  // joins the old threads before new ones start
    pool = std::make_unique<WorkerPool>(threads);
    pool->_requested = threads;
  }
  return *pool;
}
