/*
 * Detects a console on standard error and prepares text for text-mode streams.
 */
#include "console/standard_streams.h"

#include <windows.h>

namespace vortanelle {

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
