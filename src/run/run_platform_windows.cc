#include "run/run_platform.h"

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// Notepad of older Windows shows a text without CR as one line.
const char* TextLineEnd() { return "\r\n"; }

}  // namespace vortanelle
