#include "run/run_platform.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

const char* TextLineEnd() { return "\n"; }

// Above the largest buffer a run takes, so that none is mapped apart and
// unmapped when freed.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  constexpr int kLargestKept = 16 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestKept);
  mallopt(M_TRIM_THRESHOLD, 2 * kLargestKept);
#endif
}

namespace {

constexpr size_t kPage = 4096;
constexpr int kWarmingThreads = 8;

void TouchPages(char* from, char* to) {
  for (char* page = from; page < to; page += kPage) *page = 0;
}

}  // namespace

// Below the size that the allocator maps apart, so that the block comes
// from, and goes back to, the memory it keeps.
WarmMemory::WarmMemory(size_t bytes) {
#if defined(__GLIBC__)
  constexpr size_t kMost = (16 << 20) - (1 << 20);
  bytes = std::min(bytes, kMost);
  block_ = static_cast<char*>(std::malloc(bytes));
  if (block_ == nullptr) return;
  for (int i = 0; i < kWarmingThreads; ++i) {
    try {
      threads_.emplace_back(TouchPages, block_ + bytes * i / kWarmingThreads,
                            block_ + bytes * (i + 1) / kWarmingThreads);
    } catch (const std::system_error&) {
      break;  // the pages not touched are faulted in as the run uses them
    }
  }
#else
  static_cast<void>(bytes);
#endif
}

WarmMemory::~WarmMemory() { Finish(); }

void WarmMemory::Finish() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::free(block_);
  block_ = nullptr;
}

}  // namespace vortanelle
