#include "run/run_platform.h"

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

const char* TextLineEnd() { return "\n"; }

}  // namespace vortanelle
