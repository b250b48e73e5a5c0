#include "run/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vortanelle {
namespace {

TEST(WorkerPoolTest, EveryPartIsDoneOnceInEveryCall) {
  for (int threads : {1, 2, 4, 8}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    for (int parts : {0, 1, 3, 64}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << parts << " parts");
      // Calls one straight after another, as the rounds of a pass make.
      for (int call = 0; call < 200; ++call) {
        std::vector<std::atomic<int>> done(parts);
        pool.ForEach(parts, [&](int part) { ++done[part]; });
        for (int part = 0; part < parts; ++part) ASSERT_EQ(done[part].load(), 1) << part;
      }
    }
  }
}

// Each part waits until every thread holds one: only a pool whose threads
// all take part gets through (or the wait gives up, after seconds).
bool AllThreadsWorkAtOnce(WorkerPool& pool) {
  const int threads = pool.size();
  std::atomic<int> arrived{0};
  std::atomic<bool> together{true};
  pool.ForEach(threads, [&](int) {
    ++arrived;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (arrived.load() < threads) {
      if (std::chrono::steady_clock::now() > until) {
        together = false;
        return;
      }
      std::this_thread::yield();
    }
  });
  return together;
}

TEST(WorkerPoolTest, ThreadsShareTheWorkAgainAfterSleeping) {
  WorkerPool pool(4);
  EXPECT_TRUE(AllThreadsWorkAtOnce(pool));
  // Long enough that the idle threads stop looking and sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(AllThreadsWorkAtOnce(pool));
}

TEST(WorkerPoolTest, AnExceptionIsThrownAgainOnceThePartsAreDone) {
  WorkerPool pool(4);
  std::atomic<int> done{0};
  EXPECT_THROW(pool.ForEach(16,
                            [&](int part) {
                              if (part == 5) throw std::runtime_error("part 5");
                              ++done;
                            }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 15);
  // The pool is still whole.
  std::atomic<int> again{0};
  pool.ForEach(8, [&](int) { ++again; });
  EXPECT_EQ(again.load(), 8);
}

}  // namespace
}  // namespace vortanelle
