#include <windows.h>

#include "base/windows_support.h"
#include "dialogue/data_path.h"

namespace vortanelle {

std::string NormalisePlatformDataPath(std::string typed) {
  return NormaliseWindowsDataPath(std::move(typed));
}

// Through the UTF-16 form, since a narrow path would be read in the ANSI
// code page, which cannot spell every name.
std::string PlatformFullPath(const std::string& directory) {
  const std::wstring wide = WideFromUtf8(directory);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return directory;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return directory;
  full.resize(length);
  return Utf8FromWide(full);
}

}  // namespace vortanelle
