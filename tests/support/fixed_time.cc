#include "support/fixed_time.h"

#include "console/memory_file_system.h"

namespace vortanelle {

std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 2;
  t.tm_min = 15;
  t.tm_sec = 9;
  return t;
}

std::string Db(const std::string& name) {
  return MemoryFileSystem::Canonical(std::string(kDb) + name);
}

std::map<std::string, std::string> TopLevel(const std::map<std::string, std::string>& all,
                                            const std::string& directory) {
  const std::string prefix = MemoryFileSystem::Canonical(directory);
  std::map<std::string, std::string> top;
  for (const auto& [path, bytes] : all) {
    if (path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos) {
      top[path] = bytes;
    }
  }
  return top;
}

}  // namespace vortanelle
