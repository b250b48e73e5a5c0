#include "run/run_platform.h"

namespace vortanelle {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// Notepad of older Windows shows a text without CR as one line.
const char* TextLineEnd() { return "\r\n"; }

// The heap of Windows keeps what is freed of its own accord.
void KeepFreedMemory() {}

WarmMemory::WarmMemory(size_t) {}
WarmMemory::~WarmMemory() = default;
void WarmMemory::Finish() {}

}  // namespace vortanelle
