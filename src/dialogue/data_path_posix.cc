#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dialogue/data_path.h"

namespace vortanelle {

std::string NormalisePlatformDataPath(std::string typed) {
  const char* home = std::getenv("HOME");
  return NormalisePosixDataPath(std::move(typed), home ? home : "");
}

std::string PlatformFullPath(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(directory, ignored);
  if (full.empty()) return directory;
  return full.lexically_normal().string();
}

}  // namespace vortanelle
