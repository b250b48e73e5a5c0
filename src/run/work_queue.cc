/*
 * Runs queued work on one thread, under one mutex and one condition variable. Add numbers the
 * work, Serve takes it from the front, and WaitFor compares that number with the count done, which
 * works because order is kept.
 */
#include "run/work_queue.h"

#include <system_error>

namespace vortanelle {

WorkQueue::WorkQueue() {
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    // No thread to spare: the work is done as it is added.
  }
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  // Workers and waiters share this condition, so waking just one could wake the wrong one.
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t WorkQueue::Add(std::function<void()> work) {
  if (!thread_.joinable()) {
    ++added_;
    work();
    return ++done_;
  }
  uint64_t number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(work));
    number = ++added_;
  }
  changed_.notify_all();
  return number;
}

uint64_t WorkQueue::added() {
  std::lock_guard<std::mutex> lock(mutex_);
  return added_;
}

void WorkQueue::WaitFor(uint64_t number) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ >= number; });
}

void WorkQueue::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
    // Closing alone does not end the loop; the queue must be empty too.
    if (waiting_.empty()) return;
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    // Unlocked so that Add can go on during the work.
    lock.unlock();
    work();
    lock.lock();
    ++done_;
    changed_.notify_all();
  }
}

}  // namespace vortanelle
