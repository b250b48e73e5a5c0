// Work for one thread of its own, done in the order it is handed over
// while the caller goes on.
#ifndef VORTANELLE_RUN_WORK_QUEUE_H_
#define VORTANELLE_RUN_WORK_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vortanelle {

class WorkQueue {
 public:
  // Starts the thread; where none can be had, Add does the work itself.
  WorkQueue();
  // Does what is left, then ends the thread.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Hands the work over and gives its number: 1 for the first. The work
  // must not throw.
  uint64_t Add(std::function<void()> work);
  // Returns once the work numbered `number` and all before it are done.
  void WaitFor(uint64_t number);
  // The number of the last work handed over.
  uint64_t added();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  uint64_t added_ = 0;
  uint64_t done_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_WORK_QUEUE_H_
