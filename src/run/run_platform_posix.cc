#include "run/run_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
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

// In single quotes unless every character is one no shell treats apart;
// a quote inside is closed, escaped and opened again.
std::string CommandFor(std::string_view option, const std::string& directory) {
  const bool plain =
      !directory.empty() && std::all_of(directory.begin(), directory.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::strchr("/._-+,:@%", c) != nullptr;
      });
  std::string quoted = plain ? directory : "'";
  if (!plain) {
    for (char c : directory) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
  }
  return "vortanelle " + std::string(option) + " " + quoted;
}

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
