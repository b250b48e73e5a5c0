/*
 * Checks the order of work, waiting by number, and the emptying of the queue on destruction.
 */
#include "run/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vortanelle {
namespace {

TEST(WorkQueueTest, WorkIsDoneInTheOrderItWasAdded) {
  WorkQueue queue;
  // Needs no lock: one thread at a time appends, and WaitFor returns only after the last append.
  std::vector<int> done;
  uint64_t last = 0;
  for (int i = 1; i <= 1000; ++i) {
    const uint64_t number = queue.Add([&done, i] { done.push_back(i); });
    EXPECT_EQ(number, static_cast<uint64_t>(i));
    last = number;
  }
  queue.WaitFor(last);
  ASSERT_EQ(done.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(done[i], i + 1);
}

TEST(WorkQueueTest, WaitingForOneWaitsForThoseBeforeIt) {
  WorkQueue queue;
  std::atomic<int> done{0};
  // The first work is slow: a wait that did not wait would find it undone.
  queue.Add([&done] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++done;
  });
  for (int i = 0; i < 49; ++i) queue.Add([&done] { ++done; });
  const uint64_t mark = queue.Add([&done] { ++done; });
  queue.WaitFor(mark);
  // One slow work, 49 quick ones and the marked one make 51.
  EXPECT_EQ(done.load(), 51);
}

TEST(WorkQueueTest, WorkLeftIsDoneBeforeTheQueueGoes) {
  // Declared outside the block so that it outlives the queue, whose destructor still runs work
  // that uses it.
  std::atomic<int> done{0};
  {
    WorkQueue queue;
    for (int i = 0; i < 100; ++i) queue.Add([&done] { ++done; });
  }
  EXPECT_EQ(done.load(), 100);
}

}  // namespace
}  // namespace vortanelle
