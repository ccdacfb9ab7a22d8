/*
 * Checks that a worker pool calls the task once per index and returns from run only when all are
 * done, and that the shared pool matches the size asked for.
 */
#include "core/worker_pool.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WorkerPool, RunsEveryIndexExactlyOnceAndWaitsForAll) {
  for (const int threads : {1, 2, 3, 8}) {
    WorkerPool pool(threads);
    EXPECT_GE(pool.thread_count(), 1);
    // A pool may hold fewer threads than asked for, so only the bounds are checked.
    EXPECT_LE(pool.thread_count(), threads);
    for (const int count : {0, 1, 7, 50, 333}) {
      // Each task writes only its own slot, as the chunk tasks do; the caller reads them all
      // once run returns.
      std::vector<int> hits(static_cast<std::size_t>(count), 0);
      // A default-constructed id belongs to no thread, so a slot still holding one shows that its
      // task never ran.
      std::vector<std::thread::id> who(static_cast<std::size_t>(count));
      pool.run(count, [&](int i) {
        hits[static_cast<std::size_t>(i)] += 1;
        who[static_cast<std::size_t>(i)] = std::this_thread::get_id();
      });
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(hits[static_cast<std::size_t>(i)], 1) << threads << " threads, " << count << " tasks";
        ASSERT_NE(who[static_cast<std::size_t>(i)], std::thread::id()) << i;
      }
    }
  }
}

TEST(WorkerPool, OneThreadRunsInOrderOnTheCaller) {
  WorkerPool pool(1);
  // Needs no lock, since the tasks run one after another on the calling thread.
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  pool.run(5, [&](int i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    order.push_back(i);
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkerPool, SharedPoolFollowsTheAskedSize) {
  WorkerPool& two = WorkerPool::shared(2);
  // Compares addresses: the same size must give the same pool object.
  EXPECT_EQ(&WorkerPool::shared(2), &two);
  EXPECT_LE(WorkerPool::shared(3).thread_count(), 3);
  EXPECT_EQ(WorkerPool::shared(1).thread_count(), 1);
}

}  // namespace
