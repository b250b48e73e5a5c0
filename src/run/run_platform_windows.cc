#include "run/run_platform.h"

#include <windows.h>

#include <algorithm>

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// Notepad of older Windows shows a text without CR as one line.
const char* TextLineEnd() { return "\r\n"; }

int ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return std::max(count, 1);
}

}  // namespace vortanelle
