/*
 * Builds and filters snapshot paths in the form MemoryFileSystem::Canonical gives, so that both
 * compare equal.
 */
#include "support/test_directory.h"

#include "files/memory_file_system.h"

namespace vortanelle {

std::string Db(const std::string& name) {
  return MemoryFileSystem::Canonical(std::string(kDb) + name);
}

Snapshot TopLevel(const Snapshot& all, const std::string& directory) {
  const std::string prefix = MemoryFileSystem::Canonical(directory);
  Snapshot top;
  for (const auto& [path, bytes] : all) {
    // With prefix /db/, /db/A stays, but /db/sub/A has a further slash and drops out.
    if (path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos) {
      top[path] = bytes;
    }
  }
  return top;
}

}  // namespace vortanelle
