#include "console/standard_streams.h"

#include <windows.h>

namespace vortanelle {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace vortanelle
