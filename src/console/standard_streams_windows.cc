#include "console/standard_streams.h"

#include <windows.h>

#include <algorithm>

#include "base/windows_support.h"

namespace vortanelle {
namespace {

// Below the size of the console's own buffer, and never between the two
// halves of a surrogate pair.
constexpr size_t kConsoleChunk = 8192;

bool WriteToConsole(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    size_t size = std::min(text.size(), kConsoleChunk);
    if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(size), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool WriteToStream(std::FILE* stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
  }
  // What the stream still holds comes first.
  return std::fflush(stream) == 0 && WriteToConsole(handle, WideFromUtf8(text));
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  // Fails for a file or pipe, which has no console mode.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::string ForTextStream(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "\r\r\n" keeps its first "\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  return plain;
}

}  // namespace vortanelle
