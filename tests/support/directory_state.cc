/*
 * Captures, generates and copies data directories so that their contents can be compared.
 */
#include "support/directory_state.h"

#include <filesystem>

namespace vortanelle {

DirectoryState ReadDirectoryState(const std::string& directory) {
  DirectoryState state{DirectoryFiles(directory), {}};
  for (const std::string& folder : Subdirectories(directory)) {
    auto kept = DirectoryFiles(directory + "/" + folder);
    if (kept.count("changes.txt")) kept["changes.txt"] = "present";
    // Folder names are not kept, so backups are compared by their place in the sorted order.
    state.backups.push_back(kept);
  }
  return state;
}

BinaryResult GenerateDatabase(const std::string& options, const std::string& directory) {
  return RunBinary(PAF_GEN_BINARY, "", options + " '" + directory + "'");
}

void CopyDirectoryFiles(const std::string& from, const std::string& to) {
  // The old `to` goes before `from` is read, so `from` must not lie inside it.
  std::filesystem::remove_all(to);
  std::filesystem::create_directory(to);
  for (const auto& [name, bytes] : DirectoryFiles(from)) WriteFileBytes(to + "/" + name, bytes);
}

}  // namespace vortanelle
