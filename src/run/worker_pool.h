// A few threads that share the parts of one piece of processor work.
#ifndef VORTANELLE_RUN_WORKER_POOL_H_
#define VORTANELLE_RUN_WORKER_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vortanelle {

class WorkerPool {
 public:
  // `threads` in all, the caller's among them. Fewer take part when the
  // system gives no more (a user at the limit of its processes); with
  // none to spare, the caller does every part itself.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads that take part, the caller's included.
  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls work(0) to work(parts - 1), each once, spread over the threads,
  // and returns when all have returned. An exception that one throws is
  // thrown again here, once the others are done.
  void ForEach(int parts, const std::function<void(int)>& work);

 private:
  // One call of ForEach, on the caller's stack; a thread takes its parts
  // only while counted in active_, which ForEach waits to see at 0 before
  // the job goes.
  struct Job {
    const std::function<void(int)>* work = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex failed;
    std::exception_ptr failure;
  };

  void Serve();
  bool WaitForRound(uint64_t served);
  void TakeParts(Job& job);
  void WaitUntilDone(Job& job);

  std::vector<std::thread> threads_;
  std::atomic<Job*> job_{nullptr};
  std::atomic<uint64_t> round_{0};  // counts the calls of ForEach
  std::atomic<int> active_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_WORKER_POOL_H_
