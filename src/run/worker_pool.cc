#include "run/worker_pool.h"

#include <chrono>
#include <system_error>

namespace vortanelle {
namespace {

// How long a thread with nothing to do keeps looking for more before it
// sleeps: a pass hands out work every fraction of a millisecond, and
// waking a sleeping thread costs more than that on some systems.
constexpr auto kSpinTime = std::chrono::microseconds(1500);

// Calls `done` until it is true or kSpinTime has passed; true if it was.
template <class Done>
bool SpinUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (int i = 0;; ++i) {
    if (done()) return true;
    if (i % 64 == 63) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
  }
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;  // the caller and the threads so far do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::ForEach(int parts, const std::function<void(int)>& work) {
  Job job;
  job.work = &work;
  job.parts = parts;
  job_.store(&job);
  round_.fetch_add(1);
  if (sleepers_.load() > 0) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
  TakeParts(job);
  WaitUntilDone(job);
  // No thread may still hold the job once it goes.
  job_.store(nullptr);
  while (!SpinUntil([this] { return active_.load() == 0; })) {
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

void WorkerPool::Serve() {
  uint64_t served = 0;
  while (WaitForRound(served)) {
    served = round_.load();
    active_.fetch_add(1);
    if (Job* job = job_.load()) TakeParts(*job);
    active_.fetch_sub(1);
  }
}

// False once the pool closes.
bool WorkerPool::WaitForRound(uint64_t served) {
  auto ready = [&] { return closing_.load() || round_.load() != served; };
  if (!SpinUntil(ready)) {
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, ready);
    sleepers_.fetch_sub(1);
  }
  return !closing_.load();
}

void WorkerPool::TakeParts(Job& job) {
  for (int part = job.next.fetch_add(1); part < job.parts; part = job.next.fetch_add(1)) {
    try {
      (*job.work)(part);
    } catch (...) {
      std::lock_guard<std::mutex> lock(job.failed);
      if (!job.failure) job.failure = std::current_exception();
    }
    if (job.done.fetch_add(1) + 1 == job.parts) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      done_.notify_all();
    }
  }
}

void WorkerPool::WaitUntilDone(Job& job) {
  auto done = [&job] { return job.done.load() == job.parts; };
  if (SpinUntil(done)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, done);
}

}  // namespace vortanelle
