#include "run/run_platform.h"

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

}  // namespace vortanelle
